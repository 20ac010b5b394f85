// The user's commands on a running engine, each sent as the engine core
// sends it (an A2C request to the GUI Core API), after the engine has
// joined NetA on its own; observed through the machine, the operating
// modes, client notifications and trace records.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CA2CDisclaimer.h"
#include "CA2CMsg.h"
#include "CA2CSelAPConReq.h"
#include "CAPDatabase.h"
#include "CC2CDetectorsStopped.h"
#include "CCoreMsg.h"
#include "CCoreMsgRouter.h"
#include "CDatabaseManager.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "CDetectionManager.h"
#include "ConnectionMgr.h"
#include "EngineHold.h"
#include "HotspotGatewayFixture.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NRegEntries.h"
#include "SAPInfo.h"
#include "TraceWatch.h"
#include "platform/MachineModel.h"

namespace connection_commands_test {

using zuvo::test::TraceKey;

// The access points' BSSIDs by their last two bytes (02:00:00:00:xx:yy).
CMacAddr Bssid(unsigned char b4, unsigned char b5) {
    // Bssid(0x0a, 0x01) gives 02:00:00:00:0a:01, the address of NetA in the simulated machine.
    CMacAddr mac;
    mac.SetMacAddress(0x02, 0, 0, 0, b4, b5);
    return mac;
}
// These first two must agree with the access points listed in CommandsMachine, since the tests
// look up database entries and build requests with them.
const CMacAddr kNetA = Bssid(0x0a, 0x01);
const CMacAddr kNetB = Bssid(0x0b, 0x01);
// Must stay out of CommandsMachine: the tests for an unknown access point need an address that no
// scan can bring in.
const CMacAddr kUnknown = Bssid(0x0f, 0x01);

// NetA at -40 is stronger than NetB at -50, and the tests count on the engine joining NetA first
// and having NetB as the one other candidate. Both are open, so no key is needed, and the 20 ms
// delays keep each join short.
std::string CommandsMachine() {
    return R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "NetA", "bssid": "02:00:00:00:0a:01", "rssi": -40, "auth": "open", "cipher": "none"},
    {"ssid": "NetB", "bssid": "02:00:00:00:0b:01", "rssi": -50, "auth": "open", "cipher": "none"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

// C2AOf(3) matches a notification record with the payload "3", "0". The second value is the
// status, so a notification of the same type with another status does not match.
TraceKey C2AOf(int type) { return TraceKey{6, 39, 431, std::vector<std::string>{std::to_string(type), "0"}}; }
// Leave out the payload to match any record with this id; give it to pin the values as well, such
// as the network's name.
TraceKey CmgrOf(unsigned id, std::optional<std::vector<std::string>> payload = std::nullopt) {
    return TraceKey{4, 40, id, payload};
}
// The driver resource's association request.
const TraceKey kAssociateRequest{3, 43, 385, std::nullopt};

// The simulated machine's view of the connection, as opposed to DefaultSsid, which gives the
// engine's. State 3 is the joined state here, and an empty string means no Wi-Fi adapter is in it.
// A fresh snapshot is taken on each call, so the function can be polled.
std::string AdapterBssid() {
    const auto model = zuvo::sim::Snapshot();
    for (const auto& a : model->adapters)
        if (a.kind == "wifi" && a.state == 3) return zuvo::sim::MacText(a.bssid);
    return "";
}

// Looks in the machine's stored profiles, not in the engine's database. The tests pass the SSID as
// the profile name.
bool HasProfile(const std::u16string& name) {
    const auto model = zuvo::sim::Snapshot();
    for (const auto& p : model->profiles)
        if (p.name == name) return true;
    return false;
}

// Gives an empty string when the engine has no default access point, so the tests can compare
// without checking for null.
std::string DefaultSsid() {
    SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    return ap ? ap->m_topology.GetCNRSSID().GetAsStdString() : std::string();
}

// One row of the command table. The request is a function because the table is already built when
// the test names are generated, before any engine runs; the message itself must be made only when
// it is posted.
struct CommandCase {
    const char* name;
    // The request, built when sent.
    std::function<CA2CMsg*()> request;
    // The checks after the request was sent.
    std::function<void(zuvo::test::EngineRunner&, size_t associationsBefore)> check;
};

// For commands that carry no data; the null is the payload.
CA2CMsg* Plain(EA2CMsgType type) { return new CA2CMsg(type, nullptr); }

// The position of a row is the parameter of the test, so the range in INSTANTIATE_TEST_SUITE_P has
// to cover exactly these rows. Each check starts with a wait for trace records, since a posted
// command is carried out later; the plain checks after it rely on that wait.
const std::vector<CommandCase>& Cases() {
    static const std::vector<CommandCase> cases = {
        {"Disconnect", [] { return Plain(A2C_DisconnectReq); },
         [](zuvo::test::EngineRunner& engine, size_t) {
             EXPECT_TRUE(engine.Traces().WaitForSequence({CmgrOf(252), CmgrOf(225)}));
             EXPECT_TRUE(engine.Traces().WaitFor(C2AOf(4)));
             // Seen does not wait: notification 22 must already be recorded by the time
             // notification 4 has arrived.
             EXPECT_TRUE(engine.Traces().Seen(C2AOf(22)));
             // Polled because the engine's records can be written before the adapter has left the
             // network in the simulated machine.
             EXPECT_TRUE(zuvo::test::Eventually([] { return AdapterBssid().empty(); }));
             EXPECT_TRUE(CDatabaseManager::GetInstance().IsDisconnectedMode());
             EXPECT_EQ(DefaultSsid(), "");
         }},
        {"ManualModeOnTheCurrentNetwork", [] { return Plain(A2C_ManualModeReq); },
         [](zuvo::test::EngineRunner& engine, size_t associations) {
             EXPECT_TRUE(engine.Traces().WaitForSequence(
                 {CmgrOf(250, std::vector<std::string>{"NetA"}), CmgrOf(170), CmgrOf(193)}));
             CDatabaseManager& modes = CDatabaseManager::GetInstance();
             EXPECT_TRUE(modes.IsManualMode());
             ASSERT_NE(modes.GetManualAP(), nullptr);
             EXPECT_EQ(modes.GetManualAP()->m_topology.GetCNRSSID().GetAsStdString(), "NetA");
             EXPECT_EQ(AdapterBssid(), "02:00:00:00:0a:01");
             // The caller clears the traces and passes 0, so this demands that no association was
             // requested: manual mode takes over the connection as it stands.
             EXPECT_EQ(engine.Traces().Count(kAssociateRequest), associations);
         }},
        {"ConnectToAnotherNetwork", [] { return new CA2CMsg(A2C_SelAPConReq, new CA2CSelAPConReq(kNetB)); },
         [](zuvo::test::EngineRunner& engine, size_t) {
             // A real switch shows both notifications, 1 and then 3, before the cycle ends with
             // 193. The row for the current network below waits for no 3, because nothing is
             // joined anew there.
             EXPECT_TRUE(engine.Traces().WaitForSequence(
                 {CmgrOf(257, std::vector<std::string>{"NetB"}), C2AOf(1), C2AOf(3), CmgrOf(193)}));
             EXPECT_TRUE(CDatabaseManager::GetInstance().IsManualMode());
             EXPECT_EQ(DefaultSsid(), "NetB");
             EXPECT_EQ(AdapterBssid(), "02:00:00:00:0b:01");
         }},
        {"ConnectToTheCurrentNetwork", [] { return new CA2CMsg(A2C_SelAPConReq, new CA2CSelAPConReq(kNetA)); },
         [](zuvo::test::EngineRunner& engine, size_t associations) {
             EXPECT_TRUE(engine.Traces().WaitForSequence(
                 {CmgrOf(257, std::vector<std::string>{"NetA"}), C2AOf(1), CmgrOf(170), CmgrOf(193)}));
             EXPECT_FALSE(engine.Traces().Seen(CmgrOf(258)));
             EXPECT_TRUE(CDatabaseManager::GetInstance().IsManualMode());
             EXPECT_EQ(DefaultSsid(), "NetA");
             // Choosing the network already in use enters manual mode but must not cause a second
             // association.
             EXPECT_EQ(engine.Traces().Count(kAssociateRequest), associations);
         }},
        {"ConnectToAnUnknownAccessPoint", [] { return new CA2CMsg(A2C_SelAPConReq, new CA2CSelAPConReq(kUnknown)); },
         [](zuvo::test::EngineRunner& engine, size_t) {
             // The mode stays; the evaluation still runs.
             EXPECT_TRUE(engine.Traces().WaitForSequence({CmgrOf(256), CmgrOf(170)}));
             EXPECT_FALSE(CDatabaseManager::GetInstance().IsManualMode());
             EXPECT_EQ(DefaultSsid(), "NetA");
         }},
        {"Idle", [] { return Plain(A2C_IdleModeReq); },
         [](zuvo::test::EngineRunner& engine, size_t associations) {
             // Two more reads in idle mode change nothing.
             EXPECT_TRUE(engine.Traces().WaitForSequence({CmgrOf(253), CmgrOf(287), CmgrOf(188), CmgrOf(188)}));
             EXPECT_TRUE(CDatabaseManager::GetInstance().IsIdleMode());
             // Idle mode leaves the engine without a default access point, and the count below
             // shows that it asks for no association either.
             EXPECT_EQ(DefaultSsid(), "");
             EXPECT_EQ(engine.Traces().Count(kAssociateRequest), associations);
         }},
        {"RestartDriver", [] { return Plain(A2C_RestartDriverReq); },
         [](zuvo::test::EngineRunner& engine, size_t) {
             // Repaired, checked, and a scan read at once.
             EXPECT_TRUE(engine.Traces().WaitForSequence(
                 {CmgrOf(281), CmgrOf(164), CmgrOf(163, std::vector<std::string>{"0"}), CmgrOf(170)}));
         }},
        {"RestartEngine", [] { return Plain(A2C_RestartEngineReq); },
         [](zuvo::test::EngineRunner& engine, size_t) {
             EXPECT_TRUE(engine.Traces().WaitForSequence(
                 {CmgrOf(284), CmgrOf(163, std::vector<std::string>{"0"}), CmgrOf(170)}));
             // Not announced: no PrepareForCommand.
             EXPECT_FALSE(engine.Traces().Seen(CmgrOf(270)));
         }},
        {"DisclaimerDeclinedWithDisconnectOnAnOpenNetwork",
         [] { return new CA2CMsg(A2C_DisclaimerReq, new CA2CDisclaimer(kNetA, 1, true)); },
         [](zuvo::test::EngineRunner& engine, size_t) {
             // Answer 1 is the refusal and the last argument asks for disconnection. Record 277
             // belongs to an open network; the test with an encrypted entry expects 275 in its
             // place.
             EXPECT_TRUE(engine.Traces().WaitForSequence(
                 {CmgrOf(277, std::vector<std::string>{"NetA"}), CmgrOf(225), C2AOf(1), CmgrOf(170)}));
             EXPECT_FALSE(HasProfile(u"NetA"));
             // Compared with NetA's address instead of with an empty string, because the
             // evaluation that follows may already have joined NetB.
             EXPECT_TRUE(zuvo::test::Eventually([] { return AdapterBssid() != "02:00:00:00:0a:01"; }));
             SAPInfo* netA = CAPDatabase::GetInstance().GetAPByMacAddr(kNetA, false);
             ASSERT_NE(netA, nullptr);
             EXPECT_EQ(netA->m_runtime.GetConfirmation(), DISCLAIMER_DECLINED);
         }},
        {"DisclaimerAccepted", [] { return new CA2CMsg(A2C_DisclaimerReq, new CA2CDisclaimer(kNetA, 2, false)); },
         [](zuvo::test::EngineRunner& engine, size_t) {
             EXPECT_TRUE(engine.Traces().WaitForSequence({CmgrOf(276, std::vector<std::string>{"NetA"}), CmgrOf(170)}));
             // The acceptance is looked up by network name, not by the address of the one access
             // point that was answered for.
             EXPECT_TRUE(CRuntimeDatabase::GetInstance().IsNoNeedToShowDisclaimer("NetA"));
             EXPECT_EQ(DefaultSsid(), "NetA");
         }},
        {"DisclaimerOtherAnswer", [] { return new CA2CMsg(A2C_DisclaimerReq, new CA2CDisclaimer(kNetA, 3, true)); },
         [](zuvo::test::EngineRunner& engine, size_t) {
             EXPECT_TRUE(engine.Traces().WaitForSequence({CmgrOf(280, std::vector<std::string>{"3"}), CmgrOf(170)}));
             // The request carries the disconnect flag, yet the adapter must not be taken off the
             // network: the flag has effect with a refusal, not with answer 3.
             EXPECT_FALSE(engine.Traces().Seen(CmgrOf(225)));
             EXPECT_EQ(DefaultSsid(), "NetA");
         }},
    };
    return cases;
}

// Starts the engine and lets it join NetA and keep it; holdHandler: with
// the HTTP handler kept asleep (NetA never verified). A test of the
// connection manager's own answers holds it: an awake handler's passes run
// on the product's clock, which the test's time scale shortens, so on a
// loaded machine a pass can miss its limits, give NetA up and send the
// manager its own detectors-stopped report in the middle of the test's
// command (a roam, another evaluation, NetA dropped).
bool JoinNetAForCommands(zuvo::test::EngineRunner& engine, bool holdHandler = false) {
    // Set before the start so that the value is in place when the engine makes its first choice of
    // network.
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
    if (engine.Start() != ECINIT_OK) return false;
    // Done right after the start and before the wait for the join, so the handler is already
    // asleep when NetA becomes the connection.
    if (holdHandler) zuvo::test::HoldHttpHandler();
    // Record 193 ends the joining cycle. Waiting for it as well as for notification 3 keeps the
    // tail of that cycle out of the records a test collects after its Clear.
    return engine.Traces().WaitForSequence({C2AOf(3), CmgrOf(193)}) && DefaultSsid() == "NetA";
}

class ConnectionCommands : public ::testing::TestWithParam<size_t> {};

TEST_P(ConnectionCommands, EachCommandActsOnTheRunningEngine) {
    // A reference into the static table, which outlives the test.
    const CommandCase& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    // Joined NetA and kept it; no verification pass acts beside the command.
    ASSERT_TRUE(JoinNetAForCommands(engine, true));
    zuvo::test::TraceWatch& traces = engine.Traces();
    // The join has already written notification 3 and record 193, which several rows wait for.
    // Without this the waits could be met by old records before the command has done anything.
    traces.Clear();
    engine.PostA2C(c.request());
    // Associations counted from here.
    c.check(engine, 0);
    EXPECT_TRUE(engine.Stop());
}

// The upper bound is exclusive: 0 to 10 for the eleven rows. A new row needs a bound of 12 or it
// is not run, and a bound beyond the table would index past its end. Row names become test names,
// so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, ConnectionCommands, ::testing::Range<size_t>(0, 11),
                         [](const ::testing::TestParamInfo<size_t>& info) { return Cases()[info.param].name; });

// Puts the report straight into the connection manager's queue in place of a detector. False says
// that the internet detection gave the access point up, true that the access point detector saw a
// change.
void SendDetectorsStopped(bool apChange) {
    (new CC2CDetectorsStopped(apChange))->Send(CCoreMsgRouter::CONNECTION_MANAGER_INDEX);
}

TEST(DetectorsStopped, WhenTheInternetDetectionGaveUpTheAccessPointTheNextCandidateIsJoined) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    // A verified NetA would be marked preferred and get one more attempt.
    ASSERT_TRUE(JoinNetAForCommands(engine, true));
    zuvo::test::TraceWatch& traces = engine.Traces();
    traces.Clear();
    SendDetectorsStopped(false);
    // Record 285 repeats the flag of the report as "0" or "1". With "0" record 286 follows and
    // names the network given up; the next test, with "1", requires that it is absent.
    ASSERT_TRUE(traces.WaitForSequence({CmgrOf(285, std::vector<std::string>{"0"}),
                                        CmgrOf(286, std::vector<std::string>{"NetA"}), CmgrOf(162), C2AOf(3)}));
    EXPECT_TRUE(traces.Seen(TraceKey{6, 39, 431, std::vector<std::string>{"9", "0"}}));
    EXPECT_EQ(AdapterBssid(), "02:00:00:00:0b:01");
    EXPECT_EQ(DefaultSsid(), "NetB");
    SAPInfo* netA = CAPDatabase::GetInstance().GetAPByMacAddr(kNetA, false);
    ASSERT_NE(netA, nullptr);
    // NetA is the stronger of the two, -40 against -50, so signal alone would not have led to
    // NetB; the trial mark records that NetA has had its turn.
    EXPECT_TRUE(netA->m_runtime.GetRoamConnectTrialFlag());
    EXPECT_TRUE(engine.Stop());
}

