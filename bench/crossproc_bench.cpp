// Speed goals of the cross-process objects and the message queues:
// - SetEvent on a named event in one process to the wake-up of
//   WaitForMultipleObjects in another (goal: median under 50 microseconds);
// - PostMessageW to GetMessageW on one queue (goal: over a million messages
//   per second).
// The benchmark runs in a machine root of its own and starts itself again as
// the second process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "platform/Messages.h"
#include "platform/SharedMemory.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--zuvo-bench-waiter";
constexpr size_t kMaxSamples = 1 << 18;

// The block both processes share: the setter's time stamp before each set,
// and the waiter's measured latencies.
struct Shared {
    std::atomic<int64_t> setAtNs;
    std::atomic<uint32_t> stop;
    std::atomic<uint32_t> samples;
    double latencyUs[kMaxSamples];
};

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Shared* MapShared(HANDLE& section) {
    section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Shared), u"BenchBlock");
    return section ? static_cast<Shared*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared))) : nullptr;
}

// The second process: waits on a local event and the named one in one wait,
// records the latency of each wake-up and answers.
int RunWaiter() {
    HANDLE section;
    Shared* shared = MapShared(section);
    HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, u"Global\\BenchPing");
    HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, u"Global\\BenchPong");
    HANDLE idle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!shared || !ping || !pong) return 2;
    HANDLE both[2] = {idle, ping};
    SetEvent(pong);  // ready
    for (;;) {
        DWORD r = WaitForMultipleObjects(2, both, FALSE, INFINITE);
        int64_t now = NowNs();
        if (shared->stop) break;
        uint32_t n = shared->samples;
        if (r == WAIT_OBJECT_0 + 1 && n < kMaxSamples) {
            shared->latencyUs[n] = static_cast<double>(now - shared->setAtNs) / 1000.0;
            shared->samples = n + 1;
        }
        SetEvent(pong);
    }
    return 0;
}

void BM_CrossProcessSetEventToWake(benchmark::State& state) {
    HANDLE section;
    Shared* shared = MapShared(section);
    HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, u"BenchPing");
    HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, u"BenchPong");
    if (!shared || !ping || !pong) {
        state.SkipWithError("cannot make the shared objects");
        return;
    }
    shared->stop = 0;
    shared->samples = 0;
    std::string self = "/proc/self/exe";
    std::string flag = kChildFlag;
    char* argv[] = {self.data(), flag.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) {
        state.SkipWithError("cannot start the second process");
        return;
    }
    WaitForSingleObject(pong, INFINITE);
    for (auto _ : state) {
        shared->setAtNs = NowNs();
        SetEvent(ping);
        WaitForSingleObject(pong, INFINITE);
    }
    shared->stop = 1;
    SetEvent(ping);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<double> latencies(shared->latencyUs, shared->latencyUs + shared->samples);
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        state.counters["median_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    }
    UnmapViewOfFile(shared);
    CloseHandle(section);
    CloseHandle(ping);
    CloseHandle(pong);
}
BENCHMARK(BM_CrossProcessSetEventToWake)->UseRealTime()->Iterations(20000);

LRESULT Ignore(HWND, UINT, WPARAM, LPARAM) { return 0; }

// One thread posts a batch to its own window and takes it back.
void BM_PostThenGetOneThread(benchmark::State& state) {
    HWND window = zuvo::msg::CreateWindowHandle(Ignore);
    const int batch = static_cast<int>(state.range(0));
    MSG msg;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) PostMessageW(window, WM_USER + 10, static_cast<WPARAM>(i), 0);
        for (int i = 0; i < batch; ++i) GetMessageW(&msg, nullptr, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    zuvo::msg::DestroyWindowHandle(window);
}
BENCHMARK(BM_PostThenGetOneThread)->Arg(1000)->UseRealTime();

// Another thread posts while the window's thread runs its GetMessageW loop.
void BM_PostToGetAcrossThreads(benchmark::State& state) {
    HWND window = zuvo::msg::CreateWindowHandle(Ignore);
    constexpr int64_t perRound = 100000;
    MSG msg;
    for (auto _ : state) {
        std::thread poster([window] {
            for (int64_t i = 0; i < perRound;) {
                if (PostMessageW(window, WM_USER + 10, static_cast<WPARAM>(i), 0)) ++i;
                else std::this_thread::yield();  // the queue is full: the reader catches up
            }
        });
        for (int64_t i = 0; i < perRound; ++i) GetMessageW(&msg, nullptr, 0, 0);
        poster.join();
    }
    state.SetItemsProcessed(state.iterations() * perRound);
    zuvo::msg::DestroyWindowHandle(window);
}
BENCHMARK(BM_PostToGetAcrossThreads)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return RunWaiter();
    BenchFolder root;
    benchmark::Initialize(&argc, argv);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    return measured ? 0 : 1;
}
