// Speed goals of the simulated machine's facades: WlanScan with
// WlanGetNetworkBssList over 200 access points, and a change of the machine
// seen by a running client's notification, each against the model's own data
// copy in the same run (goal: the facade adds at most 2x over copying the
// records). Runs in a machine root of its own, removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "platform/MachineModel.h"
#include "platform/Services.h"
#include "platform/WinError.h"
#include "platform/Wlan.h"

namespace {

using namespace zuvo::sim;

constexpr const char* kGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";

void MakeMachine() {
    zuvo::services::InstallSimulatedService(u"Wlansvc", nullptr, 2, 0, nullptr);
    zuvo::services::SetSimulatedServiceState(u"Wlansvc", SERVICE_RUNNING);
    Update([](Model& m) {
        m = Model{};
        m.scanDelayMs = 0;
        Adapter a;
        a.guid = kGuid;
        a.mac = {0, 0x1b, 0x77, 1, 2, 3};
        m.adapters.push_back(a);
        for (int i = 0; i < 200; ++i) {
            AccessPoint p;
            p.ssid = "Network" + std::to_string(i);
            p.bssid = {2, 0, 0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
            p.rssi = -40 - i % 50;
            p.cipher = i % 3 ? 4 : 0;
            p.auth = p.cipher ? 7 : 1;
            m.accessPoints.push_back(p);
        }
        return true;
    });
}

// The baseline: the model's own records, copied out.
void BM_BssList_ModelCopy(benchmark::State& state) {
    for (auto _ : state) {
        Model m = Load();
        std::vector<AccessPoint> copy(m.accessPoints.begin(), m.accessPoints.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_BssList_ScanAndFacade(benchmark::State& state) {
    HANDLE client = nullptr;
    DWORD version = 0;
    GUID iface{};
    ParseGuid(kGuid, iface);
    if (WlanOpenHandle(2, nullptr, &version, &client) != ERROR_SUCCESS) {
        state.SkipWithError("no WLAN client");
        return;
    }
    for (auto _ : state) {
        WlanScan(client, &iface, nullptr, nullptr, nullptr);
        WLAN_BSS_LIST* list = nullptr;
        if (WlanGetNetworkBssList(client, &iface, nullptr, dot11_BSS_type_any, FALSE, nullptr, &list) !=
                ERROR_SUCCESS ||
            list->dwNumberOfItems != 200)
            state.SkipWithError("wrong list");
        WlanFreeMemory(list);
    }
    WlanCloseHandle(client, nullptr);
}

struct Waiter {
    std::mutex lock;
    std::condition_variable cv;
    uint64_t seen = 0;
    static void Callback(WLAN_NOTIFICATION_DATA*, PVOID ctx) {
        auto* w = static_cast<Waiter*>(ctx);
        std::lock_guard<std::mutex> g(w->lock);
        ++w->seen;
        w->cv.notify_all();
    }
};

void Change(Model& m) {
    Event e;
    e.iface = kGuid;
    e.source = WLAN_NOTIFICATION_SOURCE_ACM;
    e.code = wlan_notification_acm_scan_complete;
    AddEvent(m, e);
    m.accessPoints[0].rssi = m.accessPoints[0].rssi == -40 ? -41 : -40;
}

// The baseline: the change written and read back.
void BM_Change_ModelCopy(benchmark::State& state) {
    for (auto _ : state) {
        Update([](Model& m) {
            Change(m);
            return true;
        });
        benchmark::DoNotOptimize(Load().accessPoints.size());
    }
}

void BM_Change_SeenByNotification(benchmark::State& state) {
    HANDLE client = nullptr;
    DWORD version = 0;
    Waiter w;
    if (WlanOpenHandle(2, nullptr, &version, &client) != ERROR_SUCCESS ||
        WlanRegisterNotification(client, WLAN_NOTIFICATION_SOURCE_ACM, FALSE, Waiter::Callback, &w, nullptr, nullptr) !=
            ERROR_SUCCESS) {
        state.SkipWithError("no WLAN client");
        return;
    }
    for (auto _ : state) {
        uint64_t before;
        {
            std::lock_guard<std::mutex> g(w.lock);
            before = w.seen;
        }
        Update([](Model& m) {
            Change(m);
            return true;
        });
        std::unique_lock<std::mutex> g(w.lock);
        if (!w.cv.wait_for(g, std::chrono::seconds(5), [&] { return w.seen > before; }))
            state.SkipWithError("no notification");
    }
    WlanCloseHandle(client, nullptr);
}

BENCHMARK(BM_BssList_ModelCopy);
BENCHMARK(BM_BssList_ScanAndFacade);
BENCHMARK(BM_Change_ModelCopy);
BENCHMARK(BM_Change_SeenByNotification);

}  // namespace

int main(int argc, char** argv) {
    BenchFolder root;
    MakeMachine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