TEST(DetectorsStopped, WhenTheAccessPointDetectorReportedItTheDefaultAccessPointStays) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetAForCommands(engine, true));
    zuvo::test::TraceWatch& traces = engine.Traces();
    traces.Clear();
    SendDetectorsStopped(true);
    // The association stands: the evaluation keeps NetA.
    ASSERT_TRUE(traces.WaitForSequence({CmgrOf(285, std::vector<std::string>{"1"}), CmgrOf(162), CmgrOf(193)}));
    // Checked after 193, when the evaluation is over, so a late record giving NetA up cannot slip
    // past.
    EXPECT_FALSE(traces.Seen(CmgrOf(286)));
    EXPECT_EQ(DefaultSsid(), "NetA");
    EXPECT_EQ(AdapterBssid(), "02:00:00:00:0a:01");
    EXPECT_TRUE(engine.Stop());
}

TEST(PowerResume, TrialMarksAndConnectionStatesAreClearedAndTheEvaluationRunsAtOnce) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetAForCommands(engine));
    zuvo::test::TraceWatch& traces = engine.Traces();
    CAPDatabase& database = CAPDatabase::GetInstance();
    // The same entry is read again after the resume, so the test relies on it staying in the
    // database through the evaluation.
    SAPInfo* netB = database.GetAPByMacAddr(kNetB, false);
    ASSERT_NE(netB, nullptr);
    // NetB gets both marks by hand, as the engine joined NetA and had no reason to set them. They
    // must be in place before the message is sent, or the checks for cleared values would prove
    // nothing.
    database.SetRoamConnectTrialFlag(netB, true);
    database.SetAPConState(netB, static_cast<NStatusDefs::EAPConState>(2));
    traces.Clear();
    CCoreMsg::Send(CORE_MSG_POWER_RESUME, 0, nullptr);
    // Read at once (no scan request of its own) and evaluated.
    ASSERT_TRUE(traces.WaitForSequence({CmgrOf(282), CmgrOf(240, std::vector<std::string>{"0"}),
                                        CmgrOf(163, std::vector<std::string>{"0"}), CmgrOf(170)}));
    EXPECT_TRUE(traces.WaitFor(C2AOf(1)));
    EXPECT_FALSE(netB->m_runtime.GetRoamConnectTrialFlag());
    EXPECT_EQ(static_cast<int>(netB->m_runtime.GetAPConState()), 0);
    // The resume must not leave a command waiting once its evaluation has begun.
    EXPECT_FALSE(ConnectionMgr::GetInstance().IsCommandPending());
    EXPECT_TRUE(engine.Stop());
}

