// The HTTP handler thread on the running engine: the engine joins the
// machine's networks on its own ("Auto other" on) and each world behind an
// access point is played by its gateway, so every pass goes through the
// real check threads, web client and uplink. What each pass found, decided
// and told the clients is read from the traces, the technician window, the
// gateways' request logs and the access points' records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CAPDatabase.h"
#include "CC2AHTTPReportMsg.h"
#include "CClassFactory.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CHttpHandler.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "CVerifiedSitesList.h"
#include "EngineHold.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "HostileServer.h"
#include "Eventually.h"
#include "IZuvoHTTP.h"
#include "NCommonExports.h"
#include "NRegEntries.h"
#include "CSsid.h"
#include "SAPInfo.h"
#include "SVerifiedSiteItem.h"
#include "platform/OutsideHosts.h"

namespace {

using zuvo::test::TraceKey;

// The handler's records: a pass's result ("%d|%d|%d|%d|": quick, result,
// home site, answer), its decision ("%d|%d|%d|%d|%d|": decision, internet,
// captive, manual, white-listed), a pass abandoned.
constexpr unsigned kPassResultScn = 8643;
constexpr unsigned kDecisionScn = 8659;
const TraceKey kQuickInternetScn{5, 49, kPassResultScn, std::vector<std::string>{"1", "1", "1", "1"}};
const TraceKey kAbandonedByParkingScn{5, 49, 8647, std::vector<std::string>{"2"}};
// The measurement session's internet, bandwidth and device-count events.
const TraceKey kInternetEventScn{0, 342, 4211, std::nullopt};
const TraceKey kBandwidthEventScn{0, 342, 4212, std::nullopt};
const TraceKey kDeviceCountEventScn{0, 342, 4217, std::nullopt};
// The bandwidth thread's stored result.
const TraceKey kBandwidthFailedScn{5, 45, 8613, std::vector<std::string>{"-1"}};
// The connection manager took message 28 with ApChange false.
const TraceKey kGaveUpScn{4, 40, 285, std::vector<std::string>{"0"}};

TraceKey C2AScn(int type) { return TraceKey{6, 39, 431, std::vector<std::string>{std::to_string(type), "0"}}; }

TraceKey DecisionScn(int decision, int captive, int white) {
    return TraceKey{
        5, 49, kDecisionScn,
        std::vector<std::string>{std::to_string(decision), "0", std::to_string(captive), "0", std::to_string(white)}};
}

// One open access point: name, BSSID's last byte, signal, world; the
// client's lease on 192.168.7.0/24 and, optionally, its neighbours.
struct SApScn {
    std::string ssid;
    int last;
    int rssi;
    std::string world;
    std::string extra;
};

std::string MachineScn(const std::vector<SApScn>& aps) {
    std::string list;
    for (const SApScn& ap : aps) {
        if (!list.empty()) list += ",\n";
        char bssid[32];
        std::snprintf(bssid, sizeof bssid, "02:00:00:00:07:%02x", ap.last);
        list += R"(    {"ssid": ")" + ap.ssid + R"(", "bssid": ")" + bssid + R"(", "rssi": )" +
                std::to_string(ap.rssi) + R"(, "auth": "open", "cipher": "none", "world": ")" + ap.world +
                R"(", "ip": "192.168.7.23", "mask": "255.255.255.0", "gateway": "192.168.7.1")" + ap.extra + "}";
    }
    return R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
)" + list + R"(
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

// Three devices besides the gateway, the client among them.
const char* const kNeighboursScn = R"(, "neighbours": [
      {"ip": "192.168.7.1", "mac": "0a:00:00:00:00:01"},
      {"ip": "192.168.7.5", "mac": "0a:00:00:00:00:05"},
      {"ip": "192.168.7.23", "mac": "00:1b:77:10:20:30"},
      {"ip": "192.168.7.40", "mac": "0a:00:00:00:00:40"}])";

// Plain open networks are joined on the engine's own only with "Auto other" on.
void JoinOtherNetworksScn() { CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH); }

void MachineDwordScn(const WCHAR* name, DWORD value) {
    CMachineProperty(name, value, true, NRegEntries::APP_PROP_PATH);
}

std::string DefaultSsidScn() {
    const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    return ap ? ap->m_topology.GetCNRSSID().GetAsStdString() : "";
}

