// Speed goals of the engine's message and timer paths, each against the
// same work done the plainest way the platform allows, in one run:
// - CCoreMsgRouter::Send of a new message into a registered worker (not
//   started, its queue emptied after each batch) against a std::deque push
//   under a mutex plus an event set (goal: at most 2x the baseline's time);
// - CTimer::SetTimer plus KillTimer against IZuvoTimer::Set plus Kill on
//   the platform timer manager (goal: at most 1.3x).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows of each pair (Time is wall, CPU the process's).
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <mutex>

#include "BenchFolder.h"
#include "CClassFactory.h"
#include "CCoreMsg.h"
#include "CCoreMsgRouter.h"
#include "CTimer.h"
#include "CWorkerThread.h"
#include "IZuvoTimer.h"
#include "platform/Sync.h"

namespace {

// Messages per batch: posted, then the queue emptied.
constexpr int kBatch = 1000;
// Long enough never to fire while a round runs.
constexpr DWORD kTimerMs = 600000;

class IdleWorker : public CWorkerThread {
public:
    IdleWorker() : CWorkerThread(u"Bench worker") {}
    void OnMessage(CCoreMsg* msg) override { delete msg; }
};

void BM_RouterSendIntoWorker(benchmark::State& state) {
    BenchFolder root;
    CCoreMsgRouter router;
    IdleWorker worker;
    router.Register(&worker);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) router.Send(0, new CCoreMsg(CORE_MSG_SCAN, 0, nullptr));
        worker.DropQueued();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RouterSendIntoWorker);

// The baseline: the same messages into a locked deque, the event set on
// each push, the queue emptied the same way.
void BM_Baseline_DequeUnderMutexAndEvent(benchmark::State& state) {
    std::mutex lock;
    std::deque<CCoreMsg*> queue;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            auto* msg = new CCoreMsg(CORE_MSG_SCAN, 0, nullptr);
            std::lock_guard<std::mutex> hold(lock);
            queue.push_back(msg);
            SetEvent(event);
        }
        std::deque<CCoreMsg*> taken;
        {
            std::lock_guard<std::mutex> hold(lock);
            taken.swap(queue);
            ResetEvent(event);
        }
        for (CCoreMsg* msg : taken) delete msg;
    }
    CloseHandle(event);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Baseline_DequeUnderMutexAndEvent);

void BM_TimerSetAndKill(benchmark::State& state) {
    BenchFolder root;
    CTimer& timers = CTimer::GetInstance();
    for (auto _ : state) {
        int id = timers.SetTimer(0, nullptr, kTimerMs);
        timers.KillTimer(id);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimerSetAndKill);

class NoCallback : public ITimerCallback {
public:
    void OnTimerExpired(DWORD) override {}
};

// The baseline: the platform timer manager itself, one id armed and disarmed.
void BM_Baseline_PlatformTimerSetAndKill(benchmark::State& state) {
    BenchFolder root;
    std::unique_ptr<IBaseInt> made(CClassFactory::GetInterface(EInterfaceType::Timer));
    auto* timers = dynamic_cast<IZuvoTimer*>(made.get());
    if (!timers) {
        state.SkipWithError("no platform timer manager");
        return;
    }
    NoCallback callback;
    for (auto _ : state) {
        timers->Set(500, kTimerMs, &callback);
        timers->Kill(500);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_PlatformTimerSetAndKill);

}  // namespace

BENCHMARK_MAIN();