TEST(DisclaimerDeclined, AnEncryptedNetworksProfileIsKeptWhenItIsLeft) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetAForCommands(engine));
    // Held before the entry is changed, so that no step of the manager's own cycle comes between
    // the change and the answer. Commands posted afterwards are still handled, as the records
    // awaited below show.
    zuvo::test::HoldConnectionManager(engine);
    // Without this the final check could not tell a profile that was kept from one that a later
    // join created.
    ASSERT_TRUE(HasProfile(u"NetA"));
    // The knowledge base knows NetA as encrypted.
    SAPInfo* netA = CAPDatabase::GetInstance().GetAPByMacAddr(kNetA, false);
    ASSERT_NE(netA, nullptr);
    // Changes the engine's entry alone; in the simulated machine NetA remains open. The choice
    // between keeping and removing the profile is thus shown to follow the database.
    netA->m_topology.SetAPEncryptType(ENC_TYPE_TKIP);
    zuvo::test::TraceWatch& traces = engine.Traces();
    traces.Clear();
    engine.PostA2C(new CA2CMsg(A2C_DisclaimerReq, new CA2CDisclaimer(kNetA, 1, true)));
    // The refusal still leaves the network, with record 225 as for an open one, but it is
    // announced by 275 and not by 277.
    ASSERT_TRUE(traces.WaitForSequence({CmgrOf(275), CmgrOf(225), C2AOf(1), CmgrOf(170)}));
    EXPECT_FALSE(traces.Seen(CmgrOf(277)));
    EXPECT_TRUE(HasProfile(u"NetA"));
    EXPECT_TRUE(engine.Stop());
}