// The payloads of the handler's pass results so far.
std::vector<std::vector<std::string>> PassesScn(zuvo::test::TraceWatch& traces) {
    std::vector<std::vector<std::string>> out;
    for (const auto& record : traces.Records())
        if (zuvo::test::TraceWatch::Matches(record, TraceKey{5, 49, kPassResultScn, std::nullopt}))
            out.push_back(record.payload);
    return out;
}

size_t QuickPassesScn(zuvo::test::TraceWatch& traces) {
    size_t n = 0;
    for (const auto& p : PassesScn(traces))
        if (!p.empty() && p[0] == "1") ++n;
    return n;
}

// Records of key after the first record of `after`.
size_t CountAfterScn(zuvo::test::TraceWatch& traces, const TraceKey& after, const TraceKey& key) {
    bool seen = false;
    size_t n = 0;
    for (const auto& record : traces.Records()) {
        if (!seen) {
            seen = zuvo::test::TraceWatch::Matches(record, after);
            continue;
        }
        if (zuvo::test::TraceWatch::Matches(record, key)) ++n;
    }
    return n;
}

int FirstValueScn(zuvo::test::TraceWatch& traces, const TraceKey& key) {
    for (const auto& record : traces.Records())
        if (zuvo::test::TraceWatch::Matches(record, key) && !record.payload.empty())
            return std::stoi(record.payload[0]);
    return -1000;
}

bool HttpReportLineScn(const std::u16string& line) {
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

TEST(HttpHandlerScenario, AnOpenNetworkIsVerifiedByTheTestPageAloneAndMeasured) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Cafe", 1, -40, "internet", kNeighboursScn}}));
    // The quick pass waits the HTTP delay (5 s) for the test page's real
    // answer: a quarter of a second of real time at the usual scale, which a
    // loaded machine outlasts.
    scenario.TimeScale(4);
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;
    JoinOtherNetworksScn();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();

    ASSERT_TRUE(traces.WaitFor(kQuickInternetScn, 30000));
    EXPECT_EQ(DefaultSsidScn(), "Cafe");
    EXPECT_TRUE(traces.WaitFor(C2AScn(21)));
    EXPECT_TRUE(traces.WaitFor(kInternetEventScn));
    // The measurements the first pass started are recorded by later ones.
    ASSERT_TRUE(traces.WaitFor(kBandwidthEventScn, 30000));
    const int rate = FirstValueScn(traces, kBandwidthEventScn);
    EXPECT_GT(rate, 0);
    EXPECT_TRUE(scenario.WaitForWebRequest("/bigfile.bin"));
    const std::string line = "Measured BW [" + std::to_string(rate) + "]";
    EXPECT_TRUE(zuvo::test::Eventually([&] { return HttpReportLineScn(std::u16string(line.begin(), line.end())); }))
        << line;
    ASSERT_TRUE(traces.WaitFor(kDeviceCountEventScn, 30000));
    EXPECT_EQ(FirstValueScn(traces, kDeviceCountEventScn), 3);

    // Passes go on while the detector is awake.
    ASSERT_TRUE(zuvo::test::Eventually([&] { return QuickPassesScn(traces) >= 3; }));
    for (const auto& pass : PassesScn(traces)) EXPECT_EQ(pass, (std::vector<std::string>{"1", "1", "1", "1"}));
    const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->m_runtime.GetAPConState(), NStatusDefs::AP_CON_CONNECTED);
    EXPECT_EQ(ap->m_runtime.GetAccessabilityToReport(), 3);
    // One connection-state notification for the connection, however many passes.
    EXPECT_EQ(CountAfterScn(traces, kQuickInternetScn, C2AScn(13)), 1u);
    EXPECT_TRUE(HttpReportLineScn(u"Checking internet for spot [Cafe] on [" +
                                  CVerifiedSitesList::DefaultSites()[0].host + u"]"));
    EXPECT_TRUE(engine.Stop());

    // The world saw the test page only: no full pass.
    const auto requests = scenario.Gateway("internet").Requests();
    EXPECT_GE(requests.size(), 3u);
    for (const auto& r : requests) EXPECT_EQ(r.target, "/test.html");
}

