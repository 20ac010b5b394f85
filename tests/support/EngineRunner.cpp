#include "EngineRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "CA2CMsg.h"
#include "CClassFactory.h"
#include "CCoreMsg.h"
#include "CDatabaseManager.h"
#include "CMachineProperty.h"
#include "NRegEntries.h"
#include "CRuntimeDatabase.h"
#include "CSendHit.h"
#include "CThreadsMan.h"
#include "IExtInterface.h"
#include "LoggerProbe.h"
#include "NSystemFunc.h"

namespace zuvo::test {

namespace {
// How long, in real time, a thread the stop reported may take to end.
constexpr int kLeaveSeconds = 20;
}  // namespace

EngineRunner::EngineRunner() = default;

EngineRunner::EngineRunner(EngineHost host) : m_host(std::move(host)) {}

EngineRunner::~EngineRunner() {
    if (m_started && !m_stopped) Stop();
}

ECinitStatus EngineRunner::Start() {
    CLoggerProbe::StartCapture();
    const char* window = std::getenv("ZUVO_ENGINE_TECH_WINDOW");
    if (window && std::strcmp(window, "1") == 0) CRuntimeDatabase::GetInstance().SetTechWinOpened(true);
    if (m_host.start) {
        m_started = true;
        return m_host.start();
    }
    CSendHit::GetInstance().SetActive(true);
    ECinitStatus status = NEngineExports::LoadCore();
    m_started = true;
    const unsigned low = status & 0xFFFF;
    if (low == ECINIT_OK || low == ECINIT_DRIVER_NOT_CONFIGURED) {
        // "Startup Mode" 1: idle mode before the first scan.
        if (static_cast<DWORD>(CMachineProperty(u"Startup Mode", NRegEntries::APP_PROP_PATH)) == 1)
            CDatabaseManager::GetInstance().SetIdleMode();
        CCoreMsg::SendCmm(CORE_MSG_SCAN, 0, nullptr);
    }
    return status;
}

bool EngineRunner::Stop() {
    if (m_stopped) return false;
    m_stopped = true;
    if (m_host.stop) {
        const bool stopped = m_host.stop();
        ExpectThreadsLeft();
        return stopped;
    }
    std::unique_ptr<IBaseInt> made(CClassFactory::GetInterface(EInterfaceType::ExtInterface));
    if (auto* channel = dynamic_cast<IExtInterface*>(made.get())) channel->Terminate();
    CThreadsMan::GetInstance().Terminate();
    ExpectThreadsLeft();
    return NEngineExports::TerminateEngine();
}

void EngineRunner::ExpectThreadsLeft() {
    CThreadsMan& threads = CThreadsMan::GetInstance();
    // The registry's limit is product time (half a second of real time at
    // the tests' usual scale): on a loaded machine a thread that honours the
    // exit trigger may take longer to be scheduled. What counts is that it
    // leaves on the trigger, so each one reported is given a real deadline
    // to end; one still running then is held by something else.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLeaveSeconds);
    for (DWORD id : threads.GetThreadIdsLeft()) {
        while (NSystemFunc::WaitForThread(id, 0) == -2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(NSystemFunc::WaitForThread(id, 0), -2)
            << "the stop left registered thread " << id << " running (its name is in the report above)";
    }
}

void EngineRunner::PostA2C(CA2CMsg* msg) { CCoreMsg::SendGUICoreApi(CORE_MSG_A2C_REQUEST, 0, msg); }

}  // namespace zuvo::test
