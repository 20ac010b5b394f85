// The measurements of a connection with internet: the download-rate rule,
// the bandwidth measurement of "/bigfile.bin" through the web fixture, and
// the connected-device count over the simulated machine's neighbours with
// its spot dump. Each scenario joins the machine's adapter to one access
// point and makes that access point the engine's default one, as the
// connection manager does, then drives the measurement through the hooks
// the HTTP handler thread calls.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EngineHold.h"
#include "CAPDatabase.h"
#include "CC2AHTTPReportMsg.h"
#include "CBandwidthMeasurement.h"
#include "CClassFactory.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CDeviceCount.h"
#include "CIPAddr.h"
#include "CMeasurementHooks.h"
#include "CSendSpotInfo.h"
#include "CSsid.h"
#include "CTechWinDatabase.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "IConfFile.h"
#include "IZuvoHTTP.h"
#include "NEngineExports.h"
#include "NTimeMan.h"
#include "SAPInfo.h"
#include "WiFiScanRecords.h"
#include "platform/OutsideHosts.h"
#include "platform/Paths.h"
#include "platform/TimeScale.h"

namespace {

using zuvo::test::TraceKey;

// The usage statistics' bandwidth and device-count events.
const TraceKey kBandwidthEventMeasure{0, 342, 4212, std::nullopt};
const TraceKey kDeviceCountEventMeasure{0, 342, 4217, std::nullopt};
// The status-changed notification (C2A 21) and a technician-window line (C2A 18).
const TraceKey kStatusChangedMeasure{6, 39, 431, std::vector<std::string>{"21", "0"}};
const TraceKey kHttpReportMeasure{6, 39, 431, std::vector<std::string>{"18", "0"}};
// A measurement thread stored its result, or dropped it as an older measurement's.
const TraceKey kResultStoredMeasure{5, 45, 8613, std::nullopt};
const TraceKey kResultDroppedMeasure{5, 45, 8617, std::nullopt};
// A counting thread's slot written.
const TraceKey kSlotWrittenMeasure{5, 46, 8625, std::nullopt};

constexpr const char* kBssidMeasure = "02:00:00:00:07:01";
const unsigned char kBssidBytesMeasure[6] = {0x02, 0x00, 0x00, 0x00, 0x07, 0x01};

// The machine: one Wi-Fi adapter joined to one open access point on
// 192.168.7.0/24 (gateway .1, the client .23), with these extra fields of
// the access point (neighbours, proxy ARP) and the ARP delay.
// ssidJson is the network name as a JSON string body (escapes allowed).
std::string MachineMeasure(const std::string& apExtra, int arpMs = 0, const std::string& ssidJson = "Cafe") {
    return R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20, "arpMs": )" +
           std::to_string(arpMs) + R"(},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30",
     "state": 3, "bssid": ")" +
           std::string(kBssidMeasure) + R"(", "ssid": "Cafe", "ip": "192.168.7.23",
     "mask": "255.255.255.0", "gateway": "192.168.7.1", "expires": 4000000000}
  ],
  "accessPoints": [
    {"ssid": ")" +
           ssidJson + R"(", "bssid": ")" + std::string(kBssidMeasure) +
           R"(", "rssi": -48, "auth": "open", "cipher": "none",
     "world": "internet", "ip": "192.168.7.23", "mask": "255.255.255.0", "gateway": "192.168.7.1")" +
           apExtra + R"(}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

// Five devices (the client itself among them) and the gateway with its own address.
const std::string kFiveNeighboursMeasure = R"(, "neighbours": [
      {"ip": "192.168.7.1", "mac": "0a:00:00:00:00:01"},
      {"ip": "192.168.7.5", "mac": "0a:00:00:00:00:05"},
      {"ip": "192.168.7.23", "mac": "00:1b:77:10:20:30"},
      {"ip": "192.168.7.40", "mac": "0a:00:00:00:00:40"},
      {"ip": "192.168.7.199", "mac": "0a:00:00:00:00:99"},
      {"ip": "192.168.7.254", "mac": "0a:00:00:00:00:fe"}])";

CIPAddr AddressMeasure(const char16_t* text) {
    CIPAddr a;
    a = text;
    return a;
}

