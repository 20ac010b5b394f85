// Speed goals of the foundation: formatting a trace line against the C
// library's snprintf of the same line, and the hand-over from SetEvent on one
// thread to the return of a waiting WaitForMultipleObjects on another.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "CZuvoString.h"
#include "platform/Sync.h"

namespace {

void BM_ZuvoStringFormatTraceLine(benchmark::State& state) {
    CZuvoString s;
    for (auto _ : state) {
        s.Format(u"%I64x|%x|%x|%x|%x|%x|%x|%x|%s|%d|%S|", 0x18C2A3B4C5Dull, 4242u, 4243u, 12u, 270u, 311u, 3u, 77u,
                 u"Connection Manager", -12, "00:11:22:33:44:55");
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_ZuvoStringFormatTraceLine);

void BM_SnprintfTraceLine(benchmark::State& state) {
    char buf[1024];
    for (auto _ : state) {
        std::snprintf(buf, sizeof buf, "%llx|%x|%x|%x|%x|%x|%x|%x|%s|%d|%s|", 0x18C2A3B4C5Dull, 4242u, 4243u, 12u, 270u,
                      311u, 3u, 77u, "Connection Manager", -12, "00:11:22:33:44:55");
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_SnprintfTraceLine);

// Each iteration: the main thread sets an event; a waiter blocked in
// WaitForMultipleObjects (on that event and an idle one) wakes and answers.
// Reports the median of the one-way latencies, measured by the waiter.
void BM_SetEventToWakeLatency(benchmark::State& state) {
    HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE idle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> setAt{0};
    std::vector<double> latenciesUs;
    latenciesUs.reserve(1 << 16);
    std::thread waiter([&] {
        HANDLE both[2] = {idle, ping};
        for (;;) {
            DWORD r = WaitForMultipleObjects(2, both, FALSE, INFINITE);
            auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            if (stop) break;
            if (r == WAIT_OBJECT_0 + 1) latenciesUs.push_back((now - setAt.load()) / 1000.0);
            SetEvent(pong);
        }
    });
    for (auto _ : state) {
        setAt = std::chrono::steady_clock::now().time_since_epoch().count();
        SetEvent(ping);
        WaitForSingleObject(pong, INFINITE);
    }
    stop = true;
    SetEvent(ping);
    waiter.join();
    if (!latenciesUs.empty()) {
        std::nth_element(latenciesUs.begin(), latenciesUs.begin() + latenciesUs.size() / 2, latenciesUs.end());
        state.counters["median_us"] = latenciesUs[latenciesUs.size() / 2];
    }
    CloseHandle(ping);
    CloseHandle(idle);
    CloseHandle(pong);
}
BENCHMARK(BM_SetEventToWakeLatency)->UseRealTime();

}  // namespace

ZUVO_BENCH_MAIN();