// Tells the web fixture how to answer "/bigfile.bin" from now on.
bool BigFileModeScn(const std::string& mode) {
    zuvo::net::HostPort download;
    if (!zuvo::net::OutsideHostDefault(zuvo::net::hosts::kDownload, download)) return false;
    std::unique_ptr<IZuvoHTTP> http(dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient)));
    if (!http) return false;
    const std::u16string host(download.host.begin(), download.host.end());
    const std::u16string path = u"/_bigfile?mode=" + std::u16string(mode.begin(), mode.end());
    BYTE* body = nullptr;
    DWORD length = 0;
    const EZuvoHTTPReturnCode rc = http->SendHTTPReq(nullptr, eHTTPReqBody, host.c_str(), path.c_str(), nullptr, 80,
                                                     nullptr, nullptr, 10000, nullptr, &body, &length, false);
    delete[] body;
    return rc == eHTTPSuccess;
}

TEST(HttpHandlerScenario, ParkingTheDetectorDuringTheBandwidthDownloadStoresAFailure) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Cafe", 1, -40, "internet", ""}}));
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;
    JoinOtherNetworksScn();
    zuvo::test::EngineRunner engine;
    ASSERT_TRUE(BigFileModeScn("slow:2000"));
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(kQuickInternetScn, 30000));
    ASSERT_TRUE(scenario.WaitForWebRequest("/bigfile.bin"));
    // Held, so that nothing wakes the detectors again.
    zuvo::test::HoldConnectionManager(engine);
    CDetectionManager::GetInstance().WakeUpDetectorThreads(false);
    EXPECT_TRUE(traces.WaitFor(kBandwidthFailedScn, 30000));
    EXPECT_FALSE(
        zuvo::test::Eventually([] { return HttpReportLineScn(u"Measured BW [-1]"); }, std::chrono::milliseconds(200)));
    EXPECT_TRUE(engine.Stop());
}

// The first access point's world gives no internet; the engine gives it up
// (automatic mode, not white-listed) and joins the next one. The engine
// goes on meanwhile: what the decision left is read from its record (not
// internet) and from values that only a later step of the same kind changes.
void GiveUpScn(int decision, int captive) {
    JoinOtherNetworksScn();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(DecisionScn(decision, captive, 0), 30000));
    // The decision's reason, unless the connection manager has since
    // recorded the disconnection it noticed (5).
    const int reason = CRuntimeDatabase::GetInstance().GetLastRoamReason();
    EXPECT_TRUE(reason == (decision == 4 ? 2 : 4) || reason == 5) << reason;
    ASSERT_TRUE(traces.WaitFor(kGaveUpScn));
    EXPECT_TRUE(HttpReportLineScn(u"Stop Detector"));
    CSsid firstSsid;
    firstSsid.FromStdString(captive ? "Desk" : "Void");
    SAPInfo* first = CAPDatabase::GetInstance().GetAPBySSID(firstSsid);
    ASSERT_NE(first, nullptr);
    // No internet is what the service is told about it.
    if (!captive) {
        EXPECT_EQ(first->m_runtime.GetAccessabilityToReport(), 2);
    }
    // The next candidate is joined and verified.
    ASSERT_TRUE(traces.WaitFor(kQuickInternetScn, 30000));
    EXPECT_EQ(DefaultSsidScn(), "Open");
    EXPECT_TRUE(first->m_runtime.GetRoamConnectTrialFlag());
    EXPECT_TRUE(engine.Stop());
}

TEST(HttpHandlerScenario, ANetworkWithoutUplinkFailsEveryCheckAndIsGivenUp) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Void", 1, -40, "none", ""}, {"Open", 2, -70, "internet", ""}}));
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;
    GiveUpScn(4, 0);
}

TEST(HttpHandlerScenario, APlainCaptivePortalIsGivenUpWhenNotWhiteListed) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Desk", 1, -40, "captive", ""}, {"Open", 2, -70, "internet", ""}}));
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;
    GiveUpScn(2, 1);
}

