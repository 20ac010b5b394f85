#include "EngineRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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

namespace zuvo::test {

EngineRunner::EngineRunner() = default;

EngineRunner::~EngineRunner() {
    if (m_started && !m_stopped) Stop();
}

ECinitStatus EngineRunner::Start() {
    CLoggerProbe::StartCapture();
    const char* window = std::getenv("ZUVO_ENGINE_TECH_WINDOW");
    if (window && std::strcmp(window, "1") == 0) CRuntimeDatabase::GetInstance().SetTechWinOpened(true);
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
    std::unique_ptr<IBaseInt> made(CClassFactory::GetInterface(EInterfaceType::ExtInterface));
    if (auto* channel = dynamic_cast<IExtInterface*>(made.get())) channel->Terminate();
    CThreadsMan& threads = CThreadsMan::GetInstance();
    threads.Terminate();
    EXPECT_EQ(threads.GetThreadsLeft(), 0u) << "the stop left registered threads running";
    return NEngineExports::TerminateEngine();
}

void EngineRunner::PostA2C(CA2CMsg* msg) { CCoreMsg::SendGUICoreApi(CORE_MSG_A2C_REQUEST, 0, msg); }

}  // namespace zuvo::test
