// Speed goals of windows across processes:
// - 100,000 PostMessageW to a window of another process, until that process
//   has taken them all from its queue (BM_PostToAnotherProcess), against
//   writing the same 48-byte records into a plain Unix datagram socket pair
//   that another process reads (BM_Baseline_SocketPairToAnotherProcess):
//   goal at most 1.5x (wall, and this process's CPU);
// - FindWindowW among 200 top-level windows of 5 processes
//   (BM_FindWindowAmong200Of5Processes), against a search of 200 windows'
//   records in this process under a lock, as a window system that knows only
//   its own process does it (BM_Baseline_InProcessSearchOf200): goal at most
//   10x.
// The benchmark runs in a machine root of its own and starts itself again as
// the other processes.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <string>
#include <vector>

#include "BenchDeadline.h"
#include "BenchMain.h"
#include "BenchFolder.h"
#include "platform/SharedMemory.h"
#include "platform/Sync.h"
#include "platform/WinError.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/User.h"

extern char** environ;

namespace {

constexpr const char* kWindowsFlag = "--zuvo-bench-windows";
constexpr const char* kSocketFlag = "--zuvo-bench-socket";
constexpr int kMessages = 100000;
constexpr int kProcesses = 5;
constexpr int kWindowsEach = 40;

// What the other processes count, shared with this one.
struct Counter {
    std::atomic<uint32_t> taken;
};

Counter* MapCounter() {
    HANDLE s = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Counter), u"BenchXpCount");
    return s ? static_cast<Counter*>(MapViewOfFile(s, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Counter))) : nullptr;
}

Counter* g_counter = nullptr;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 1) {
        g_counter->taken.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Another process: `count` windows titled "XpB<index>-<n>", then a message loop.
int RunWindows(int index, int count) {
    g_counter = MapCounter();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = u"ZuvoBenchWindow";
    if (!g_counter || !RegisterClassExW(&wc)) return 2;
    for (int n = 0; n < count; ++n) {
        std::string t = "XpB" + std::to_string(index) + "-" + std::to_string(n);
        std::u16string title(t.begin(), t.end());
        if (!CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr))
            return 2;
    }
    std::string e = "BenchXpReady" + std::to_string(index);
    std::u16string name(e.begin(), e.end());
    SetEvent(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return 0;
}

// Another process: reads records from the socket and counts them.
int RunSocketReader(int fd) {
    g_counter = MapCounter();
    if (!g_counter) return 2;
    unsigned char buf[256];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return 0;
        g_counter->taken.fetch_add(1, std::memory_order_relaxed);
    }
}

pid_t Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The longest a burst may take to be taken on a loaded machine.
constexpr std::chrono::milliseconds kBurstDeadline{60000};

bool WaitTaken(benchmark::State& state, uint32_t target) {
    return zuvo::bench::PollUntil(
        state, [&] { return g_counter->taken.load(std::memory_order_relaxed) >= target; }, kBurstDeadline,
        "the other process took " + std::to_string(g_counter->taken.load()) + " of " + std::to_string(target),
        std::chrono::microseconds(0));
}

HWND g_target = nullptr;
int g_socket = -1;

// The records the window system sends for a post are 48 bytes.
struct Record {
    unsigned char bytes[48];
};