TEST(ConnectAuto, ThePremiumSpotTheUserWasAskedAboutIsMarkedTriedAndAutomaticModeEntered) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetAForCommands(engine));
    zuvo::test::HoldConnectionManager(engine);
    SAPInfo* netB = CAPDatabase::GetInstance().GetAPByMacAddr(kNetB, false);
    ASSERT_NE(netB, nullptr);
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    // Puts the engine in the state of having asked the user about NetB. The two assertions below
    // fix the starting point: the question is open and NetB is not yet marked as tried.
    modes.SetWaitToUserInput(netB);
    ASSERT_TRUE(modes.IsWaitToUserInput());
    ASSERT_FALSE(netB->m_runtime.GetRoamConnectTrialFlag());
    zuvo::test::TraceWatch& traces = engine.Traces();
    traces.Clear();
    engine.PostA2C(new CA2CMsg(A2C_ConnectReq, nullptr));
    // Record 248 comes between the command's own 247 and the evaluation 170, so NetB is dealt with
    // before a network is chosen again.
    ASSERT_TRUE(traces.WaitForSequence({CmgrOf(247), CmgrOf(248), CmgrOf(170)}));
    EXPECT_TRUE(netB->m_runtime.GetRoamConnectTrialFlag());
    EXPECT_FALSE(modes.IsWaitToUserInput());
    EXPECT_FALSE(modes.IsIdleMode());
    EXPECT_FALSE(modes.IsManualMode());
    EXPECT_TRUE(engine.Stop());
}

