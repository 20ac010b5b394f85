// The driver resource against a scripted driver object, for the answers the
// Vista/7 driver over the simulated machine never gives: association and
// profile-mode changes that are only partly done (56), and association
// status 262. This binary links no OS adapter library: the factory below is
// the driver factory the engine's objects bind to.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CA2CMsg.h"
#include "CAPDatabase.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AMsg.h"
#include "CClassDriverEnvFactory.h"
#include "CDatabaseManager.h"
#include "CDrvResource.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "CThreadsMan.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "LoggerProbe.h"
#include "SAPInfo.h"
#include "ScriptedWiFi.h"
#include "TraceWatch.h"

IBaseInt* CClassDriverEnvFactory::GetInterface() { return new zuvo::test::ScriptedWiFi; }

namespace scripted_driver_test {

using zuvo::test::ScriptedWiFi;
using zuvo::test::TraceKey;

constexpr const char* kAnyMachine = R"({
  "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}]
})";

bool WaitUntilScripted(const std::function<bool()>& ready, int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ready();
}

// The driver resource configured with the scripted driver, and the record
// of its one access point.
class ScriptedSession {
public:
    ScriptedSession() {
        CLoggerProbe::StartCapture();
        CRuntimeDatabase::GetInstance().SetTechWinOpened(true);
        m_configured = CDrvResource::GetInstance().Config();
        m_wifi = ScriptedWiFi::Current();
        CDrvResource::GetInstance().ScanRequest(16, SCAN_TYPE_COLLECT);
        m_ap = CAPDatabase::GetInstance().GetAPByMacAddr(CMacAddr(ScriptedWiFi::kBssid), false);
    }
    bool Configured() const { return m_configured; }
    ScriptedWiFi* Wifi() const { return m_wifi; }
    SAPInfo* Ap() const { return m_ap; }
    zuvo::test::TraceWatch& Traces() { return m_traces; }

private:
    bool m_configured = false;
    ScriptedWiFi* m_wifi = nullptr;
    SAPInfo* m_ap = nullptr;
    zuvo::test::TraceWatch m_traces;
};

TEST(ScriptedDriver, TheScriptedDriverIsTheOneTheResourceUses) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kAnyMachine);
    if (!scenario.RunBody()) return;

    ScriptedSession session;
    ASSERT_TRUE(session.Configured());
    ASSERT_NE(session.Wifi(), nullptr);
    ASSERT_NE(session.Ap(), nullptr);
    EXPECT_EQ(CDrvResource::GetInstance().Connect(session.Ap(), true, false, nullptr), 0);
    EXPECT_EQ(session.Wifi()->AssociationCalls(), 1);
}

TEST(ScriptedDriver, PartlyDoneAssociationIsRetriedUntilTheDriverIsStopped) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kAnyMachine);
    if (!scenario.RunBody()) return;

    ScriptedSession session;
    ASSERT_TRUE(session.Configured());
    ASSERT_NE(session.Ap(), nullptr);
    session.Wifi()->SetAssociationAnswer(56);
    std::atomic<int> status{-1};
    std::thread connecting([&] { status = CDrvResource::GetInstance().Connect(session.Ap(), true, true, nullptr); });
    EXPECT_TRUE(WaitUntilScripted([&] { return session.Wifi()->AssociationCalls() >= 3; }));
    CDrvResource::GetInstance().StopDriver();
    connecting.join();
    EXPECT_EQ(status, 1);
    EXPECT_GE(session.Traces().Count(TraceKey{3, 43, 380, std::nullopt}), 2u);
    EXPECT_EQ(session.Ap()->m_runtime.GetAPConState(), NStatusDefs::AP_CON_IDLE);
}

TEST(ScriptedDriver, TheExitTriggerEndsTheRetriesThroughTheAbandonStep) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kAnyMachine);
    if (!scenario.RunBody()) return;

    ScriptedSession session;
    ASSERT_TRUE(session.Configured());
    ASSERT_NE(session.Ap(), nullptr);
    session.Wifi()->SetAssociationAnswer(56);
    std::atomic<int> status{-1};
    std::thread connecting([&] { status = CDrvResource::GetInstance().Connect(session.Ap(), true, false, nullptr); });
    EXPECT_TRUE(WaitUntilScripted([&] { return session.Wifi()->AssociationCalls() >= 2; }));
    CThreadsMan::GetInstance().GetExitTrigger()->Set();
    connecting.join();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(session.Traces().Seen(
        TraceKey{3, 43, 379, std::vector<std::string>{"76", std::to_string(session.Wifi()->AssociationCalls())}}));
    EXPECT_TRUE(session.Traces().Seen(TraceKey{3, 43, 381, std::nullopt}));
    EXPECT_EQ(session.Wifi()->LastDisconnectTimeout(), 0);
    EXPECT_EQ(session.Ap()->m_runtime.GetAPConState(), NStatusDefs::AP_CON_IDLE);
}

