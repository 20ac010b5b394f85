// Speed goal of the connected-device count: the fifteen counting threads
// over a /24 network of 254 answering neighbours, each ARP probe taking
// 20 ms of product time at time scale 1, against the same 254 probes
// (SendARP, as the adapter makes them) one after another. Goal: at most 1/8
// of the baseline's wall time (the fifteen-way split allows about 1/15).
// Both run in one process on one simulated machine, with the engine's
// driver resource configured on it as the engine's start does (without it
// every probe fails and every thread counts nothing). Every wait for a
// result has a deadline: a count that never comes fails the run with what
// the threads reported.
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows (Time is wall, CPU the process's).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "BenchDeadline.h"
#include "BenchMain.h"
#include "BenchFolder.h"
#include "CAPDatabase.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CDeviceCount.h"
#include "CDrvResource.h"
#include "CIPAddr.h"
#include "CMacAddr.h"
#include "SAPInfo.h"
#include "WiFiScanRecords.h"
#include "platform/IpHelper.h"
#include "platform/MachineModel.h"
#include "platform/WinError.h"

namespace {

constexpr uint32_t kProbeMs = 20;
// Every last octet but the gateway's (1) answers: 0 and 2 to 254.
constexpr int kNeighbours = 254;
const unsigned char kBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x08, 0x01};
// The longest a count may take on a loaded machine: the sequential probes
// take about 5 s, the fifteen threads about a tenth of that.
constexpr std::chrono::milliseconds kCountDeadline{60000};

// One Wi-Fi adapter and the services its driver needs.
constexpr const char* kMeasurementMachine = R"({
  "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:01:02:03"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

// The machine joined to the access point, and the engine's record of it as
// the default access point with the detectors awake; made once.
struct Network {
    BenchFolder root;
    SAPInfo* ap = nullptr;
    std::string error;

    Network() {
        const std::string scenario = (root.path() / "scenario.json").string();
        std::ofstream(scenario) << kMeasurementMachine;
        if (!zuvo::sim::LoadScenario(scenario, error)) return;
        zuvo::sim::Update([](zuvo::sim::Model& m) {
            m.arpDelayMs = kProbeMs;
            zuvo::sim::AccessPoint p;
            p.ssid = "Bench";
            std::memcpy(p.bssid.data(), kBssid, 6);
            p.ip = "192.168.9.23";
            p.mask = "255.255.255.0";
            p.gateway = "192.168.9.1";
            for (int octet = 0; octet <= 254; ++octet) {
                if (octet == 1) continue;
                zuvo::sim::Neighbour n;
                n.ip = "192.168.9." + std::to_string(octet);
                n.mac = {0x0a, 0, 0, 0, static_cast<uint8_t>(octet >> 8), static_cast<uint8_t>(octet)};
                p.neighbours.push_back(n);
            }
            m.accessPoints.push_back(p);
            if (m.adapters.empty()) return false;
            zuvo::sim::Adapter& a = m.adapters.front();
            a.state = 3;
            a.bssid = p.bssid;
            a.ssid = p.ssid;
            a.haveLease = true;
            a.lease.ip = p.ip;
            a.lease.mask = p.mask;
            a.lease.gateway = p.gateway;
            a.lease.expires = 4000000000;
            return true;
        });
        if (!CDrvResource::GetInstance().Config()) {
            error = "the driver resource did not configure on the simulated machine";
            return;
        }
        SWiFiApInfo info;
        std::memcpy(info.m_ssid, "Bench", 5);
        std::memcpy(info.m_bssid, kBssid, 6);
        info.m_rssi = -50;
        CAPDatabase& db = CAPDatabase::GetInstance();
        db.StoreScanResults({info}, nullptr, {});
        ap = db.GetAPByMacAddr(CMacAddr(kBssid), false);
        if (!ap) {
            error = "no access point record";
            return;
        }
        CIPAddr client, gateway, mask;
        client = u"192.168.9.23";
        gateway = u"192.168.9.1";
        mask = u"255.255.255.0";
        ap->m_connectivity.SetClientIPAddress(client);
        ap->m_topology.SetDefaultGW(gateway);
        ap->m_topology.SetSubnetMask(mask);
        CDatabaseManager::GetInstance().SetDefaultAP(ap);
        CDetectionManager::GetInstance().WakeUpDetectorThreads(true);
    }
};

Network& TheNetwork() {
    static Network* network = new Network;
    return *network;
}

bool Ready(benchmark::State& state) {
    if (TheNetwork().ap) return true;
    zuvo::bench::FailRun(state, TheNetwork().error);
    return false;
}

void BM_DeviceCountFifteenThreads(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        CDeviceCount::ResetDeviceCount();
        CDeviceCount::StartDeviceCount();
        int count = 0;
        // The count has no event of its own to wait on: poll it, up to a
        // deadline (a count of nothing is never reported as done).
        if (!zuvo::bench::PollUntil(
                state, [&] { return CDeviceCount::ReadDeviceCount(count); }, kCountDeadline,
                "the device count gave no result (every counting thread found nothing)"))
            return;
        if (count != kNeighbours) {
            zuvo::bench::FailRun(state, "counted " + std::to_string(count));
            return;
        }
    }
}
BENCHMARK(BM_DeviceCountFifteenThreads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The baseline: the same 254 probes, one after another.
void BM_Baseline_SequentialProbes(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        int answered = 0;
        for (int octet = 0; octet <= 254; ++octet) {
            if (octet == 1) continue;
            const std::string text = "192.168.9." + std::to_string(octet);
            BYTE mac[8] = {};
            ULONG length = 6;
            if (SendARP(inet_addr(text.c_str()), 0, mac, &length) == NO_ERROR) ++answered;
        }
        if (answered != kNeighbours) {
            zuvo::bench::FailRun(state, "answered " + std::to_string(answered));
            return;
        }
    }
}
BENCHMARK(BM_Baseline_SequentialProbes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return zuvo::bench::RunAll(argc, argv); }
