// Speed goals of the engine's message and timer paths, each against the
// same work done the plainest way the platform allows, in one run:
// - CCoreMsgRouter::Send of a new message into a registered worker (not
//   started, its queue emptied after each batch) against a std::deque push
//   under a mutex plus an event set (goal: at most 2x the baseline's time);
// - CTimer::SetTimer plus KillTimer, and IZuvoTimer::Set plus Kill on the
//   platform timer manager, against a user-space timer heap under a mutex
//   with its thread on a condition variable (BM_Baseline_TimerHeapSetAndKill;
//   goal: at most 2x each; the CPU time is the whole process's, so the timer
//   thread's share counts); arming and disarming a timerfd, the kernel's own
//   one-shot timer, is shown beside them;
// - CEventsManager::HandleEngineASyncEvent of a new C2A 3 (connected) with
//   eight registered clients against IExtInterface::SetEvent of its client
//   event alone (goal: at most 1.2x);
// - ReportHTTP of a 100-character line with the technician window open
//   against formatting the same line and building its message directly
//   (goal: at most 1.3x).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows of each pair (Time is wall, CPU the process's).
#include <benchmark/benchmark.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AMsg.h"
#include "CClassFactory.h"
#include "CCoreMsg.h"
#include "CCoreMsgRouter.h"
#include "CTimer.h"
#include "CEventsManager.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "CWorkerThread.h"
#include "CZuvoString.h"
#include "IExtInterface.h"
#include "IZuvoTimer.h"
#include "platform/Format.h"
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
BENCHMARK(BM_TimerSetAndKill)->MeasureProcessCPUTime();

class NoCallback : public ITimerCallback {
public:
    void OnTimerExpired(DWORD) override {}
};

// The platform timer manager itself, one id armed and disarmed.
void BM_PlatformTimerSetAndKill(benchmark::State& state) {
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
BENCHMARK(BM_PlatformTimerSetAndKill)->MeasureProcessCPUTime();

// The baseline: a timerfd armed with the same delay and disarmed.
void BM_Baseline_TimerfdSetAndDisarm(benchmark::State& state) {
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("no timerfd");
        return;
    }
    itimerspec armed{}, disarmed{};
    armed.it_value.tv_sec = kTimerMs / 1000;
    for (auto _ : state) {
        timerfd_settime(fd, 0, &armed, nullptr);
        timerfd_settime(fd, 0, &disarmed, nullptr);
    }
    close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_TimerfdSetAndDisarm)->MeasureProcessCPUTime();

// The fair baseline: a user-space timer heap (deadlines ordered in a set)
// under a mutex, its thread waiting on a condition variable until the
// earliest deadline and woken when a new timer comes first, as a timer
// manager that stays out of the kernel does.
class TimerHeap {
public:
    using Clock = std::chrono::steady_clock;
    TimerHeap() : m_thread([this] { Run(); }) {}
    ~TimerHeap() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void Set(int id, Clock::duration delay) {
        std::lock_guard<std::mutex> g(m_lock);
        const auto at = Clock::now() + delay;
        const bool first = m_timers.empty() || at < m_timers.begin()->first;
        m_timers.emplace(at, id);
        m_ids[id] = at;
        if (first) m_wake.notify_one();
    }
    void Kill(int id) {
        std::lock_guard<std::mutex> g(m_lock);
        const auto found = m_ids.find(id);
        if (found == m_ids.end()) return;
        m_timers.erase({found->second, id});
        m_ids.erase(found);
    }

private:
    void Run() {
        std::unique_lock<std::mutex> g(m_lock);
        while (!m_stop) {
            if (m_timers.empty()) m_wake.wait(g);
            else m_wake.wait_until(g, m_timers.begin()->first);
        }
    }
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::set<std::pair<Clock::time_point, int>> m_timers;
    std::unordered_map<int, Clock::time_point> m_ids;
    bool m_stop = false;
    std::thread m_thread;
};

void BM_Baseline_TimerHeapSetAndKill(benchmark::State& state) {
    TimerHeap timers;
    for (auto _ : state) {
        timers.Set(500, std::chrono::milliseconds(kTimerMs));
        timers.Kill(500);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_TimerHeapSetAndKill)->MeasureProcessCPUTime();

// Eight client programs registered on the channel (three internal), as
// many as a busy machine has; unregistered at the end.
class EightClients {
public:
    EightClients() : m_made(CClassFactory::GetInterface(EInterfaceType::ExtInterface)) {
        m_channel = dynamic_cast<IExtInterface*>(m_made.get());
        if (!m_channel) return;
        for (int i = 0; i < 8; ++i) m_ok = m_channel->RegisterExtInterface(Name(i), false, i < 3) && m_ok;
    }
    ~EightClients() {
        if (!m_channel) return;
        for (int i = 0; i < 8; ++i) m_channel->UnRegisterExtInterface(Name(i));
    }
    bool Ok() const { return m_channel && m_ok; }
    IExtInterface* Channel() const { return m_channel; }

private:
    static CZuvoString Name(int i) {
        CZuvoString name(u"bench-client-");
        name += CZuvoString::FromInt(i).c_str();
        return name;
    }
    std::unique_ptr<IBaseInt> m_made;
    IExtInterface* m_channel = nullptr;
    bool m_ok = true;
};

void BM_HandleC2AConnectedEightClients(benchmark::State& state) {
    BenchFolder root;
    EightClients clients;
    if (!clients.Ok()) {
        state.SkipWithError("the clients cannot be registered");
        return;
    }
    CEventsManager& events = CEventsManager::GetInstance();
    for (auto _ : state) events.HandleEngineASyncEvent(new CC2AMsg(C2A_ConToAPInd, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleC2AConnectedEightClients);

// The baseline: the channel's event set alone.
void BM_Baseline_ChannelSetEventEightClients(benchmark::State& state) {
    BenchFolder root;
    EightClients clients;
    if (!clients.Ok()) {
        state.SkipWithError("the clients cannot be registered");
        return;
    }
    for (auto _ : state) clients.Channel()->SetEvent(EXT_EVENT_CONNECTED_TO_AP);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_ChannelSetEventEightClients);

// 100 characters once formatted.
constexpr const char16_t* kLineFormat = u"Send request [%S] to %S:%d, attempt %d of %d, reply %d";
constexpr const char* kUrl = "http://probe.zuvo.example/chk?i=4";
constexpr const char* kHost = "probe.zuvo.example";

void BM_ReportHTTPWindowOpen(benchmark::State& state) {
    BenchFolder root;
    CRuntimeDatabase::GetInstance().SetTechWinOpened(true);
    for (auto _ : state) ReportHTTP(kLineFormat, kUrl, kHost, 80, 1, 3, 200);
    CTechWinDatabase::GetInstance().ClearBaseReportList();
    CRuntimeDatabase::GetInstance().SetTechWinOpened(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportHTTPWindowOpen);

// The baseline: the same line formatted into the same message, built and
// deleted here.
void BM_Baseline_FormatAndBuildReport(benchmark::State& state) {
    for (auto _ : state) {
        WCHAR line[CHTTPReport::buf_size];
        ZuvoFormatW(line, CHTTPReport::buf_size, kLineFormat, kUrl, kHost, 80, 1, 3, 200);
        auto* msg = new CC2AHTTPReportMsg();
        msg->m_report.SetDescription(line);
        benchmark::DoNotOptimize(msg);
        delete msg;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_FormatAndBuildReport);

}  // namespace

ZUVO_BENCH_MAIN();