TEST(RestartDriver, AHealthThatDiffersFromTheStoredOneIsAnnouncedAndStored) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetAForCommands(engine));
    zuvo::test::HoldConnectionManager(engine);
    // As if the stack had been unwell at the last check.
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    // The repair finds health 0, so any other stored value makes a difference to report. Record
    // 165 then carries the old and the new value, "7" and "0", where the RestartDriver row of the
    // table, with nothing changed, sees 164.
    runtime.SetDriverStatus(7);
    zuvo::test::TraceWatch& traces = engine.Traces();
    traces.Clear();
    engine.PostA2C(new CA2CMsg(A2C_RestartDriverReq, nullptr));
    ASSERT_TRUE(traces.WaitForSequence({CmgrOf(281), CmgrOf(165, std::vector<std::string>{"7", "0"}), C2AOf(21),
                                        CmgrOf(163, std::vector<std::string>{"0"})}));
    // The new health must replace the old one, or the next check would announce the same change
    // again.
    EXPECT_EQ(runtime.GetDriverStatus(), 0);
    EXPECT_TRUE(engine.Stop());
}

TEST(DisclaimerUnknown, AnAnswerForAnUnknownAccessPointLeavesTheCycleToTheWatchdog) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    // The handler is held too, because a detectors-stopped report from it would start an
    // evaluation and break the silence this test looks for.
    ASSERT_TRUE(JoinNetAForCommands(engine, true));
    // No step of the cycle is left in the queue when the answer comes.
    zuvo::test::HoldConnectionManager(engine);
    zuvo::test::TraceWatch& traces = engine.Traces();
    traces.Clear();
    engine.PostA2C(new CA2CMsg(A2C_DisclaimerReq, new CA2CDisclaimer(kUnknown, 1, true)));
    // The long limit leaves the watchdog time to fire. Record 98 marks the answer, 273 the
    // watchdog and 233 the cycle starting again.
    ASSERT_TRUE(traces.WaitForSequence({CmgrOf(98), CmgrOf(273), CmgrOf(233)}, 60000));
    // Nothing evaluated until the watchdog restarted the cycle.
    bool answered = false;
    // Only the stretch from the answer to the watchdog is judged. The order 98, 273, 233, 170
    // passes, while 98, 170, 273 fails, because there an evaluation ran before the watchdog.
    for (const SParsedRecord& r : traces.Records()) {
        if (zuvo::test::TraceWatch::Matches(r, CmgrOf(98))) answered = true;
        if (zuvo::test::TraceWatch::Matches(r, CmgrOf(273))) break;
        if (answered) {
            EXPECT_FALSE(zuvo::test::TraceWatch::Matches(r, CmgrOf(170)));
        }
    }
    EXPECT_EQ(DefaultSsid(), "NetA");
    EXPECT_TRUE(engine.Stop());
}

