// The desktop's command queue: BM_GUIToCoreQueueCommand queues 1,000 flag
// commands (CGUIToCore::SetIsToolbarInstalled) on the caller's thread while
// the queue's worker executes them against a target that does nothing, and
// waits until all have run. BM_Baseline_DequePushMutexAndEvent does the same
// work the plainest way: each command a heap message with a heap argument,
// pushed on a std::deque under a mutex with an event set, a consumer thread
// taking the whole deque on the event and freeing each message.
// Goal: at most 1.5 times the baseline. Time is wall, CPU the process's
// (both threads count).
//
//   bench_guitocore --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "BenchDeadline.h"
#include "BenchMain.h"
#include "CGUIToCore.h"
#include "platform/Sync.h"

namespace {

constexpr int kCommands = 1000;

// Counts the commands it is given and does nothing else.
class CountingTarget final : public IGUIToCoreTarget {
public:
    std::atomic<long> calls{0};
    bool ActivateManualMode() override { return Count(); }
    bool Connect() override { return Count(); }
    bool Disconnect() override { return Count(); }
    bool IgnoreOtherWifiManager(bool) override { return Count(); }
    bool ConnectByBSSID(const std::string&, const std::u16string&) override { return Count(); }
    bool EnableLogs() override { return Count(); }
    bool DisableLogs() override { return Count(); }
    bool SetIdleMode() override { return Count(); }
    bool Login(const std::string&, const std::string&) override { return Count(); }
    bool Logout() override { return Count(); }
    bool CancelLogin() override { return Count(); }
    bool RestartEngine() override { return Count(); }
    bool RetrievePassword(const std::string&) override { return Count(); }
    bool SetCaptureHtmlEvent() override { return Count(); }
    bool RestartDriver(bool) override { return Count(); }
    bool SetAutoLoginCredDlgOpen(const std::string&, bool) override { return Count(); }
    bool SetAutoLoginCredDlgState(const std::string&, bool) override { return Count(); }
    bool RemoveAutoLoginCred(const std::string&, const std::u16string&) override { return Count(); }
    bool SetAutoLoginCred(const std::string&, const std::u16string&, const std::string&, const std::string&,
                          bool) override {
        return Count();
    }
    bool SetIsToolbarInstalled(bool) override { return Count(); }
    bool SetTechWinState(bool) override { return Count(); }
    bool SetPreferences(const SGUIToCorePreferences&) override { return Count(); }
    bool SetConfirmationData(const std::string&, int32_t, bool) override { return Count(); }
    bool SetForceTopology() override { return Count(); }
    bool SetOpenBrowser(const std::string&, bool) override { return Count(); }
    bool RemoveProfiles(const std::vector<std::string>&, int32_t&) override { return Count(); }
    bool CreateProfile(const std::string&, const std::u16string&, int32_t, int32_t, int32_t, int32_t&) override {
        return Count();
    }
    bool GetProfiles(std::vector<std::string>&) override { return Count(); }
    bool GetAutoLoginCred(const std::string&, const std::u16string&, std::string&, std::string&, bool&) override {
        return Count();
    }
    bool IsAutoLoginCredSet(const std::string&, bool&) override { return Count(); }

private:
    bool Count() {
        calls.fetch_add(1, std::memory_order_release);
        return true;
    }
};

// Waits (yielding) until `done` reaches `target`; a stuck consumer fails
// the run instead of hanging it.
bool WaitForCount(const std::atomic<long>& done, long target, benchmark::State& state) {
    return zuvo::bench::PollUntil(
        state, [&] { return done.load(std::memory_order_acquire) >= target; }, std::chrono::seconds(60),
        "the consumer did not run every command", std::chrono::microseconds(0));
}

void BM_GUIToCoreQueueCommand(benchmark::State& state) {
    CountingTarget target;
    long expected = 0;
    {
        CGUIToCore queue(target);
        for (auto _ : state) {
            for (int i = 0; i < kCommands; ++i) queue.SetIsToolbarInstalled((i & 1) != 0);
            expected += kCommands;
            if (!WaitForCount(target.calls, expected, state)) break;
        }
        queue.Terminate();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_GUIToCoreQueueCommand)->MeasureProcessCPUTime()->UseRealTime();

struct SPlainCommand {
    int id;
    std::unique_ptr<bool> flag;
};

void BM_Baseline_DequePushMutexAndEvent(benchmark::State& state) {
    std::mutex lock;
    std::deque<SPlainCommand*> queue;
    bool stop = false;
    std::atomic<long> done{0};
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread consumer([&] {
        for (;;) {
            WaitForSingleObject(event, INFINITE);
            std::deque<SPlainCommand*> taken;
            bool leave = false;
            {
                std::lock_guard<std::mutex> hold(lock);
                taken.swap(queue);
                leave = stop;
            }
            for (SPlainCommand* c : taken) {
                done.fetch_add(1, std::memory_order_release);
                delete c;
            }
            if (leave) return;
        }
    });
    long expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCommands; ++i) {
            auto* c = new SPlainCommand{19, std::make_unique<bool>((i & 1) != 0)};
            std::lock_guard<std::mutex> hold(lock);
            queue.push_back(c);
            SetEvent(event);
        }
        expected += kCommands;
        if (!WaitForCount(done, expected, state)) break;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
        SetEvent(event);
    }
    consumer.join();
    CloseHandle(event);
    state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_Baseline_DequePushMutexAndEvent)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zuvo::bench::RunAll(argc, argv); }