TEST(HttpHandlerScenario, AWhiteListedCaptivePortalIsKeptAndTheBrowserAskedFor) {
    zuvo::test::EngineScenario scenario;
    // "Harbour" is a fragment of the shipped white list.
    scenario.Machine(MachineScn({{"Harbour Desk", 1, -40, "captive", ""}}));
    scenario.TechnicianWindow(true);
    if (!scenario.RunBody()) return;
    JoinOtherNetworksScn();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(TraceKey{5, 49, kPassResultScn, std::vector<std::string>{"1", "2", "1", "1"}}, 30000));
    ASSERT_TRUE(traces.WaitFor(DecisionScn(1, 1, 1)));
    EXPECT_TRUE(traces.WaitFor(C2AScn(5)));
    const std::string search(
        NCommonExports::ZUVO_SEARCH_SITE,
        NCommonExports::ZUVO_SEARCH_SITE + std::char_traits<char16_t>::length(NCommonExports::ZUVO_SEARCH_SITE));
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetOpenBrowserUrl(), search);
    EXPECT_EQ(CDetectionManager::GetInstance().GetInternetDetect().GetStatus(), 2);
    SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(DefaultSsidScn(), "Harbour Desk");
    // The redirect of the test page is kept on the access point.
    std::u16string url, params;
    ap->GetRedirectData(url, params);
    EXPECT_NE(url.find(u"/captive"), std::u16string::npos);
    EXPECT_FALSE(traces.Seen(kGaveUpScn));
    EXPECT_TRUE(engine.Stop());
}

TEST(HttpHandlerScenario, TheDisclaimerOfAnUnknownOpenNetworkIsShownOncePerRunUnlessTurnedOff) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Cafe", 1, -40, "internet", ""}}));
    if (!scenario.RunBody()) return;
    JoinOtherNetworksScn();
    MachineDwordScn(NRegEntries::PROP_DEF_DISPLAY_DISCLAIMER_VAL, 1);
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    const auto passesFrom = [&](size_t n) {
        return zuvo::test::Eventually([&] { return QuickPassesScn(traces) >= n; });
    };
    // The first pass shows it; while the confirmation is 1 the next one shows it again.
    ASSERT_TRUE(traces.WaitFor(C2AScn(23), 30000));
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetConfirmationSSID(), "Cafe");
    SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    ASSERT_NE(ap, nullptr);
    ap->m_runtime.SetConfirmation(static_cast<eDiscalimerData>(1));
    ASSERT_TRUE(passesFrom(QuickPassesScn(traces) + 2));
    EXPECT_GE(traces.Count(C2AScn(23)), 2u);
    // Otherwise once per SSID in the run (a pass under way may still show it).
    ap->m_runtime.SetConfirmation(static_cast<eDiscalimerData>(0));
    ASSERT_TRUE(passesFrom(QuickPassesScn(traces) + 1));
    const size_t shown = traces.Count(C2AScn(23));
    ASSERT_TRUE(passesFrom(QuickPassesScn(traces) + 2));
    EXPECT_EQ(traces.Count(C2AScn(23)), shown);
    EXPECT_TRUE(engine.Stop());
}

TEST(HttpHandlerScenario, NoDisclaimerIsShownWhileConfirmationIsNotRequired) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Cafe", 1, -40, "internet", ""}}));
    if (!scenario.RunBody()) return;
    JoinOtherNetworksScn();
    MachineDwordScn(NRegEntries::PROP_DEF_DISPLAY_DISCLAIMER_VAL, 1);
    MachineDwordScn(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, 1);
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(kQuickInternetScn, 30000));
    ASSERT_TRUE(zuvo::test::Eventually([&] { return QuickPassesScn(traces) >= 3; }));
    EXPECT_FALSE(traces.Seen(C2AScn(23)));
    // The record says why: "ConfirmationNotRequired".
    EXPECT_TRUE(traces.Seen(TraceKey{5, 51, 8684, std::vector<std::string>{"4"}}));
    EXPECT_TRUE(engine.Stop());
}

// The home site held back beyond the HTTP delay: the quick pass gives up on
// it and the full pass checks the header sites with the time-out less the
// delay (the first-time automatic one: 20 s less 5). icon is the type the
// header sites answer; release: when the held answer is let go.
enum class EReleaseScn { AfterFullPassResult, WhenHeaderSitesFailed };