TEST(CommandPayloads, ACommandWithoutItsPayloadIsAnErrorAndChangesNothing) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetAForCommands(engine));
    zuvo::test::HoldConnectionManager(engine);
    zuvo::test::TraceWatch& traces = engine.Traces();
    // These three types normally come with a message class of their own that holds the data; a
    // plain message of the same type has none to read.
    for (ECoreMsgType type : {CORE_MSG_CONNECT_AP, CORE_MSG_DISCLAIMER_ANSWER, CORE_MSG_DETECTORS_STOPPED}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Cleared in each round, so that record 245 comes from this type and not from the one
        // before.
        traces.Clear();
        // A plain message of the type, without its payload class.
        CCoreMsg::SendCmm(type, 0, nullptr);
        ASSERT_TRUE(traces.WaitFor(CmgrOf(245)));
        // Nothing else: the pending command stays and nothing is evaluated.
        CCoreMsg::SendCmm(CORE_MSG_SCAN, 0, nullptr);
        // The scan message is a marker sent behind the faulty one. Once its record 172 is there,
        // the faulty one has been dealt with, and the absence of 271 and 285 means something.
        ASSERT_TRUE(traces.WaitFor(CmgrOf(172)));
        EXPECT_FALSE(traces.Seen(CmgrOf(271)));
        EXPECT_FALSE(traces.Seen(CmgrOf(285)));
        EXPECT_TRUE(ConnectionMgr::GetInstance().IsCommandPending());
    }
    EXPECT_EQ(DefaultSsid(), "NetA");
    EXPECT_FALSE(CDatabaseManager::GetInstance().IsManualMode());
    EXPECT_TRUE(engine.Stop());
}

