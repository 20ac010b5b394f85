// Speed goals of the window system's messages, each against its baseline in
// the same run:
// - SendMessageW to a window of another thread, against PostThreadMessageW
//   to that thread with the answer returned through an event (goal: within
//   2x of the baseline);
// - dispatching posted messages to a window on one thread (goal: at least
//   2 million messages per second), against a plain queue of records handed
//   to the procedure through a function pointer.
#include <benchmark/benchmark.h>

#include <deque>
#include <thread>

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

void BM_SendMessageAcrossThreads(benchmark::State& state) {
    LoopThread other;
    WPARAM i = 0;
    for (auto _ : state) {
        LRESULT r = SendMessageW(other.hwnd(), kPing, i, 0);
        if (r != static_cast<LRESULT>(i) + 1) state.SkipWithError("wrong answer");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessageAcrossThreads)->UseRealTime();

void BM_Baseline_PostThreadMessageAndEventReply(benchmark::State& state) {
    HANDLE reply = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        LoopThread other(reply);
        for (auto _ : state) {
            PostThreadMessageW(other.id(), kPing, 0, 0);
            WaitForSingleObject(reply, INFINITE);
        }
    }
    CloseHandle(reply);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_PostThreadMessageAndEventReply)->UseRealTime();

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