void HeldHomeSiteScn(zuvo::test::EngineScenario& scenario, const std::string& icon, EReleaseScn release,
                     const std::vector<std::string>& fullPass) {
    JoinOtherNetworksScn();
    zuvo::test::GatewayScenario open;
    open.faviconType = icon;
    const zuvo::test::GatewayControl world = scenario.Gateway("internet");
    world.SetScenario(open);
    world.HoldTestPage();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    const TraceKey fullResult{5, 49, kPassResultScn, fullPass};
    ASSERT_TRUE(traces.WaitFor(TraceKey{5, 49, 8649, std::nullopt}, 30000));  // the quick pass gave up
    ASSERT_TRUE(traces.WaitFor(TraceKey{5, 49, 8662, std::vector<std::string>{"0", "15000"}}));
    if (release == EReleaseScn::WhenHeaderSitesFailed) {
        // Both header sites have answered with the wrong type; the home site is still held.
        ASSERT_TRUE(zuvo::test::Eventually([&] {
            size_t failed = 0;
            for (const auto& r : traces.Records())
                if (zuvo::test::TraceWatch::Matches(r, TraceKey{5, 49, 8655, std::nullopt}) && r.payload.size() > 2 &&
                    r.payload[0] != "0" && r.payload[2] == "3")
                    ++failed;
            return failed == 2;
        }));
        EXPECT_FALSE(traces.Seen(fullResult));
        world.ReleaseTestPage();
    }
    EXPECT_TRUE(traces.WaitFor(fullResult, 30000));
    EXPECT_EQ(CDetectionManager::GetInstance().GetInternetDetect().GetStatus(), 1);
    // The quick passes gave no result.
    for (const auto& pass : PassesScn(traces))
        if (pass.at(0) == "1") {
            EXPECT_EQ(pass.at(1), "0");
        }
    world.ReleaseTestPage();
    EXPECT_TRUE(engine.Stop());
}

TEST(HttpHandlerScenario, AHeldHomeSiteLeavesTheVerificationToTheHeaderSites) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Cafe", 1, -40, "internet", ""}}));
    if (!scenario.RunBody()) return;
    // A header site's value may go on with parameters.
    HeldHomeSiteScn(scenario, "image/x-icon; charset=binary", EReleaseScn::AfterFullPassResult, {"0", "1", "0", "1"});
}

TEST(HttpHandlerScenario, AHeldHomeSitesLateAnswerStillCounts) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Cafe", 1, -40, "internet", ""}}));
    if (!scenario.RunBody()) return;
    // The header sites fail; the quick pass's home-site entry decides the full pass.
    HeldHomeSiteScn(scenario, "text/plain", EReleaseScn::WhenHeaderSitesFailed, {"0", "1", "1", "1"});
}

TEST(HttpHandlerScenario, ParkingTheDetectorDuringAPassAbandonsIt) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Cafe", 1, -40, "internet", ""}}));
    // The park must come while the quick pass still waits for the held test
    // page: within its HTTP delay (5 s), real time at this scale.
    scenario.TimeScale(1);
    if (!scenario.RunBody()) return;
    JoinOtherNetworksScn();
    const zuvo::test::GatewayControl world = scenario.Gateway("internet");
    world.HoldTestPage();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(world.WaitForRequest("/test.html"));
    // Held, so that nothing wakes the detectors again.
    zuvo::test::HoldConnectionManager(engine);
    CInternetDetectionParam& detector = CDetectionManager::GetInstance().GetInternetDetect();
    CDetectionManager::GetInstance().WakeUpDetectorThreads(false);
    ASSERT_TRUE(traces.WaitFor(kAbandonedByParkingScn));
    EXPECT_TRUE(traces.WaitFor(TraceKey{5, 49, 8660, std::vector<std::string>{"1"}}));
    // The thread comes to rest without a result, a decision or a status.
    ASSERT_TRUE(zuvo::test::Eventually([&] { return detector.GetStage() == DETECT_STAGE_IDLE; }));
    EXPECT_TRUE(PassesScn(traces).empty());
    EXPECT_FALSE(traces.Seen(TraceKey{5, 49, kDecisionScn, std::nullopt}));
    EXPECT_EQ(detector.GetStatus(), 0);
    world.ReleaseTestPage();
    EXPECT_TRUE(engine.Stop());
}