// NetA made a WISPr hotspot the engine has logged in to, with the internet
// verified, and its logoff address at the gateway fixture.
void MakeNetALoggedInHotspot(const std::string& logoffUrl) {
    // Changes the engine's entry directly instead of going through a real login. The caller holds
    // the connection manager first, so that its cycle does not work on a half-changed entry. The
    // function returns void because the ASSERT macros need that.
    SAPInfo* netA = CAPDatabase::GetInstance().GetAPByMacAddr(kNetA, false);
    ASSERT_NE(netA, nullptr);
    netA->m_topology.SetServiceType(SERVICE_TYPE_CAPTIVE_PORTAL);
    netA->m_runtime.SetCaptiveType(AP_CAPTIVE_WISPR);
    // Only the logoff address is filled in; the disconnection under test needs no other of these
    // values.
    netA->m_runtime.SetWISPrData("", "", "", "", logoffUrl, false);
    netA->m_runtime.SetWISPrLogin(true);
    // Completes the picture of a logged-in hotspot: the internet counts as reached, which the
    // assertion below confirms.
    CDetectionManager::GetInstance().GetInternetDetect().SetStatus(CInternetDetectionParam::STATUS_INTERNET);
    ASSERT_TRUE(CDetectionManager::GetInstance().IsInternet());
}