// The access point's record as the connection manager leaves it once
// joined (the SSID's bytes as given), made the default one, with the
// detectors woken for the new connection.
SAPInfo* JoinMeasure(const std::string& ssid = "Cafe") {
    SWiFiApInfo info;
    std::memcpy(info.m_ssid, ssid.data(), ssid.size());
    std::memcpy(info.m_bssid, kBssidBytesMeasure, 6);
    info.m_rssi = -48;
    CAPDatabase& db = CAPDatabase::GetInstance();
    db.StoreScanResults({info}, nullptr, {});
    SAPInfo* ap = db.GetAPByMacAddr(CMacAddr(kBssidBytesMeasure), false);
    if (!ap) return nullptr;
    ap->m_connectivity.SetClientIPAddress(AddressMeasure(u"192.168.7.23"));
    ap->m_topology.SetDefaultGW(AddressMeasure(u"192.168.7.1"));
    ap->m_topology.SetSubnetMask(AddressMeasure(u"255.255.255.0"));
    CDatabaseManager::GetInstance().SetDefaultAP(ap);
    // The test plays the handler's passes itself.
    zuvo::test::HoldHttpHandler();
    CDetectionManager::GetInstance().WakeUpDetectorThreads(true);
    return ap;
}

// The value of the first record of that key (its first payload field).
int FirstValueMeasure(zuvo::test::TraceWatch& traces, const TraceKey& key) {
    for (const auto& record : traces.Records())
        if (zuvo::test::TraceWatch::Matches(record, key) && !record.payload.empty())
            return std::stoi(record.payload[0]);
    return -1000;
}

// Calls the hook (as the handler's passes do) until the event is recorded.
template <class Hook>
bool RecordedMeasure(zuvo::test::EngineRunner& engine, const TraceKey& event, Hook hook) {
    return zuvo::test::Eventually([&] {
        hook();
        return engine.Traces().Seen(event);
    });
}

std::string SpotDumpTextMeasure() {
    std::string host;
    if (!zuvo::fs::ToHostPath(CSendSpotInfo::GetSpotDumpFile(), host)) return "";
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::u16string SpotDumpValueMeasure(const char16_t* key) {
    auto* ini = dynamic_cast<IConfFile*>(CClassFactory::GetInterface(EInterfaceType::ConfFile));
    if (!ini) return u"(no ini)";
    ini->SetConfFileName(CSendSpotInfo::GetSpotDumpFile());
    WCHAR buffer[257] = {};
    ini->Read(u"02:00:00:00:07:01", key, buffer, u"(absent)");
    delete ini;
    return buffer;
}

// Whether the technician window has been given this line of the web requests' report.
bool HttpReportLineMeasure(const std::u16string& line) {
    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    bool found = false;
    for (CC2AMsg* report : reports) {
        if (auto* http = dynamic_cast<CC2AHTTPReportMsg*>(report))
            found = found || line == http->m_report.GetDescription();
        delete report;
    }
    return found;
}

// Tells the web fixture how to answer "/bigfile.bin" from now on.
bool BigFileModeMeasure(const std::string& mode) {
    zuvo::net::HostPort download;
    if (!zuvo::net::OutsideHostDefault(zuvo::net::hosts::kDownload, download)) return false;
    auto* http = dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient));
    if (!http) return false;
    const std::u16string host(download.host.begin(), download.host.end());
    const std::u16string path = u"/_bigfile?mode=" + std::u16string(mode.begin(), mode.end());
    BYTE* body = nullptr;
    DWORD length = 0;
    const EZuvoHTTPReturnCode rc = http->SendHTTPReq(nullptr, eHTTPReqBody, host.c_str(), path.c_str(), nullptr, 80,
                                                     nullptr, nullptr, 10000, nullptr, &body, &length, false);
    delete[] body;
    delete http;
    return rc == eHTTPSuccess;
}

TEST(BandwidthRate, RuleOnElapsedTimeAndLength) {
    struct Case {
        DWORD elapsedMs;
        DWORD length;
        bool stored;
        float rate;
    };
    const Case cases[] = {
        {2000, 1000000, true, 4000000.0f},  // the platform's length counts one byte past the body
        {2000, 99999, false, 0},            // too short to say anything
        {1000, 150000, true, 1200000.0f},   // a check page of 150,000 bytes counts too
        {1000, 100000, true, 800000.0f},    // the shortest length that counts
        {0, 1000000, false, 0},             // no time passed
        {1, 1048577, true, 8388616000.0f},  // a whole file in one millisecond
    };
    for (const Case& c : cases) {
        float rate = -1;
        EXPECT_EQ(CBandwidthMeasurement::RateOf(c.elapsedMs, c.length, rate), c.stored)
            << c.elapsedMs << " ms, " << c.length << " bytes";
        if (c.stored) {
            EXPECT_FLOAT_EQ(rate, c.rate) << c.elapsedMs << " ms, " << c.length << " bytes";
        }
    }
}

