// The connection manager on the simulated machine, started as the engine
// core starts the engine: the scan cycle, choosing and joining candidates
// in rounds, adopting the system's association, idle mode, the watchdog and
// an unwell Wi-Fi stack, observed through trace records, client
// notifications and the machine's state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CDatabaseManager.h"
#include "CMachineProperty.h"
#include "CProviderAutoLoginData.h"
#include "ClientEvents.h"
#include "CWlanProfileXml.h"
#include "NRegEntries.h"
#include "ConnectionMgr.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "SAPInfo.h"
#include "TraceWatch.h"
#include "platform/MachineModel.h"
#include "platform/Services.h"
#include "platform/Text.h"

namespace connection_manager_test {

using zuvo::test::TraceKey;

// Three open networks in auto-connect order (strongest first) and the
// services; `a`, `b` and `c` are extra fields of each access point.
std::string ThreeOpenNetworks(const std::string& a, const std::string& b, const std::string& c,
                              const std::string& adapterExtra = "") {
    return R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30")" +
           adapterExtra + R"(}
  ],
  "accessPoints": [
    {"ssid": "NetA", "bssid": "02:00:00:00:0a:01", "rssi": -40, "auth": "open", "cipher": "none")" +
           a + R"(},
    {"ssid": "NetB", "bssid": "02:00:00:00:0b:01", "rssi": -50, "auth": "open", "cipher": "none")" +
           b + R"(},
    {"ssid": "NetC", "bssid": "02:00:00:00:0c:01", "rssi": -60, "auth": "open", "cipher": "none")" +
           c + R"(}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

constexpr const char* kNoDhcp = R"(, "ip": "")";

TraceKey C2A(int type) { return TraceKey{6, 39, 431, std::vector<std::string>{std::to_string(type), "0"}}; }
TraceKey Cmgr(unsigned id, std::optional<std::vector<std::string>> payload = std::nullopt) {
    return TraceKey{4, 40, id, payload};
}
TraceKey Chosen(const char* ssid, int index) {
    return Cmgr(269, std::vector<std::string>{ssid, std::to_string(index)});
}
const TraceKey kKillInvalidTimer{0, 62, 703, std::nullopt};
// The client manager's record of a CORE_MSG_SERVER_CONNECT it takes.
const TraceKey kServerConnectHandled{0, 36, 133, std::nullopt};

// The plain networks of these scenarios are neither white-listed nor
// preferred: the engine joins them on its own only with "Auto other" on.
void JoinOtherNetworks() { CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH); }

std::string JoinedBssid() {
    const auto model = zuvo::sim::Snapshot();
    for (const auto& a : model->adapters)
        if (a.kind == "wifi" && a.state == 3) return zuvo::sim::MacText(a.bssid);
    return "";
}

TEST(ConnectionManager, AFailedCandidateIsFollowedAtOnceByTheNextOfTheRound) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(ThreeOpenNetworks(kNoDhcp, "", ""));
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    // The client manager takes a server connect after the connection.
    ASSERT_TRUE(traces.WaitForSequence({Chosen("NetA", 1), C2A(20), Cmgr(171, std::vector<std::string>{"0"}),
                                        Chosen("NetB", 2), C2A(3), kServerConnectHandled}));
    // Joined and kept: NetB is the default access point.
    ASSERT_TRUE(traces.WaitFor(Cmgr(193)));
    SAPInfo* joined = CDatabaseManager::GetInstance().GetDefaultAP();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->m_topology.GetCNRSSID().GetAsStdString(), "NetB");
    EXPECT_EQ(JoinedBssid(), "02:00:00:00:0b:01");
    EXPECT_TRUE(engine.Stop());
    EXPECT_EQ(traces.Count(kKillInvalidTimer), 0u);
}

TEST(ConnectionManager, WhenEveryCandidateFailsTheRoundEndsAndTheNextStartsFromTheTop) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(ThreeOpenNetworks(kNoDhcp, kNoDhcp, kNoDhcp));
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    EXPECT_TRUE(traces.WaitForSequence({Chosen("NetA", 1), C2A(20), Chosen("NetB", 2), C2A(20), Chosen("NetC", 3),
                                        C2A(20), Cmgr(185), C2A(15), Cmgr(183), Chosen("NetA", 1)},
                                       60000));
    EXPECT_TRUE(engine.Stop());
    EXPECT_EQ(traces.Count(kKillInvalidTimer), 0u);
}

