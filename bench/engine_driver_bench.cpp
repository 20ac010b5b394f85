// Speed goal of the Wi-Fi driver resource's scan read: ScanRequest of type 0
// over the Vista/7 driver and the simulated machine with 200 access points
// in range, against the same driver calls made directly on a driver object
// of its own (Scan of type 0, GetProfilesNames, SearchCellularAdapter,
// IsLanConnected) plus CAPDatabase::StoreScanResults of the same lists
// (goal: the resource's own work at most 1.2x the baseline's time).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows of the pair (Time is wall, CPU the process's).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CAPDatabase.h"
#include "CClassDriverEnvFactory.h"
#include "CDatabaseManager.h"
#include "CDrvResource.h"
#include "IWiFi.h"
#include "platform/MachineModel.h"

namespace {

constexpr int kAccessPoints = 200;

std::string Machine() {
    std::string text = R"({
  "delays": {"scanMs": 0, "associationMs": 0, "dhcpMs": 0},
  "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}],
  "accessPoints": [)";
    for (int i = 0; i < kAccessPoints; ++i) {
        char entry[200];
        std::snprintf(entry, sizeof entry,
                      R"(%s{"ssid": "Net%03d", "bssid": "0a:00:00:00:%02x:%02x", "rssi": -60, "auth": "wpa2-psk",
                      "cipher": "ccmp", "key": "k%03d-secret"})",
                      i ? ",\n" : "", i, i / 256, i % 256, i);
        text += entry;
    }
    return text + "]\n}";
}

// One machine root for the whole run, with the resource configured on it.
struct World {
    BenchFolder root;
    World() {
        const std::string path = (root.path() / "scenario.json").string();
        std::ofstream(path) << Machine();
        std::string error;
        if (!zuvo::sim::LoadScenario(path, error)) throw std::runtime_error(error);
        if (!CDrvResource::GetInstance().Config()) throw std::runtime_error("the driver resource did not configure");
        CDrvResource::GetInstance().ScanRequest(512, SCAN_TYPE_START);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_DriverResourceScanRead(benchmark::State& state) {
    TheWorld();
    CDrvResource& driver = CDrvResource::GetInstance();
    for (auto _ : state) {
        if (driver.ScanRequest(512, SCAN_TYPE_COLLECT) != 0) state.SkipWithError("scan read failed");
    }
}
BENCHMARK(BM_DriverResourceScanRead);

void BM_Baseline_DriverCallsAndMerge(benchmark::State& state) {
    TheWorld();
    std::unique_ptr<IBaseInt> made(CClassDriverEnvFactory::GetInterface());
    auto* wifi = dynamic_cast<IWiFi*>(made.get());
    if (!wifi || wifi->Config(true) != 0) {
        state.SkipWithError("no driver object");
        return;
    }
    std::vector<SWiFiApInfo> results;
    std::vector<SProfileName> profiles;
    for (auto _ : state) {
        unsigned count = 512;
        if (wifi->Scan(SCAN_TYPE_COLLECT, results, count) != 0 || count == 0) state.SkipWithError("scan read failed");
        wifi->GetProfilesNames(profiles);
        CAPDatabase::GetInstance().StoreScanResults(results, CDatabaseManager::GetInstance().GetDefaultAP(), profiles);
        wifi->SearchCellularAdapter();
        benchmark::DoNotOptimize(wifi->IsLanConnected());
    }
}
BENCHMARK(BM_Baseline_DriverCallsAndMerge);

}  // namespace

ZUVO_BENCH_MAIN();
