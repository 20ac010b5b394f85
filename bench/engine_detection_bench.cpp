// Speed goals of the connection's watchers:
// - one AP connectivity detector check (the AP-change check and the
//   connection check through the driver resource, RadioWlan and the
//   simulated machine) against the same three driver calls (GetSSID,
//   GetAPBSsid, GetImmediateIPExists) made directly on a driver object of
//   its own (goal: at most 1.2x);
// - the home site's body rule on a 200 KB body against memmem (goal: at
//   most 1.2x).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows of each pair (Time is wall, CPU the process's).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CAPConnectivityDetector.h"
#include "CAPDatabase.h"
#include "CClassDriverEnvFactory.h"
#include "CDatabaseManager.h"
#include "CDrvResource.h"
#include "CVerifiedSite.h"
#include "IWiFi.h"
#include "platform/MachineModel.h"

namespace {

// The adapter associated with NetA, with an address.
constexpr const char* kMachine = R"({
  "delays": {"scanMs": 0, "associationMs": 0, "dhcpMs": 0},
  "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30",
                "state": 3, "bssid": "02:00:00:00:0a:01", "ssid": "NetA", "profile": "NetA", "haveLease": true,
                "ip": "10.0.0.100", "mask": "255.255.255.0", "gateway": "10.0.0.1"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}],
  "accessPoints": [{"ssid": "NetA", "bssid": "02:00:00:00:0a:01", "rssi": -40, "auth": "open", "cipher": "none"}]
})";

// One machine root for the whole run; NetA is the default access point.
struct DetectionWorld {
    BenchFolder root;
    DetectionWorld() {
        const std::string path = (root.path() / "scenario.json").string();
        std::ofstream(path) << kMachine;
        std::string error;
        if (!zuvo::sim::LoadScenario(path, error)) throw std::runtime_error(error);
        CDrvResource& driver = CDrvResource::GetInstance();
        if (!driver.Config()) throw std::runtime_error("the driver resource did not configure");
        driver.ScanRequest(64, SCAN_TYPE_START);
        driver.ScanRequest(64, SCAN_TYPE_COLLECT);
        CMacAddr netA;
        netA.SetMacAddress(0x02, 0, 0, 0, 0x0a, 0x01);
        SAPInfo* ap = CAPDatabase::GetInstance().GetAPByMacAddr(netA, false);
        if (!ap) throw std::runtime_error("NetA was not scanned");
        CDatabaseManager::GetInstance().SetDefaultAP(ap);
    }
};

DetectionWorld& TheDetectionWorld() {
    static DetectionWorld world;
    return world;
}

void BM_DetectorCheck(benchmark::State& state) {
    TheDetectionWorld();
    for (auto _ : state) {
        const int change = NAPConnectivityDetector::CheckAPChange();
        const bool standing = NAPConnectivityDetector::CheckConnection();
        if (change != NAPConnectivityDetector::AP_UNCHANGED || !standing) state.SkipWithError("the check failed");
    }
}
BENCHMARK(BM_DetectorCheck);

void BM_Baseline_ThreeDriverCalls(benchmark::State& state) {
    TheDetectionWorld();
    std::unique_ptr<IBaseInt> made(CClassDriverEnvFactory::GetInterface());
    auto* wifi = dynamic_cast<IWiFi*>(made.get());
    if (!wifi || wifi->Config(true) != 0) {
        state.SkipWithError("no driver object");
        return;
    }
    BYTE ssid[33];
    BYTE bssid[6];
    for (auto _ : state) {
        wifi->GetSSID(ssid);
        wifi->GetAPBSsid(bssid);
        if (!wifi->GetImmediateIPExists()) state.SkipWithError("no address");
        benchmark::DoNotOptimize(ssid);
        benchmark::DoNotOptimize(bssid);
    }
}
BENCHMARK(BM_Baseline_ThreeDriverCalls);

constexpr size_t kBodyBytes = 200 * 1024;
constexpr char kPhrase[] = "Zuvo test page.";

// A page of plain text with the phrase at its very end (the whole body is read).
const std::string& Body() {
    static const std::string body = [] {
        std::string text;
        const char* words[] = {"the ", "quick ", "page ", "test ", "Zuvo ", "text ", "of ", "a ", "site ", "\n"};
        for (size_t i = 0; text.size() < kBodyBytes - sizeof kPhrase; ++i) text += words[(i * 7 + i / 3) % 10];
        text.resize(kBodyBytes - (sizeof kPhrase - 1));
        return text + kPhrase;
    }();
    return body;
}

void BM_HomeSiteBodyRule(benchmark::State& state) {
    const CVerifiedSiteByBody site(u"Zuvo Site", u"site.example", u"/test.html", u"Zuvo test page.");
    const std::string& body = Body();
    for (auto _ : state) {
        if (!site.IsVerified(nullptr, body.data(), body.size())) state.SkipWithError("not verified");
    }
}
BENCHMARK(BM_HomeSiteBodyRule);

void BM_Baseline_Memmem(benchmark::State& state) {
    const std::string& body = Body();
    for (auto _ : state) {
        const void* at = memmem(body.data(), body.size(), kPhrase, sizeof kPhrase - 1);
        if (!at) state.SkipWithError("not found");
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_Baseline_Memmem);

}  // namespace

ZUVO_BENCH_MAIN();