TEST(ConnectionManager, AnAssociationTheSystemMadeIsAdoptedWithoutAssociatingAgain) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(ThreeOpenNetworks(
        "", "", "",
        R"(, "state": 3, "bssid": "02:00:00:00:0b:01", "ssid": "NetB", "profile": "NetB", "haveLease": true,
     "ip": "10.0.0.100", "mask": "255.255.255.0", "gateway": "10.0.0.1")"));
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitForSequence({Cmgr(191), Cmgr(205, std::vector<std::string>{"NetB", "0", "0"}), C2A(3)}));
    EXPECT_FALSE(traces.Seen(TraceKey{3, 43, 385, std::nullopt}));
    EXPECT_TRUE(traces.Seen(TraceKey{3, 43, 394, std::nullopt}));
    SAPInfo* joined = CDatabaseManager::GetInstance().GetDefaultAP();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->m_topology.GetCNRSSID().GetAsStdString(), "NetB");
    EXPECT_TRUE(engine.Stop());
}

// A machine whose three networks are out of range, its adapter associated
// with an access point the knowledge base does not know.
static std::string JoinedElsewhereOutOfRange() {
    return ThreeOpenNetworks(
        R"(, "inRange": false)", R"(, "inRange": false)", R"(, "inRange": false)",
        R"(, "state": 3, "bssid": "02:00:00:00:0f:01", "ssid": "Elsewhere", "profile": "Elsewhere", "haveLease": true,
     "ip": "10.0.0.100", "mask": "255.255.255.0", "gateway": "10.0.0.1")");
}

TEST(ConnectionManager, AnAssociationWithAnUnknownAccessPointIsNotAdopted) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(JoinedElsewhereOutOfRange());
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    EXPECT_TRUE(traces.WaitForSequence({Cmgr(191), Cmgr(100, std::vector<std::string>{"0", "1"}), Cmgr(196)}));
    EXPECT_EQ(CDatabaseManager::GetInstance().GetDefaultAP(), nullptr);
    EXPECT_FALSE(traces.Seen(C2A(3)));
    EXPECT_TRUE(engine.Stop());
}

// Idle from the start, as the user chose, on a machine already joined (the
// engine started again under its connection): the first scan takes the
// association up without associating again, and the engine follows it in
// manual mode, telling its clients of the connection and the mode.
TEST(ConnectionManager, AnIdleStartTakesUpTheAssociationTheMachineAlreadyHas) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(ThreeOpenNetworks(
        "", "", "",
        R"(, "state": 3, "bssid": "02:00:00:00:0b:01", "ssid": "NetB", "profile": "NetB", "haveLease": true,
     "ip": "10.0.0.100", "mask": "255.255.255.0", "gateway": "10.0.0.1")"));
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitForSequence({Cmgr(191), Cmgr(205, std::vector<std::string>{"NetB", "0", "0"}), C2A(3),
                                        Cmgr(231, std::vector<std::string>{"1"}), C2A(22)}));
    EXPECT_FALSE(traces.Seen(TraceKey{3, 43, 385, std::nullopt})) << "associated again";
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    SAPInfo* joined = modes.GetDefaultAP();
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->m_topology.GetCNRSSID().GetAsStdString(), "NetB");
    EXPECT_FALSE(modes.IsIdleMode());
    EXPECT_TRUE(modes.IsManualMode());
    EXPECT_EQ(modes.GetManualAP(), joined);
    EXPECT_EQ(JoinedBssid(), "02:00:00:00:0b:01");
    EXPECT_TRUE(engine.Stop());
}

// The same with an association the knowledge base does not know: nothing
// to take up, and idle mode stands.
TEST(ConnectionManager, AnIdleStartOnAnUnknownAssociationStaysIdle) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(JoinedElsewhereOutOfRange());
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    EXPECT_TRUE(traces.WaitForSequence({Cmgr(191), Cmgr(196), Cmgr(231, std::vector<std::string>{"0"})}));
    EXPECT_EQ(CDatabaseManager::GetInstance().GetDefaultAP(), nullptr);
    EXPECT_TRUE(CDatabaseManager::GetInstance().IsIdleMode());
    EXPECT_FALSE(traces.Seen(C2A(3)));
    EXPECT_TRUE(engine.Stop());
}

TEST(ConnectionManager, IdleModeEvaluatesWithoutChangingAnythingAndAsksForOneServerConnect) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(ThreeOpenNetworks("", "", ""));
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    // Three reads, each evaluated in idle mode, the cycle going on.
    EXPECT_TRUE(traces.WaitForSequence({Cmgr(188), Cmgr(171, std::vector<std::string>{"1"}), Cmgr(188),
                                        Cmgr(171, std::vector<std::string>{"1"}), Cmgr(188)}));
    EXPECT_EQ(traces.Count(Cmgr(169)), 1u);
    EXPECT_EQ(traces.Count(kServerConnectHandled), 1u);
    EXPECT_FALSE(traces.Seen(Cmgr(195)));
    EXPECT_EQ(JoinedBssid(), "");
    EXPECT_TRUE(engine.Stop());
    EXPECT_EQ(traces.Count(kKillInvalidTimer), 0u);
}