bool LoggedOff(const zuvo::test::HotspotGatewayFixture& gateway) {
    // A search from position 0 that must also match at 0 is a test for a prefix: "/logoff?a=1"
    // counts, "/x/logoff" does not.
    for (const zuvo::test::GatewayRequest& r : gateway.Requests())
        if (r.target.rfind("/logoff", 0) == 0) return true;
    return false;
}

TEST(WISPrDisconnect, AHotspotIsLoggedOffBeforeTheAdapterLeavesIt) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    // Declared before the engine and therefore destroyed after it, so the gateway can still answer
    // while the engine is running or stopping.
    zuvo::test::HotspotGatewayFixture gateway(zuvo::test::GatewayScenario{}, zuvo::test::GatewaySite::LeaveAlone);
    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetAForCommands(engine));
    zuvo::test::HoldConnectionManager(engine);
    MakeNetALoggedInHotspot(gateway.HttpsUrl("/logoff"));
    zuvo::test::TraceWatch& traces = engine.Traces();
    traces.Clear();
    engine.PostA2C(new CA2CMsg(A2C_DisconnectReq, nullptr));
    // The order is the point: the logoff, 221 and 224, must be finished before 225 takes the
    // adapter off the network, because the gateway is reached through that connection.
    ASSERT_TRUE(traces.WaitForSequence({CmgrOf(221, std::vector<std::string>{"NetA"}), CmgrOf(224), CmgrOf(225)}));
    EXPECT_TRUE(LoggedOff(gateway));
    EXPECT_TRUE(zuvo::test::Eventually([] { return AdapterBssid().empty(); }));
    SAPInfo* netA = CAPDatabase::GetInstance().GetAPByMacAddr(kNetA, false);
    ASSERT_NE(netA, nullptr);
    // The login mark must go with the logoff, or the engine would still take itself to be logged
    // in when it meets NetA again.
    EXPECT_FALSE(netA->m_runtime.GetWISPrLogin());
    EXPECT_TRUE(engine.Stop());
}

TEST(WISPrDisconnect, AFailedLogoffDoesNotStopTheDisconnection) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(CommandsMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::GatewayScenario failing;
    // Makes the gateway answer the logoff with this code in place of its default, which the engine
    // must take as a failure.
    failing.logoff = "151";
    zuvo::test::HotspotGatewayFixture gateway(failing, zuvo::test::GatewaySite::LeaveAlone);
    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetAForCommands(engine));
    zuvo::test::HoldConnectionManager(engine);
    MakeNetALoggedInHotspot(gateway.HttpsUrl("/logoff"));
    zuvo::test::TraceWatch& traces = engine.Traces();
    traces.Clear();
    engine.PostA2C(new CA2CMsg(A2C_DisconnectReq, nullptr));
    // Record 223 stands where the successful logoff has 224, and 225 follows all the same.
    ASSERT_TRUE(traces.WaitForSequence({CmgrOf(221), CmgrOf(223), CmgrOf(225)}));
    // Shows that the logoff was tried and refused, not skipped, so the failure path is the one
    // that ran.
    EXPECT_TRUE(LoggedOff(gateway));
    EXPECT_TRUE(zuvo::test::Eventually([] { return AdapterBssid().empty(); }));
    EXPECT_TRUE(CDatabaseManager::GetInstance().IsDisconnectedMode());
    EXPECT_TRUE(engine.Stop());
}

}  // namespace connection_commands_test
