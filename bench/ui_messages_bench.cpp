// Speed goals of the window system's messages, each against its baseline in
// the same run:
// - SendMessageW to a window of another thread (goal: within 1.5x of the
//   floor), against the floor of any cross-thread call: two POSIX semaphores
//   passing the turn between the threads, the answer in a shared variable
//   (BM_Baseline_TwoSemaphorePingPong). PostThreadMessageW with the answer
//   returned through an event is shown beside them (no goal);
// - dispatching posted messages to a window on one thread (goal: at least
//   2 million messages per second), against a plain queue of records handed
//   to the procedure through a function pointer.
// The cross-thread cases report wall time per call (`Time`), the calling
// thread's CPU time (`CPU`) and the CPU time of the whole process, both
// threads, per call (`process_cpu_ns`). Nothing here allocates per message
// beyond what the queues themselves do.
//
//   bench_ui_messages --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <semaphore.h>
#include <time.h>

#include <deque>
#include <thread>

#include "BenchMain.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/ui/User.h"

namespace {

constexpr UINT kPing = WM_USER + 1;

LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kPing) return static_cast<LRESULT>(w) + 1;
    return DefWindowProcW(h, m, w, l);
}

const char16_t* BenchClass() {
    static const char16_t* name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &CountingProc;
        wc.lpszClassName = u"ZuvoBenchWindow";
        RegisterClassExW(&wc);
        return u"ZuvoBenchWindow";
    }();
    return name;
}

// A thread with a window and a message loop; with `reply`, every thread
// message kPing is answered by setting the event.
class LoopThread {
public:
    explicit LoopThread(HANDLE reply = nullptr) {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, ready, reply] {
            m_hwnd = CreateWindowExW(0, BenchClass(), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            m_id = GetCurrentThreadId();
            SetEvent(ready);
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0) > 0) {
                if (!m.hwnd && m.message == kPing && reply) {
                    SetEvent(reply);
                    continue;
                }
                DispatchMessageW(&m);
            }
            DestroyWindow(m_hwnd);
        });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~LoopThread() {
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }
    DWORD id() const { return m_id; }

private:
    std::thread m_thread;
    HWND m_hwnd = nullptr;
    DWORD m_id = 0;
};

double ProcessCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The CPU time of every thread of the process over the timed loop, per call.
class ProcessCpu {
public:
    explicit ProcessCpu(benchmark::State& state) : m_state(state) {}
    void Start() { m_start = ProcessCpuNs(); }
    void Stop() {
        m_state.counters["process_cpu_ns"] = benchmark::Counter(ProcessCpuNs() - m_start,
                                                                benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& m_state;
    double m_start = 0;
};

void BM_SendMessageAcrossThreads(benchmark::State& state) {
    LoopThread other;
    WPARAM i = 0;
    ProcessCpu cpu(state);
    cpu.Start();
    for (auto _ : state) {
        LRESULT r = SendMessageW(other.hwnd(), kPing, i, 0);
        if (r != static_cast<LRESULT>(i) + 1) state.SkipWithError("wrong answer");
        ++i;
    }
    cpu.Stop();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessageAcrossThreads)->UseRealTime();

// The floor: the caller hands the argument over and wakes the other thread
// through one semaphore, the other thread answers through a second one.
void BM_Baseline_TwoSemaphorePingPong(benchmark::State& state) {
    sem_t request, answer;
    sem_init(&request, 0, 0);
    sem_init(&answer, 0, 0);
    WPARAM argument = 0;
    LRESULT result = 0;
    bool stop = false;
    std::thread other([&] {
        for (;;) {
            while (sem_wait(&request) != 0) {
            }
            if (stop) return;
            result = static_cast<LRESULT>(argument) + 1;
            sem_post(&answer);
        }
    });
    WPARAM i = 0;
    ProcessCpu cpu(state);
    cpu.Start();
    for (auto _ : state) {
        argument = i;
        sem_post(&request);
        while (sem_wait(&answer) != 0) {
        }
        if (result != static_cast<LRESULT>(i) + 1) state.SkipWithError("wrong answer");
        ++i;
    }
    cpu.Stop();
    stop = true;
    sem_post(&request);
    other.join();
    sem_destroy(&request);
    sem_destroy(&answer);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_TwoSemaphorePingPong)->UseRealTime();

void BM_PostThreadMessageAndEventReply(benchmark::State& state) {
    HANDLE reply = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        LoopThread other(reply);
        ProcessCpu cpu(state);
        cpu.Start();
        for (auto _ : state) {
            PostThreadMessageW(other.id(), kPing, 0, 0);
            WaitForSingleObject(reply, INFINITE);
        }
        cpu.Stop();
    }
    CloseHandle(reply);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostThreadMessageAndEventReply)->UseRealTime();

// One iteration posts and dispatches a million messages, in batches that
// fit the queue's limit of posted messages.
constexpr int kMessages = 1000000;
constexpr int kBatch = 5000;

void BM_DispatchPostedMessages(benchmark::State& state) {
    HWND h = CreateWindowExW(0, BenchClass(), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        int dispatched = 0;
        for (int done = 0; done < kMessages; done += kBatch) {
            for (int i = 0; i < kBatch; ++i) PostMessageW(h, kPing, static_cast<WPARAM>(i), 0);
            MSG m;
            for (int i = 0; i < kBatch && GetMessageW(&m, nullptr, 0, 0) > 0; ++i) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
                ++dispatched;
            }
        }
        if (dispatched != kMessages) state.SkipWithError("messages lost");
    }
    DestroyWindow(h);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DispatchPostedMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Baseline_PlainQueueToProcedure(benchmark::State& state) {
    std::deque<MSG> queue;
    WNDPROC proc = &CountingProc;
    benchmark::DoNotOptimize(proc);
    LRESULT sum = 0;
    for (auto _ : state) {
        for (int done = 0; done < kMessages; done += kBatch) {
            for (int i = 0; i < kBatch; ++i)
                queue.push_back(MSG{nullptr, kPing, static_cast<WPARAM>(i), 0, 0, POINT{0, 0}});
            while (!queue.empty()) {
                MSG m = queue.front();
                queue.pop_front();
                sum += proc(m.hwnd, m.message, m.wParam, m.lParam);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_Baseline_PlainQueueToProcedure)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZUVO_BENCH_MAIN();
