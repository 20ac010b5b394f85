// Speed goals of the simulated machine's facades: WlanScan with
// WlanGetNetworkBssList over 200 access points against the model's own data
// copy (goal: the facade adds at most 2x over copying the records);
// WlanGetNetworkBssList alone against the same list built from a model held
// in memory (goal: at most 3x: the call keeps the parsed model while its
// state file is unchanged); and a
// change of the machine seen by a running client's notification against an
// inotify watcher thread told of a file of the same size written and swapped
// into place (goal: at most 1.5x). Runs in a machine root of its own, removed
// at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "BenchMain.h"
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
    // The machine keeps its last kMaxEvents notifications: with them all
    // there from the start, the state file has the size it keeps while the
    // notification case runs, whichever case runs first, and the baselines
    // copy a file of that size.
    Update([](Model& m) {
        for (size_t i = 0; i < kMaxEvents; ++i) {
            Event e;
            e.iface = kGuid;
            e.source = WLAN_NOTIFICATION_SOURCE_ACM;
            e.code = wlan_notification_acm_scan_complete;
            AddEvent(m, e);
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

// The baselines: the least the platform needs to tell another thread of a
// change through a file: a file of the state file's size written beside its
// target and put in its place at once, and a thread blocked on inotify that
// wakes the writer's condition variable. The fastest way swaps the two
// files and removes the old one (`swap`); a rename over the target (the
// baseline before) makes ext4 write the new file back at once and waits for
// the old one's write-back: it stays as a reference.
void ChangeSeenByInotify(benchmark::State& state, bool swap) {
    std::string dir = std::string(std::getenv("ZUVO_ROOT")) + (swap ? "/baseline-swap" : "/baseline");
    std::filesystem::create_directories(dir);
    std::string target = dir + "/state.json", tmp = dir + "/state.json.tmp";
    std::string text;
    {
        std::ifstream in(StatePath(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    std::ofstream(target, std::ios::binary) << text;
    int in = inotify_init1(IN_CLOEXEC);
    int stop = eventfd(0, EFD_CLOEXEC);
    if (in < 0 || stop < 0 || inotify_add_watch(in, dir.c_str(), IN_MOVED_TO) < 0) {
        state.SkipWithError("no inotify");
        return;
    }
    Waiter w;
    std::thread watcher([&] {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            pollfd fds[2] = {{in, POLLIN, 0}, {stop, POLLIN, 0}};
            if (poll(fds, 2, -1) <= 0 || fds[1].revents) return;
            if (read(in, buf, sizeof buf) <= 0) continue;
            std::lock_guard<std::mutex> g(w.lock);
            ++w.seen;
            w.cv.notify_all();
        }
    });
    for (auto _ : state) {
        uint64_t before;
        {
            std::lock_guard<std::mutex> g(w.lock);
            before = w.seen;
        }
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
        bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        if (swap) {
            ok = ok && renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0 &&
                 unlink(tmp.c_str()) == 0;
        } else {
            ok = ok && rename(tmp.c_str(), target.c_str()) == 0;
        }
        if (!ok) state.SkipWithError("cannot write");
        std::unique_lock<std::mutex> g(w.lock);
        if (!w.cv.wait_for(g, std::chrono::seconds(5), [&] { return w.seen > before; }))
            state.SkipWithError("no inotify event");
    }
    uint64_t one = 1;
    if (write(stop, &one, sizeof one) != sizeof one) state.SkipWithError("cannot stop the watcher");
    watcher.join();
    close(in);
    close(stop);
}

void BM_Change_SwapSeenByInotify(benchmark::State& state) { ChangeSeenByInotify(state, true); }
void BM_Change_RenameSeenByInotify(benchmark::State& state) { ChangeSeenByInotify(state, false); }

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

// The machine call itself: WlanGetNetworkBssList after one scan, against
// the same list built from a model held in memory (goal: at most 3x).
void BM_BssList_MachineCall(benchmark::State& state) {
    HANDLE client = nullptr;
    DWORD version = 0;
    GUID iface{};
    ParseGuid(kGuid, iface);
    if (WlanOpenHandle(2, nullptr, &version, &client) != ERROR_SUCCESS) {
        state.SkipWithError("no WLAN client");
        return;
    }
    WlanScan(client, &iface, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        WLAN_BSS_LIST* list = nullptr;
        if (WlanGetNetworkBssList(client, &iface, nullptr, dot11_BSS_type_any, FALSE, nullptr, &list) !=
                ERROR_SUCCESS ||
            list->dwNumberOfItems != 200)
            state.SkipWithError("wrong list");
        WlanFreeMemory(list);
    }
    WlanCloseHandle(client, nullptr);
}

// The baseline: the list of the access points in range built from a model
// read once into memory, allocated and filled as the machine call does.
void BM_Baseline_BssListFromModelInMemory(benchmark::State& state) {
    const Model m = Load();
    for (auto _ : state) {
        size_t n = 0;
        for (const AccessPoint& p : m.accessPoints) n += p.inRange ? 1 : 0;
        const size_t bytes = sizeof(WLAN_BSS_LIST) + (n ? n - 1 : 0) * sizeof(WLAN_BSS_ENTRY);
        auto* list = static_cast<WLAN_BSS_LIST*>(std::calloc(1, bytes));
        list->dwTotalSize = static_cast<DWORD>(bytes);
        for (const AccessPoint& p : m.accessPoints) {
            if (!p.inRange) continue;
            WLAN_BSS_ENTRY& e = list->wlanBssEntries[list->dwNumberOfItems++];
            e.dot11Ssid.uSSIDLength = static_cast<ULONG>(std::min<size_t>(p.ssid.size(), 32));
            std::memcpy(e.dot11Ssid.ucSSID, p.ssid.data(), e.dot11Ssid.uSSIDLength);
            std::memcpy(e.dot11Bssid, p.bssid.data(), 6);
            e.dot11BssType = p.infrastructure ? dot11_BSS_type_infrastructure : dot11_BSS_type_independent;
            e.lRssi = p.rssi;
            e.uLinkQuality = static_cast<ULONG>(std::clamp(2 * (p.rssi + 100), 0, 100));
            e.ulChCenterFrequency = p.frequencyKhz;
        }
        if (list->dwNumberOfItems != 200) state.SkipWithError("wrong list");
        benchmark::DoNotOptimize(list);
        std::free(list);
    }
}

BENCHMARK(BM_BssList_ModelCopy);
BENCHMARK(BM_BssList_MachineCall);
BENCHMARK(BM_Baseline_BssListFromModelInMemory);
BENCHMARK(BM_BssList_ScanAndFacade);
BENCHMARK(BM_Change_SwapSeenByInotify)->UseRealTime();
BENCHMARK(BM_Change_RenameSeenByInotify)->UseRealTime();
BENCHMARK(BM_Change_SeenByNotification)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    BenchFolder root;
    MakeMachine();
    benchmark::Initialize(&argc, argv);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    return measured ? 0 : 1;
}
