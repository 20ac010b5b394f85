// One C2A notification from the relay's post to the main window's handler
// slot: a type-13 notification handed to the relay on this (the engine
// notifications') thread, posted by the events handler to a window whose
// thread runs its message loop, handed by the window procedure to
// CC2AMsgLogic::HandleC2AMsg, dispatched to OnConnStateChanged and deleted
// (BM_C2AFromRelayToSlot). The model's update and the engine's queries are
// left out. Baseline: the same two threads, a bare object posted with
// PostMessageW to a window of the same thread, taken by GetMessageW,
// dispatched to its procedure and deleted (BM_Baseline_PostBarePointer).
// Both wait for the window thread's answer the same way. Goal: at most 1.5
// times the baseline in wall time.
//
//   bench_c2a --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "C2AMsgManagerTestAccess.h"
#include "C2ASlotRecorder.h"
#include "CC2ADrvResConStateMsg.h"
#include "CC2AMsgLogic.h"
#include "CC2AMsgManager.h"
#include "IEventsHandler.h"
#include "platform/Messages.h"
#include "platform/Threads.h"

namespace {

constexpr UINT kBareMessage = WM_USER + 20;

// What the window thread has handled; the bench thread waits on it.
std::atomic<uint64_t> g_handled{0};

void Handled() {
    g_handled.fetch_add(1, std::memory_order_release);
    g_handled.notify_one();
}

void WaitHandled(uint64_t count) {
    for (uint64_t seen = g_handled.load(std::memory_order_acquire); seen < count;
         seen = g_handled.load(std::memory_order_acquire))
        g_handled.wait(seen);
}

// The main window's handler: only the slot of type 13 answers.
class BenchHandler : public zuvo::test::C2ASlots {
protected:
    void Slot(const zuvo::test::SC2ASlotCall& call) override {
        if (call.slot == zuvo::test::EC2ASlot::OnConnStateChanged) Handled();
    }
};

struct BareObject {
    uint64_t value = 0;
};

LRESULT BenchWindowProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == IEventsHandler::kEngineEventMessage) {
        CC2AMsgLogic::GetInstance().HandleC2AMsg(reinterpret_cast<CC2AMsg*>(wParam));
    } else if (message == kBareMessage) {
        delete reinterpret_cast<BareObject*>(wParam);
        Handled();
    }
    return 0;
}

// The window's thread with its message loop, bound to the relay once.
class BenchWindowThread {
public:
    BenchWindowThread() {
        std::atomic<HWND> made{nullptr};
        m_thread = std::thread([&] {
            HWND window = zuvo::msg::CreateWindowHandle(BenchWindowProc);
            m_threadId = GetCurrentThreadId();
            made.store(window);
            made.notify_one();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            zuvo::msg::DestroyWindowHandle(window);
        });
        for (HWND seen = made.load(); !seen; seen = made.load()) made.wait(seen);
        m_window = made.load();
        CC2AMsgLogic::GetInstance().SetEventsHandler(&m_handler);
        CC2AMsgManager::GetInstance().SetHandle(m_window);
    }
    ~BenchWindowThread() {
        CC2AMsgLogic::GetInstance().SetEventsHandler(nullptr);
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND Window() const { return m_window; }

private:
    BenchHandler m_handler;
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
    std::thread m_thread;
};

BenchWindowThread& Window() {
    static BenchFolder root;
    static BenchWindowThread thread;
    return thread;
}

void BM_C2AFromRelayToSlot(benchmark::State& state) {
    Window();
    uint64_t expected = g_handled.load();
    for (auto _ : state) {
        CC2AMsgManagerTestAccess::SetEvent(new CC2ADrvResConStateMsg());
        WaitHandled(++expected);
    }
}
BENCHMARK(BM_C2AFromRelayToSlot)->UseRealTime();

void BM_Baseline_PostBarePointer(benchmark::State& state) {
    const HWND window = Window().Window();
    uint64_t expected = g_handled.load();
    for (auto _ : state) {
        PostMessageW(window, kBareMessage, reinterpret_cast<WPARAM>(new BareObject()), 0);
        WaitHandled(++expected);
    }
}
BENCHMARK(BM_Baseline_PostBarePointer)->UseRealTime();

}  // namespace

ZUVO_BENCH_MAIN();