TEST(ConnectionManager, TheWatchdogRestartsACycleACommandLeftStopped) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(ThreeOpenNetworks("", "", ""));
    scenario.StartupMode(1);
    scenario.TimeScale(100);
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(Cmgr(188)));
    ConnectionMgr& manager = ConnectionMgr::GetInstance();
    // While the command is pending, two whole watchdog periods pass without a scan.
    manager.PrepareForCommand();
    const size_t waits = traces.Count(Cmgr(272));
    ASSERT_TRUE(traces.WaitFor(Cmgr(272), 60000));
    while (traces.Count(Cmgr(272)) < waits + 2) ASSERT_TRUE(traces.WaitFor(Cmgr(272), 60000));
    EXPECT_FALSE(traces.Seen(Cmgr(273)));
    // Its handler never evaluates: the watchdog restarts the cycle.
    manager.ClearCommandPending();
    EXPECT_TRUE(traces.WaitForSequence({Cmgr(273), Cmgr(233), Cmgr(188)}, 60000));
    EXPECT_TRUE(engine.Stop());
    EXPECT_EQ(traces.Count(kKillInvalidTimer), 0u);
}

TEST(ConnectionManager, AnUnwellStackIsReportedAndReconfiguredBeforeEveryScan) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(ThreeOpenNetworks("", "", ""));
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(Cmgr(188)));
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(u"Wlansvc", SERVICE_STOPPED));
    EXPECT_TRUE(traces.WaitForSequence({Cmgr(165, std::vector<std::string>{"0", "67"}), C2A(21),
                                        Cmgr(166, std::vector<std::string>{"67"}), Cmgr(163),
                                        Cmgr(166, std::vector<std::string>{"67"})}));
    EXPECT_TRUE(engine.Stop());
}

}  // namespace connection_manager_test

namespace connection_manager_premium_test {

using connection_manager_test::C2A;
using connection_manager_test::Cmgr;
using connection_manager_test::JoinedBssid;
using connection_manager_test::JoinOtherNetworks;
using zuvo::test::TraceKey;

// A premium spot of the shipped provider list, alone on the air.
constexpr const char* kPremiumSpotMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Trustive Spot", "bssid": "02:00:00:00:7a:01", "rssi": -45, "auth": "open", "cipher": "none"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

TEST(ConnectionManagerPremium, WithoutAnInternalClientTheSpotIsPutOffTwiceThenJoined) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kPremiumSpotMachine);
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    EXPECT_TRUE(traces.WaitForSequence({Cmgr(204, std::vector<std::string>{"1", "2"}),
                                        Cmgr(204, std::vector<std::string>{"2", "2"}),
                                        Cmgr(205, std::vector<std::string>{"Trustive Spot", "1", "0"}), C2A(3)}));
    EXPECT_EQ(JoinedBssid(), "02:00:00:00:7a:01");
    EXPECT_TRUE(engine.Stop());
}

TEST(ConnectionManagerPremium, WithTheDesktopApplicationAndNoAccountTheUserIsAsked) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kPremiumSpotMachine);
    // Idle until the desktop application has registered.
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::ClientEvents desktop("Desktop", true);
    ASSERT_TRUE(desktop.Registered());
    CDatabaseManager::GetInstance().SetAutoMode();
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitForSequence({Cmgr(199), C2A(24)}));
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    EXPECT_TRUE(modes.IsWaitToUserInput());
    EXPECT_TRUE(modes.IsIdleMode());
    // The next evaluations wait for the user.
    traces.Clear();
    EXPECT_TRUE(traces.WaitFor(Cmgr(188)));
    EXPECT_FALSE(traces.Seen(Cmgr(205)));
    EXPECT_EQ(JoinedBssid(), "");
    EXPECT_TRUE(engine.Stop());
}

TEST(ConnectionManagerPremium, WithAnAccountAndConnectToPremiumTheSpotIsJoined) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kPremiumSpotMachine);
    // Idle until the desktop application has registered.
    scenario.StartupMode(1);
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, 1, true, NRegEntries::APP_PROP_PATH);
    zuvo::test::EngineRunner engine;
    SProviderAutoLoginElement account;
    account.SetProvider(u"Trustive");
    account.SetUser("member");
    account.SetPassword("member-secret");
    account.SetValid(true);
    account.SetSet(true);
    CProviderAutoLoginData::GetInstance().AddElement(account);
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::ClientEvents desktop("Desktop", true);
    ASSERT_TRUE(desktop.Registered());
    CDatabaseManager::GetInstance().SetAutoMode();
    zuvo::test::TraceWatch& traces = engine.Traces();
    EXPECT_TRUE(
        traces.WaitForSequence({Cmgr(201), Cmgr(205, std::vector<std::string>{"Trustive Spot", "1", "0"}), C2A(3)}));
    EXPECT_FALSE(traces.Seen(C2A(24)));
    EXPECT_EQ(JoinedBssid(), "02:00:00:00:7a:01");
    EXPECT_TRUE(engine.Stop());
}

}  // namespace connection_manager_premium_test

