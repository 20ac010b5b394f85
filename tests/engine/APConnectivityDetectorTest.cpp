// The AP connectivity detector watching a connection the engine made on the
// simulated machine, while the machine changes under it through its control
// tool: a lost address is reported after three one-second checks, a lost or
// changed association at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAPConnectivityDetector.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "EngineHold.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "NRegEntries.h"
#include "RunProgram.h"
#include "SAPInfo.h"
#include "TraceWatch.h"
#include "platform/MachineModel.h"

namespace ap_detector_test {

using zuvo::test::TraceKey;

constexpr const char* kAdapterGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";

// NetA on two access points (the stronger joined first) and NetB.
std::string DetectorMachine() {
    return std::string(R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": ")") +
           kAdapterGuid + R"(", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "NetA", "bssid": "02:00:00:00:0a:01", "rssi": -40, "auth": "open", "cipher": "none"},
    {"ssid": "NetA", "bssid": "02:00:00:00:0a:02", "rssi": -45, "auth": "open", "cipher": "none"},
    {"ssid": "NetB", "bssid": "02:00:00:00:0b:01", "rssi": -60, "auth": "open", "cipher": "none"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

TraceKey Detector(unsigned id, std::optional<std::vector<std::string>> payload = std::nullopt) {
    return TraceKey{7, 44, id, payload};
}
TraceKey CmgrRecord(unsigned id, std::optional<std::vector<std::string>> payload = std::nullopt) {
    return TraceKey{4, 40, id, payload};
}
const TraceKey kConnected{6, 39, 431, std::vector<std::string>{"3", "0"}};
// The driver resource's association request.
const TraceKey kAssociate{3, 43, 385, std::nullopt};

bool Machine(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(ZUVO_BIN_DIR) + "/zuvo-machine"};
    argv.insert(argv.end(), args.begin(), args.end());
    const zuvo::test::ProgramResult result = zuvo::test::RunProgram(argv);
    EXPECT_EQ(result.exitCode, 0) << args[0];
    return result.exitCode == 0;
}

std::string JoinedAp() {
    const auto model = zuvo::sim::Snapshot();
    for (const auto& a : model->adapters)
        if (a.kind == "wifi" && a.state == 3) return zuvo::sim::MacText(a.bssid);
    return "";
}

std::string DefaultBssid() {
    SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    std::string text;
    if (ap) ap->MacAddress().ToStdString(text);
    return text;
}

// The detector's checks that read an associated access point other than the
// default one without reporting it as their very next step ("" when none).
std::string UnreportedLosses(const std::vector<SParsedRecord>& records) {
    const TraceKey check = Detector(811);
    const TraceKey noAddress = Detector(812);
    const TraceKey stopped = Detector(814);
    std::string unreported;
    const SParsedRecord* loss = nullptr;
    for (const auto& record : records) {
        const bool isCheck = zuvo::test::TraceWatch::Matches(record, check);
        if (!isCheck && !zuvo::test::TraceWatch::Matches(record, noAddress) &&
            !zuvo::test::TraceWatch::Matches(record, stopped))
            continue;
        if (loss && !(zuvo::test::TraceWatch::Matches(record, stopped) && record.payload.size() == 1 &&
                      record.payload[0] == "1"))
            unreported += loss->payload[1] + "/" + loss->payload[2] + " ";
        loss = nullptr;
        // Read, default and adapter BSSID, ...
        if (isCheck && record.payload.size() >= 3 && record.payload[0] == "1" && record.payload[1] != record.payload[2])
            loss = &record;
    }
    if (loss) unreported += loss->payload[1] + "/" + loss->payload[2] + " (last)";
    return unreported;
}

// Starts the engine, lets it join NetA on its first access point and waits
// until the detector has checked the connection once.
bool JoinNetA(zuvo::test::EngineRunner& engine) {
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
    if (engine.Start() != ECINIT_OK) return false;
    zuvo::test::TraceWatch& traces = engine.Traces();
    if (!traces.WaitForSequence({kConnected, Detector(811)})) return false;
    return JoinedAp() == "02:00:00:00:0a:01";
}

TEST(APConnectivityDetector, ThreeSecondsWithoutAnAddressParkBothDetectorsAndRecordTheLoss) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DetectorMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetA(engine));
    // Nothing joins the network again and wakes the detectors before they
    // are looked at.
    zuvo::test::HoldConnectionManager(engine);
    zuvo::test::TraceWatch& traces = engine.Traces();
    SAPInfo* joined = CDatabaseManager::GetInstance().GetDefaultAP();
    ASSERT_NE(joined, nullptr);
    ASSERT_TRUE(Machine({"drop-lease", kAdapterGuid}));
    // One and two seconds leave it watching; the third reports.
    ASSERT_TRUE(traces.WaitForSequence(
        {Detector(812, std::vector<std::string>{"1"}), Detector(812, std::vector<std::string>{"2"}),
         Detector(812, std::vector<std::string>{"3"}), Detector(813), Detector(814, std::vector<std::string>{"0"})}));
    EXPECT_EQ(traces.Count(Detector(814)), 1u);
    CDetectionManager& detection = CDetectionManager::GetInstance();
    EXPECT_TRUE(detection.GetApDetect().IsStopped());
    EXPECT_TRUE(detection.GetInternetDetect().IsStopped());
    EXPECT_EQ(static_cast<int>(CRuntimeDatabase::GetInstance().GetLastRoamReason()), 1);
    EXPECT_EQ(joined->m_runtime.GetF1Status(), 1);
    EXPECT_TRUE(engine.Stop());
}