void BM_PostToAnotherProcess(benchmark::State& state) {
    for (auto _ : state) {
        g_counter->taken.store(0);
        for (int i = 0; i < kMessages; ++i) {
            if (PostMessageW(g_target, WM_USER + 1, static_cast<WPARAM>(i), 0)) continue;
            // The receiver's queue is full: wait for room, up to the deadline.
            DWORD error = GetLastError();
            const bool posted = error == ERROR_NOT_ENOUGH_QUOTA &&
                                zuvo::bench::PollUntil(
                                    state,
                                    [&] {
                                        if (PostMessageW(g_target, WM_USER + 1, static_cast<WPARAM>(i), 0)) return true;
                                        error = GetLastError();
                                        return error != ERROR_NOT_ENOUGH_QUOTA;
                                    },
                                    kBurstDeadline, "the receiver's queue never made room",
                                    std::chrono::microseconds(0));
            if (!posted || error != ERROR_NOT_ENOUGH_QUOTA) {
                if (error != ERROR_NOT_ENOUGH_QUOTA)
                    zuvo::bench::FailRun(state, "a post failed: " + std::to_string(error));
                return;
            }
        }
        if (!WaitTaken(state, kMessages)) return;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_Baseline_SocketPairToAnotherProcess(benchmark::State& state) {
    Record r{};
    for (auto _ : state) {
        g_counter->taken.store(0);
        for (int i = 0; i < kMessages; ++i) {
            std::memcpy(r.bytes, &i, sizeof i);
            if (write(g_socket, r.bytes, sizeof r.bytes) != static_cast<ssize_t>(sizeof r.bytes)) {
                state.SkipWithError("a write failed");
                return;
            }
        }
        if (!WaitTaken(state, kMessages)) return;
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_FindWindowAmong200Of5Processes(benchmark::State& state) {
    for (auto _ : state) {
        // The bottom window: the first made by the first process.
        HWND h = FindWindowW(nullptr, u"XpB0-0");
        if (!h) state.SkipWithError("not found");
        benchmark::DoNotOptimize(h);
    }
}

struct LocalWindow {
    HWND hwnd;
    std::u16string cls;
    std::u16string title;
};

void BM_Baseline_InProcessSearchOf200(benchmark::State& state) {
    std::mutex lock;
    std::vector<LocalWindow> windows;
    for (int p = 0; p < kProcesses; ++p)
        for (int n = 0; n < kWindowsEach; ++n) {
            std::string t = "XpB" + std::to_string(p) + "-" + std::to_string(n);
            windows.push_back({reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10000 + 4 * windows.size())),
                               u"ZuvoBenchWindow", std::u16string(t.begin(), t.end())});
        }
    std::reverse(windows.begin(), windows.end());  // topmost first: the first made is last
    const char16_t* wanted = u"XpB0-0";
    for (auto _ : state) {
        HWND found = nullptr;
        {
            std::lock_guard<std::mutex> g(lock);
            for (const auto& w : windows)
                if (w.title == wanted) {
                    found = w.hwnd;
                    break;
                }
        }
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_PostToAnotherProcess)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Baseline_SocketPairToAnotherProcess)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FindWindowAmong200Of5Processes)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Baseline_InProcessSearchOf200)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::strcmp(argv[1], kWindowsFlag) == 0) return RunWindows(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc > 2 && std::strcmp(argv[1], kSocketFlag) == 0) return RunSocketReader(std::atoi(argv[2]));
    BenchFolder root;
    g_counter = MapCounter();
    if (!g_counter) return 2;
    std::vector<pid_t> children;
    std::vector<HANDLE> ready;
    for (int p = 0; p < kProcesses; ++p) {
        std::string e = "BenchXpReady" + std::to_string(p);
        std::u16string name(e.begin(), e.end());
        ready.push_back(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
        children.push_back(Spawn({kWindowsFlag, std::to_string(p), std::to_string(kWindowsEach)}));
        // One after the other, so that the z-order is the order of making.
        if (WaitForSingleObject(ready.back(), 20000) != WAIT_OBJECT_0) return 2;
    }
    g_target = FindWindowW(nullptr, u"XpB4-39");
    int pair[2];
    if (!g_target || socketpair(AF_UNIX, SOCK_DGRAM, 0, pair) != 0) return 2;
    // Room for the same burst as the window system's own sockets.
    int size = 1 << 20;
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    g_socket = pair[0];
    children.push_back(Spawn({kSocketFlag, std::to_string(pair[1])}));
    close(pair[1]);

    const int status = zuvo::bench::RunAll(argc, argv);

    close(g_socket);
    for (pid_t c : children) kill(c, SIGKILL);
    for (pid_t c : children) waitpid(c, nullptr, 0);
    return status;
}