TEST(BandwidthRate, DownloadsFeedTheDetectorsRateOnlyWhileItWatches) {
    zuvo::test::EngineScenario scenario;
    scenario.TimeScale(1);
    if (!scenario.RunBody()) return;
    CDetectionManager& detection = CDetectionManager::GetInstance();
    CInternetDetectionParam& detector = detection.GetInternetDetect();
    detection.WakeUpDetectorThreads(true);
    // Two seconds of product time pass during the "download".
    const DWORD start = NTimeMan::GetMilliSecSinceBoot();
    zuvo::timescale::SetUptimeBias(zuvo::timescale::UptimeBias() + 2000);
    CBandwidthMeasurement::RateFromDownload(start, 1000000);
    const float first = detector.GetHttpRate();
    EXPECT_GT(first, 3900000.0f);
    EXPECT_LE(first, 4000000.0f);

    CBandwidthMeasurement::RateFromDownload(start, 99999);
    EXPECT_EQ(detector.GetHttpRate(), first);

    const DWORD checkStart = NTimeMan::GetMilliSecSinceBoot();
    zuvo::timescale::SetUptimeBias(zuvo::timescale::UptimeBias() + 1000);
    CBandwidthMeasurement::RateFromDownload(checkStart, 150000);
    EXPECT_NE(detector.GetHttpRate(), first);
    EXPECT_LE(detector.GetHttpRate(), 1200000.0f);

    // Parked: the rate is cleared and later downloads are dropped.
    detection.WakeUpDetectorThreads(false);
    CBandwidthMeasurement::RateFromDownload(start, 1000000);
    EXPECT_EQ(detector.GetHttpRate(), 0.0f);
}

TEST(BandwidthMeasurement, BigFileGivesARateInTheStatisticsAndTellsTheClients) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(""));
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    ASSERT_NE(JoinMeasure(), nullptr);
    EXPECT_FALSE(CDetectionManager::GetInstance().IsMeasuredBW());
    ASSERT_TRUE(RecordedMeasure(engine, kBandwidthEventMeasure, [] { CMeasurementHooks::BandwidthHook(); }));
    EXPECT_GT(FirstValueMeasure(engine.Traces(), kBandwidthEventMeasure), 0);
    EXPECT_TRUE(CDetectionManager::GetInstance().IsMeasuredBW());
    EXPECT_GT(CDetectionManager::GetInstance().GetHttpRate(), 0.0f);
    EXPECT_TRUE(scenario.WaitForWebRequest("/bigfile.bin"));
    // The thread tells the clients once it has stored the result.
    EXPECT_TRUE(engine.Traces().WaitFor(kHttpReportMeasure));
    EXPECT_TRUE(engine.Traces().WaitFor(kStatusChangedMeasure));
    const int measured = FirstValueMeasure(engine.Traces(), kBandwidthEventMeasure);
    const std::string line = "Measured BW [" + std::to_string(measured) + "]";
    EXPECT_TRUE(HttpReportLineMeasure(std::u16string(line.begin(), line.end()))) << line;
    // Recorded once: later passes find nothing to record.
    CMeasurementHooks::BandwidthHook();
    EXPECT_EQ(engine.Traces().Count(kBandwidthEventMeasure), 1u);
    int value = 0;
    EXPECT_FALSE(CBandwidthMeasurement::ReadBandwidth(value));
}

// A download answered as mode says: the rate stays what waking the
// detector left (0), so the result recorded is a failure.
void FailedDownloadMeasure(const char* mode) {
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    ASSERT_TRUE(BigFileModeMeasure(mode));
    ASSERT_NE(JoinMeasure(), nullptr);
    ASSERT_TRUE(RecordedMeasure(engine, kBandwidthEventMeasure, [] { CMeasurementHooks::BandwidthHook(); }));
    EXPECT_EQ(FirstValueMeasure(engine.Traces(), kBandwidthEventMeasure), -1);
    EXPECT_EQ(CDetectionManager::GetInstance().GetHttpRate(), 0.0f);
}

TEST(BandwidthMeasurement, ANotFoundTestFileRecordsAFailure) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(""));
    if (!scenario.RunBody()) return;
    FailedDownloadMeasure("404");
}

TEST(BandwidthMeasurement, ATestFileCutShortRecordsAFailure) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(""));
    if (!scenario.RunBody()) return;
    FailedDownloadMeasure("short");
}