TEST(APConnectivityDetector, AnAccessPointGoneOutOfRangeIsReportedAtOnceAndTheNextCandidateJoined) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DetectorMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetA(engine));
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(Machine({"ap-range", "02:00:00:00:0a:01", "out"}));
    // The evaluation finds it lost (rule 2) and joins the next candidate:
    // woken by the detector's report, or by its own scan timer when that
    // fires between two checks of the detector (which it then parks).
    ASSERT_TRUE(traces.WaitForSequence({CmgrRecord(189), kConnected}));
    // No address check failed: the association itself is gone.
    EXPECT_FALSE(traces.Seen(Detector(812)));
    // A check that saw it gone reported it at once, and with nothing else.
    EXPECT_EQ(UnreportedLosses(traces.Records()), "");
    EXPECT_EQ(traces.Count(Detector(814)), traces.Count(Detector(814, std::vector<std::string>{"1"})));
    EXPECT_NE(JoinedAp(), "");
    EXPECT_NE(JoinedAp(), "02:00:00:00:0a:01");
    EXPECT_EQ(static_cast<int>(CRuntimeDatabase::GetInstance().GetLastRoamReason()), 5);
    EXPECT_TRUE(engine.Stop());
}

TEST(APConnectivityDetector, ARoamToTheOtherAccessPointOfTheNetworkIsAdoptedWithoutANewAssociation) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DetectorMachine());
    if (!scenario.RunBody()) return;

    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(JoinNetA(engine));
    zuvo::test::TraceWatch& traces = engine.Traces();
    const size_t associations = traces.Count(kAssociate);
    ASSERT_TRUE(Machine({"roam", kAdapterGuid, "02:00:00:00:0a:02"}));
    ASSERT_TRUE(traces.WaitFor(Detector(814, std::vector<std::string>{"1"})));
    // Rule 5 adopts the adapter's access point.
    ASSERT_TRUE(traces.WaitForSequence({CmgrRecord(191), kConnected, CmgrRecord(193)}));
    EXPECT_EQ(DefaultBssid(), "020000000a02");
    EXPECT_EQ(JoinedAp(), "02:00:00:00:0a:02");
    EXPECT_EQ(traces.Count(kAssociate), associations);
    EXPECT_TRUE(engine.Stop());
}

}  // namespace ap_detector_test