namespace connection_manager_manual_test {

using connection_manager_test::C2A;
using connection_manager_test::Cmgr;
using connection_manager_test::JoinOtherNetworks;
using connection_manager_test::ThreeOpenNetworks;

struct ManualCase {
    const char* name;
    bool switchToAuto;
    unsigned decision;  // the trace of what the engine does once the manual network is gone
};

class ConnectionManagerManual : public ::testing::TestWithParam<ManualCase> {};

TEST_P(ConnectionManagerManual, TheManualNetworkLeavingTheScan) {
    const ManualCase& c = GetParam();
    zuvo::test::EngineScenario scenario;
    scenario.Machine(ThreeOpenNetworks("", "", R"(, "inRange": false)"));
    if (!scenario.RunBody()) return;

    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(C2A(3)));
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    SAPInfo* joined = modes.GetDefaultAP();
    ASSERT_NE(joined, nullptr);
    modes.SetManualAP(joined, c.switchToAuto);
    ASSERT_TRUE(modes.IsManualMode());
    traces.Clear();
    // The manual network goes out of range, and the adapter loses it.
    zuvo::sim::Update([](zuvo::sim::Model& m) {
        zuvo::sim::Mac bssid{};
        for (auto& ap : m.accessPoints)
            if (ap.ssid == "NetA") {
                ap.inRange = false;
                bssid = ap.bssid;
            }
        for (auto& a : m.adapters)
            if (a.state != 0 && a.bssid == bssid) zuvo::sim::Disassociate(m, a, 0);
        return true;
    });
    EXPECT_TRUE(traces.WaitForSequence({Cmgr(189), Cmgr(c.decision), C2A(15)}));
    if (c.switchToAuto) {
        EXPECT_FALSE(modes.IsManualMode());
        EXPECT_FALSE(modes.IsDisconnectedMode());
    } else {
        EXPECT_TRUE(modes.IsDisconnectedMode());
        EXPECT_EQ(modes.GetDefaultAP(), nullptr);
    }
    EXPECT_TRUE(engine.Stop());
}

// Printed by name, so that the test's name stays the same from build to build.
void PrintTo(const ManualCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Machine, ConnectionManagerManual,
                         ::testing::Values(ManualCase{"SwitchBack", true, 180}, ManualCase{"StayManual", false, 181}),
                         [](const ::testing::TestParamInfo<ManualCase>& info) { return std::string(info.param.name); });

}  // namespace connection_manager_manual_test

namespace connection_manager_preferred_test {

using connection_manager_test::C2A;
using connection_manager_test::Chosen;
using connection_manager_test::Cmgr;
using connection_manager_test::JoinOtherNetworks;
using connection_manager_test::kNoDhcp;
using connection_manager_test::ThreeOpenNetworks;

TEST(ConnectionManagerPreferred, APreferredNetworkGetsOneMoreAttemptInARound) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(ThreeOpenNetworks(kNoDhcp, kNoDhcp, R"(, "inRange": false)"));
    if (!scenario.RunBody()) return;

    // NetA is preferred: the machine holds a profile of it.
    zuvo::sim::Update([](zuvo::sim::Model& m) {
        const std::u16string doc = CWlanProfileXml::Compose(u"NetA", ENC_TYPE_NONE, ROUTER_TYPE_INFRASTRUCTURE,
                                                            AUTH_MODE_OPEN, "", false);
        m.profiles.push_back({m.adapters.at(0).guid, u"NetA", zuvo::text::ToUtf8(doc)});
        return true;
    });
    JoinOtherNetworks();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    // The list is walked from the top each time: NetA, tried, is chosen
    // once more at once; then NetB; then NetB, tried and not preferred, is
    // skipped, and the round is over.
    EXPECT_TRUE(traces.WaitForSequence(
        {Chosen("NetA", 1), C2A(20), Cmgr(265, std::vector<std::string>{"NetA", "1"}), Chosen("NetA", 2), C2A(20),
         Chosen("NetB", 3), C2A(20), Cmgr(266, std::vector<std::string>{"NetB", "0"}), Cmgr(185), C2A(15)},
        60000));
    EXPECT_EQ(traces.Count(Chosen("NetB", 4)), 0u);
    EXPECT_TRUE(engine.Stop());
}

}  // namespace connection_manager_preferred_test