TEST(BandwidthMeasurement, ParkingTheDetectorDuringTheDownloadGivesAFailure) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(""));
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    ASSERT_TRUE(BigFileModeMeasure("slow:1500"));
    ASSERT_NE(JoinMeasure(), nullptr);
    CMeasurementHooks::BandwidthHook();
    ASSERT_TRUE(scenario.WaitForWebRequest("/bigfile.bin"));
    CDetectionManager::GetInstance().WakeUpDetectorThreads(false);
    ASSERT_TRUE(RecordedMeasure(engine, kBandwidthEventMeasure, [] { CMeasurementHooks::BandwidthHook(); }));
    EXPECT_EQ(FirstValueMeasure(engine.Traces(), kBandwidthEventMeasure), -1);
    EXPECT_FALSE(engine.Traces().Seen(kStatusChangedMeasure));
}

TEST(BandwidthMeasurement, AMeasurementOverlappingANewConnectionsOneNeverGivesItsResult) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(""));
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    ASSERT_TRUE(BigFileModeMeasure("slow:1000"));
    ASSERT_NE(JoinMeasure(), nullptr);
    CMeasurementHooks::BandwidthHook();
    ASSERT_TRUE(scenario.WaitForWebRequest("/bigfile.bin"));
    // The connection is left and made again while the first download runs:
    // the second measurement waits for the web client, and only its result counts.
    CDetectionManager::GetInstance().WakeUpDetectorThreads(false);
    CDetectionManager::GetInstance().WakeUpDetectorThreads(true);
    CMeasurementHooks::BandwidthHook();
    ASSERT_TRUE(zuvo::test::Eventually([&] {
        CMeasurementHooks::BandwidthHook();
        zuvo::test::TraceWatch& traces = engine.Traces();
        return traces.Count(kResultStoredMeasure) + traces.Count(kResultDroppedMeasure) == 2 &&
               traces.Seen(kBandwidthEventMeasure);
    }));
    CMeasurementHooks::BandwidthHook();
    EXPECT_EQ(engine.Traces().Count(kBandwidthEventMeasure), 1u);
    EXPECT_GT(FirstValueMeasure(engine.Traces(), kBandwidthEventMeasure), 0);
}

TEST(DeviceCount, CountsTheNeighboursThatAnswerAndWritesTheSpotDump) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(kFiveNeighboursMeasure));
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    SAPInfo* ap = JoinMeasure();
    ASSERT_NE(ap, nullptr);
    ASSERT_TRUE(RecordedMeasure(engine, kDeviceCountEventMeasure, [ap] { CMeasurementHooks::DeviceCountHook(ap); }));
    // The gateway is skipped; the client's own address answers like any other.
    EXPECT_EQ(FirstValueMeasure(engine.Traces(), kDeviceCountEventMeasure), 5);
    EXPECT_EQ(SpotDumpValueMeasure(u"Ssid"), u"Cafe");
    EXPECT_EQ(SpotDumpValueMeasure(u"Subnet"), u"255.255.255.0");
    EXPECT_EQ(SpotDumpValueMeasure(u"DefaultGW"), u"192.168.7.1");
    EXPECT_EQ(SpotDumpValueMeasure(u"Num"), u"5");
    // In the order of the hardware addresses.
    EXPECT_EQ(SpotDumpValueMeasure(u"IP0"), u"192.168.7.23");
    EXPECT_EQ(SpotDumpValueMeasure(u"IP1"), u"192.168.7.5");
    EXPECT_EQ(SpotDumpValueMeasure(u"IP2"), u"192.168.7.40");
    EXPECT_EQ(SpotDumpValueMeasure(u"IP3"), u"192.168.7.199");
    EXPECT_EQ(SpotDumpValueMeasure(u"IP4"), u"192.168.7.254");
    EXPECT_EQ(SpotDumpValueMeasure(u"IP5"), u"(absent)");
    EXPECT_TRUE(HttpReportLineMeasure(u"The spot [Cafe] have [5] connected devices"));
    // Recorded once.
    CMeasurementHooks::DeviceCountHook(ap);
    EXPECT_EQ(engine.Traces().Count(kDeviceCountEventMeasure), 1u);
}

TEST(DeviceCount, ANetworkWhereNothingAnswersRecordsNoCount) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(R"(, "neighbours": [{"ip": "192.168.7.1", "mac": "0a:00:00:00:00:01"}])"));
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    SAPInfo* ap = JoinMeasure();
    ASSERT_NE(ap, nullptr);
    CMeasurementHooks::DeviceCountHook(ap);
    // Every thread has ended with 0.
    ASSERT_TRUE(zuvo::test::Eventually([&] { return engine.Traces().Count(kSlotWrittenMeasure) == 15; }));
    CMeasurementHooks::DeviceCountHook(ap);
    EXPECT_FALSE(engine.Traces().Seen(kDeviceCountEventMeasure));
    int count = 0;
    EXPECT_FALSE(CDeviceCount::ReadDeviceCount(count));
}