TEST(ScriptedDriver, Status262IsReportedAsSuccess) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kAnyMachine);
    if (!scenario.RunBody()) return;

    ScriptedSession session;
    ASSERT_TRUE(session.Configured());
    ASSERT_NE(session.Ap(), nullptr);
    session.Wifi()->SetAssociationAnswer(262);
    CTechWinDatabase::GetInstance().ClearBaseReportList();
    EXPECT_EQ(CDrvResource::GetInstance().Connect(session.Ap(), true, false, nullptr), 0);
    EXPECT_EQ(session.Ap()->m_runtime.GetF1Stats().m_attempts, 1u);
    EXPECT_EQ(session.Ap()->m_runtime.GetF1Stats().m_successes, 1u);
    EXPECT_EQ(session.Ap()->m_runtime.GetF1Status(), 0);
    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    std::vector<int> associationEnd;
    DWORD kind = 99;
    for (CC2AMsg* msg : reports) {
        if (auto* r = dynamic_cast<CC2ADrvResReportMsg*>(msg)) {
            if (r->m_report.GetReportType() == 0) kind = r->m_report.GetAOID();
            if (r->m_report.GetReportType() == 4 && kind == 1) associationEnd.push_back(r->m_report.GetStatus());
        }
        delete msg;
    }
    EXPECT_EQ(associationEnd, std::vector<int>{0});
}

TEST(ScriptedDriver, PartlyDoneProfileModeChangesAreMadeOnceMore) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kAnyMachine);
    if (!scenario.RunBody()) return;

    // Config makes the driver object and sets the profiles to manual at once.
    ScriptedWiFi::OnMade([](ScriptedWiFi& made) { made.QueueProfilesToManualAnswer(56); });
    ScriptedSession session;
    ASSERT_TRUE(session.Configured());
    ScriptedWiFi* wifi = session.Wifi();
    ASSERT_NE(wifi, nullptr);
    EXPECT_EQ(wifi->ProfilesToManualCalls(), 2);
    EXPECT_TRUE(session.Traces().Seen(TraceKey{3, 43, 356, std::nullopt}));
    // The second answer is not examined beyond its trace: a second 56 gets no third call.
    wifi->QueueProfilesToManualAnswer(56);
    wifi->QueueProfilesToManualAnswer(56);
    EXPECT_EQ(CDrvResource::GetInstance().Refresh(false), 0);
    EXPECT_EQ(wifi->ProfilesToManualCalls(), 4);
    EXPECT_TRUE(session.Traces().Seen(TraceKey{3, 43, 357, std::vector<std::string>{"56"}}));

    wifi->QueueOriginalModeAnswer(56);
    EXPECT_TRUE(CDrvResource::GetInstance().PrepareToClose());
    EXPECT_EQ(wifi->OriginalModeCalls(), 2);
    EXPECT_TRUE(session.Traces().Seen(TraceKey{3, 43, 344, std::nullopt}));
}

// A user command announced while the connection manager reads a scan: the
// command's stop ends the read, and nothing the manager does after it (no
// connection attempt, no scan timer) comes before the command is handled.
// The stop is held inside the driver, after the read was released, for as
// long as it takes an attempt to begin: an attempt that would start before
// the command counts, however the two threads are scheduled.
TEST(ScriptedDriver, ACommandAnnouncedDuringAScanReadIsActedOnBeforeAnyNewAttempt) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kAnyMachine);
    if (!scenario.RunBody()) return;

    // Every association times out: the engine tries the network again and again.
    ScriptedWiFi::OnMade([](ScriptedWiFi& wifi) { wifi.SetAssociationAnswer(55); });
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    ScriptedWiFi* wifi = ScriptedWiFi::Current();
    ASSERT_NE(wifi, nullptr);
    ASSERT_TRUE(WaitUntilScripted([&] { return wifi->AssociationCalls() >= 1; }));

    std::atomic<bool> reading{false}, released{false};
    wifi->OnNextScanRead([&] {
        reading = true;
        WaitUntilScripted([&] { return released.load(); });
    });
    ASSERT_TRUE(WaitUntilScripted([&] { return reading.load(); }));
    const int before = wifi->AssociationCalls();
    wifi->OnNextStop([&] {
        released = true;
        WaitUntilScripted([&] { return wifi->AssociationCalls() > before; }, 3000);
    });
    engine.Traces().Clear();
    engine.PostA2C(new CA2CMsg(A2C_DisconnectReq, nullptr));
    ASSERT_TRUE(engine.Traces().WaitFor(TraceKey{4, 40, 271, std::nullopt}));  // the command's handler began
    EXPECT_TRUE(WaitUntilScripted([] { return CDatabaseManager::GetInstance().IsDisconnectedMode(); }));
    EXPECT_EQ(wifi->AssociationCalls(), before);
    // Between the announcement and the handler no scan timer stayed armed.
    const std::vector<SParsedRecord>& records = engine.Traces().Records();
    int armed = 0;
    bool announced = false;
    for (const SParsedRecord& r : records) {
        if (r.header[3] != "4" || r.FileId() != 40) continue;
        if (r.MessageId() == 270) announced = true;
        if (r.MessageId() == 271) break;
        if (!announced) continue;
        if (r.MessageId() == 215) ++armed;
        if (r.MessageId() == 156) --armed;  // killed
    }
    EXPECT_LE(armed, 0);
    EXPECT_TRUE(engine.Stop());
}

}  // namespace scripted_driver_test