TEST(HttpHandlerScenario, WakingTheDetectorAgainDuringAPassStartsOverWithoutGivingTheNetworkUp) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Cafe", 1, -40, "internet", ""}}));
    if (!scenario.RunBody()) return;
    JoinOtherNetworksScn();
    const zuvo::test::GatewayControl world = scenario.Gateway("internet");
    world.HoldTestPage();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(world.WaitForRequest("/test.html"));
    zuvo::test::HoldConnectionManager(engine);
    // The same connection woken again (as for a new one) while its first pass waits.
    CDetectionManager::GetInstance().WakeUpDetectorThreads(true);
    ASSERT_TRUE(traces.WaitFor(TraceKey{5, 49, 8660, std::vector<std::string>{"0"}}));
    world.ReleaseTestPage();
    // The next pass verifies it; the cut one decided nothing.
    ASSERT_TRUE(traces.WaitFor(kQuickInternetScn, 30000));
    EXPECT_FALSE(traces.Seen(kGaveUpScn));
    EXPECT_FALSE(traces.Seen(TraceKey{5, 49, kDecisionScn, std::vector<std::string>{"4", "0", "0", "0", "0"}}));
    EXPECT_EQ(DefaultSsidScn(), "Cafe");
    EXPECT_TRUE(engine.Stop());
}

zuvo_data_layer::SVerifiedSiteItem FailingIconScn(int n) {
    const std::string path = "/site" + std::to_string(n);
    return {u"Icon", u"icon.example", std::u16string(path.begin(), path.end()), u"", u"Content-Type", u"image/x-icon"};
}

TEST(HttpHandlerScenario, AReplacedSiteListIsUsedByTheNextPassWithNineEntriesAtMost) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(MachineScn({{"Harbour Cafe", 1, -40, "internet", ""}}));
    if (!scenario.RunBody()) return;
    JoinOtherNetworksScn();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(kQuickInternetScn, 30000));
    // Eleven header sites that the world does not know.
    std::vector<zuvo_data_layer::SVerifiedSiteItem> items;
    for (int i = 0; i < 11; ++i) items.push_back(FailingIconScn(i));
    CVerifiedSitesList::GetInstance().SetSites(items);
    ASSERT_TRUE(traces.WaitFor(TraceKey{5, 49, kPassResultScn, std::vector<std::string>{"0", "3", "0", "0"}}, 30000));
    EXPECT_TRUE(engine.Stop());

    // The quick pass checked the last site, the full pass the first nine.
    std::vector<std::string> seen;
    for (const auto& r : scenario.Gateway("internet").Requests())
        if (r.target.rfind("/site", 0) == 0) seen.push_back(r.target);
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"/site0", "/site1", "/site10", "/site2", "/site3", "/site4", "/site5",
                                              "/site6", "/site7", "/site8"}));
}

// A hostile gateway redirects the test page to a "Location" as long as the
// web client reads (its header block holds up to 1023 characters): the
// access point keeps the first 255 characters of the target and of the
// parameters, and the engine goes on (captive, as any plain portal).
TEST(HttpHandlerScenario, AHostileGatewaysLongRedirectIsCutBeforeItIsStored) {
    const std::string path = "http://portal.example/" + std::string(500, 'a');
    const std::string query = "ap=" + std::string(400, 'b');
    zuvo::test::HostileServer hostile([&](zuvo::test::HostileConnection& c) {
        std::string request;
        if (!c.ReadUntil(request, "\r\n\r\n")) return;
        c.Send("HTTP/1.1 302 Found\r\nLocation: " + path + "?" + query +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    std::string machine = MachineScn({{"Hostile", 1, -40, "hostile", ""}});
    machine.insert(machine.rfind('}'),
                   R"(, "worlds": {"hostile": "127.0.0.1:)" + std::to_string(hostile.Port()) + R"("})");
    zuvo::test::EngineScenario scenario;
    scenario.Machine(machine);
    if (!scenario.RunBody()) return;
    JoinOtherNetworksScn();
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(TraceKey{5, 49, kPassResultScn, std::vector<std::string>{"1", "2", "1", "1"}}, 30000))
        << testing::PrintToString(PassesScn(traces));
    CSsid ssid;
    ssid.FromStdString("Hostile");
    SAPInfo* ap = CAPDatabase::GetInstance().GetAPBySSID(ssid);
    ASSERT_NE(ap, nullptr);
    std::u16string url, params;
    ap->GetRedirectData(url, params);
    EXPECT_EQ(url, std::u16string(path.begin(), path.begin() + 255));
    EXPECT_EQ(params, std::u16string(query.begin(), query.begin() + 255));
    EXPECT_TRUE(engine.Stop());
}

}  // namespace