TEST(DeviceCount, ProxyArpGivesTheDuplicateResult) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(R"(, "proxyArp": true)"));
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    SAPInfo* ap = JoinMeasure();
    ASSERT_NE(ap, nullptr);
    ASSERT_TRUE(RecordedMeasure(engine, kDeviceCountEventMeasure, [ap] { CMeasurementHooks::DeviceCountHook(ap); }));
    EXPECT_EQ(FirstValueMeasure(engine.Traces(), kDeviceCountEventMeasure), CDeviceCount::SLOT_DUPLICATE);
}

TEST(DeviceCount, AnOversizedSpotDumpIsLeftAsItIsWhileTheCountIsRecorded) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(kFiveNeighboursMeasure));
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(CSendSpotInfo::GetSpotDumpFile(), host));
    const std::string big(20001, ';');
    {
        std::ofstream out(host, std::ios::binary);
        out << big;
    }
    SAPInfo* ap = JoinMeasure();
    ASSERT_NE(ap, nullptr);
    ASSERT_TRUE(RecordedMeasure(engine, kDeviceCountEventMeasure, [ap] { CMeasurementHooks::DeviceCountHook(ap); }));
    EXPECT_EQ(FirstValueMeasure(engine.Traces(), kDeviceCountEventMeasure), 5);
    EXPECT_EQ(SpotDumpTextMeasure(), big);
}

TEST(DeviceCount, AnSsidWithCarriageReturnAndLineFeedKeepsTheDumpsLayout) {
    zuvo::test::EngineScenario scenario;
    // The machine's network has that name too: the engine's own scans merge
    // what the air shows into the record the test joined.
    scenario.Machine(MachineMeasure(kFiveNeighboursMeasure, 0, R"(Cafe\r\nNum=99\r\n[x])"));
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    SAPInfo* ap = JoinMeasure("Cafe\r\nNum=99\r\n[x]");
    ASSERT_NE(ap, nullptr);
    ASSERT_TRUE(RecordedMeasure(engine, kDeviceCountEventMeasure, [ap] { CMeasurementHooks::DeviceCountHook(ap); }));
    EXPECT_EQ(SpotDumpValueMeasure(u"Ssid"), u"Cafe??Num=99??[x]");
    EXPECT_EQ(SpotDumpValueMeasure(u"Num"), u"5");
    const std::string text = SpotDumpTextMeasure();
    // One section header: the one named by the BSSID.
    size_t sections = 0;
    for (size_t at = text.find("\n["); at != std::string::npos; at = text.find("\n[", at + 1)) ++sections;
    if (text.rfind("[", 0) == 0) ++sections;
    EXPECT_EQ(sections, 1u) << text;
}

// The report line names the spot as the spots list does; the dump keeps
// the name's bytes one character each, as its readers take it.
TEST(DeviceCount, AUtf8NameReadsAsItsCharactersInTheReportLineAndAsItsBytesInTheDump) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineMeasure(kFiveNeighboursMeasure, 0, "Caf\xC3\xA9 \xE2\x98\x95 Wi-Fi"));
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    SAPInfo* ap = JoinMeasure("Caf\xC3\xA9 \xE2\x98\x95 Wi-Fi");
    ASSERT_NE(ap, nullptr);
    ASSERT_TRUE(RecordedMeasure(engine, kDeviceCountEventMeasure, [ap] { CMeasurementHooks::DeviceCountHook(ap); }));
    EXPECT_TRUE(HttpReportLineMeasure(u"The spot [Café ☕ Wi-Fi] have [5] connected devices"));
    EXPECT_EQ(SpotDumpValueMeasure(u"Ssid"), u"Caf\u00C3\u00A9 \u00E2\u0098\u0095 Wi-Fi");
}

TEST(DeviceCount, ACountingThreadArgumentOutsideTheRangeInvalidatesTheCount) {
    zuvo::test::EngineScenario scenario;
    if (!scenario.RunBody()) return;
    for (unsigned k : {0u, 16u}) {
        CDeviceCount::ResetDeviceCount();
        int count = 0;
        EXPECT_FALSE(CDeviceCount::ReadDeviceCount(count));
        CDeviceCount::Count(k, 0);
        ASSERT_TRUE(CDeviceCount::ReadDeviceCount(count)) << k;
        EXPECT_EQ(count, CDeviceCount::SLOT_FAILED) << k;
    }
}

}  // namespace
