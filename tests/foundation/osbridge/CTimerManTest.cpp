#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CClassFactory.h"
#include "IZuvoTimer.h"
#include "platform/Threads.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::unique_ptr<IZuvoTimer> MakeTimer() {
    return std::unique_ptr<IZuvoTimer>(dynamic_cast<IZuvoTimer*>(CClassFactory::GetInterface(EInterfaceType::Timer)));
}

// Records every expiry it receives.
class Recorder : public ITimerCallback {
public:
    struct Expiry {
        DWORD id;
        DWORD thread;
        Clock::time_point at;
    };

    void OnTimerExpired(DWORD timerId) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_expiries.push_back({timerId, GetCurrentThreadId(), Clock::now()});
        m_changed.notify_all();
    }
    // True when at least n expiries arrived within the time.
    bool WaitFor(size_t n, Clock::duration within = 5s) {
        std::unique_lock<std::mutex> g(m_lock);
        return m_changed.wait_for(g, within, [&] { return m_expiries.size() >= n; });
    }
    std::vector<Expiry> Expiries() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_expiries;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Expiry> m_expiries;
};

TEST(CTimerMan, FiresOnceOnAThreadOfItsOwnWithItsId) {
    auto timer = MakeTimer();
    ASSERT_TRUE(timer);
    Recorder rec;
    auto armedAt = Clock::now();
    EXPECT_EQ(timer->Set(7, 100, &rec), 7u);
    ASSERT_TRUE(rec.WaitFor(1));
    auto e = rec.Expiries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].id, 7u);
    EXPECT_NE(e[0].thread, GetCurrentThreadId());
    EXPECT_GE(e[0].at - armedAt, 100ms);
    // Expiry disarmed it.
    EXPECT_FALSE(timer->Kill(7));
}

// A timer may fire late, never early: whatever fraction of a millisecond it
// was set in, its callback comes after its whole delay. Many short timers
// at once make a millisecond's rounding show.
TEST(CTimerMan, NeverFiresBeforeItsDelayHasPassed) {
    auto timer = MakeTimer();
    constexpr DWORD kTimers = 40;
    for (int round = 0; round < 3; ++round) {
        Recorder rec;
        std::vector<Clock::time_point> armedAt(kTimers);
        for (DWORD i = 0; i < kTimers; ++i) {
            armedAt[i] = Clock::now();
            ASSERT_EQ(timer->Set(100 + i, 1 + i % 20, &rec), 100 + i);
            // Spread the settings over the fractions of a millisecond.
            std::this_thread::sleep_for(std::chrono::microseconds(130));
        }
        ASSERT_TRUE(rec.WaitFor(kTimers));
        for (const Recorder::Expiry& e : rec.Expiries()) {
            const DWORD i = e.id - 100;
            EXPECT_GE(e.at - armedAt[i], std::chrono::milliseconds(1 + i % 20)) << "timer " << e.id;
        }
    }
}

TEST(CTimerMan, ZeroDelayFiresPromptly) {
    auto timer = MakeTimer();
    Recorder rec;
    EXPECT_EQ(timer->Set(11, 0, &rec), 11u);
    EXPECT_TRUE(rec.WaitFor(1));
}

TEST(CTimerMan, SettingAgainMovesTheTimerToTheNewDeadlineAndFiresItOnce) {
    auto timer = MakeTimer();
    Recorder first, second;
    ASSERT_EQ(timer->Set(7, 150, &first), 7u);
    Sleep(50);
    auto resetAt = Clock::now();
    ASSERT_EQ(timer->Set(7, 300, &second), 7u);
    ASSERT_TRUE(second.WaitFor(1));
    auto e = second.Expiries();
    // Postponed: not at the first setting's deadline, 100 ms after the re-set.
    EXPECT_GE(e[0].at - resetAt, 300ms);
    EXPECT_EQ(e.size(), 1u);
    EXPECT_TRUE(first.Expiries().empty());
}

TEST(CTimerMan, KillBeforeExpiryDisarmsOnce) {
    auto timer = MakeTimer();
    Recorder killed, witness;
    ASSERT_EQ(timer->Set(7, 100, &killed), 7u);
    EXPECT_TRUE(timer->Kill(7));
    EXPECT_FALSE(timer->Kill(7));
    // A later timer fires after the killed one's deadline has passed.
    ASSERT_EQ(timer->Set(8, 250, &witness), 8u);
    ASSERT_TRUE(witness.WaitFor(1));
    EXPECT_TRUE(killed.Expiries().empty());
}

TEST(CTimerMan, NullCallbackArmsNothingAndDisarmsTheId) {
    auto timer = MakeTimer();
    Recorder earlier, witness;
    ASSERT_EQ(timer->Set(9, 100, &earlier), 9u);
    EXPECT_EQ(timer->Set(9, 100, nullptr), 0u);
    EXPECT_FALSE(timer->Kill(9));
    ASSERT_EQ(timer->Set(10, 250, &witness), 10u);
    ASSERT_TRUE(witness.WaitFor(1));
    EXPECT_TRUE(earlier.Expiries().empty());
}

// A callback that arms its own id again from inside the expiry.
class Rearming : public Recorder {
public:
    explicit Rearming(IZuvoTimer* timer) : m_timer(timer) {}
    // Records last: once the third expiry is seen, this object is not touched again.
    void OnTimerExpired(DWORD timerId) override {
        int n = ++m_fired;
        if (n < 3) m_setResults[n - 1] = m_timer->Set(timerId, 20, this);
        Recorder::OnTimerExpired(timerId);
    }
    DWORD m_setResults[2] = {};  // one slot per expiry that arms again

private:
    IZuvoTimer* m_timer;
    std::atomic<int> m_fired{0};
};

TEST(CTimerMan, ACallbackMayArmItsOwnIdAgain) {
    auto timer = MakeTimer();
    Rearming rec(timer.get());
    ASSERT_EQ(timer->Set(5, 20, &rec), 5u);
    ASSERT_TRUE(rec.WaitFor(3));
    EXPECT_EQ(rec.m_setResults[0], 5u);
    EXPECT_EQ(rec.m_setResults[1], 5u);
    for (const auto& e : rec.Expiries()) EXPECT_EQ(e.id, 5u);
}

TEST(CTimerMan, TwoManagersShareOneTimerPerId) {
    auto a = MakeTimer();
    auto b = MakeTimer();
    Recorder first, second;
    // The first delay is long, so a busy machine cannot let it fire before
    // the second manager replaces it; a first timer left armed would still
    // be killable below.
    ASSERT_EQ(a->Set(3, 10000, &first), 3u);
    ASSERT_EQ(b->Set(3, 150, &second), 3u);
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_TRUE(first.Expiries().empty());
    EXPECT_FALSE(a->Kill(3));
}

TEST(CTimerMan, DestroyingAnyManagerDisarmsEveryTimer) {
    auto keeper = MakeTimer();
    auto other = MakeTimer();
    Recorder armed, witness;
    ASSERT_EQ(keeper->Set(4, 100, &armed), 4u);
    ASSERT_EQ(keeper->Set(6, 100, &armed), 6u);
    other.reset();
    EXPECT_FALSE(keeper->Kill(4));
    EXPECT_FALSE(keeper->Kill(6));
    ASSERT_EQ(keeper->Set(12, 250, &witness), 12u);
    ASSERT_TRUE(witness.WaitFor(1));
    EXPECT_TRUE(armed.Expiries().empty());
}

// A callback that holds its thread until released.
class Blocking : public ITimerCallback {
public:
    void OnTimerExpired(DWORD) override {
        std::unique_lock<std::mutex> g(m_lock);
        m_running = true;
        m_changed.notify_all();
        m_changed.wait(g, [&] { return m_released; });
    }
    bool WaitRunning() {
        std::unique_lock<std::mutex> g(m_lock);
        return m_changed.wait_for(g, 5s, [&] { return m_running; });
    }
    void Release() {
        std::lock_guard<std::mutex> g(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_running = false;
    bool m_released = false;
};

// The threads of this process now.
size_t ThreadCount() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// Armed timers cost no thread each: a hundred long timers armed at once
// leave the process without a thread more, and each fires once when moved
// close.
TEST(CTimerMan, ArmedTimersShareOneThread) {
    auto timer = MakeTimer();
    Recorder warm;
    // The timer thread exists once any timer was armed.
    ASSERT_EQ(timer->Set(40, 0, &warm), 40u);
    ASSERT_TRUE(warm.WaitFor(1));
    const size_t before = ThreadCount();
    Recorder rec;
    for (DWORD id = 200; id < 300; ++id) ASSERT_EQ(timer->Set(id, 600000, &rec), id);
    EXPECT_LE(ThreadCount(), before);
    for (DWORD id = 200; id < 300; ++id) ASSERT_EQ(timer->Set(id, 1 + (299 - id) / 10, &rec), id);
    ASSERT_TRUE(rec.WaitFor(100));
    std::vector<int> fired(100);
    for (const Recorder::Expiry& e : rec.Expiries()) ++fired.at(e.id - 200);
    for (DWORD id = 200; id < 300; ++id) EXPECT_EQ(fired[id - 200], 1) << "timer " << id;
    for (DWORD id = 200; id < 300; ++id) EXPECT_FALSE(timer->Kill(id));
}

TEST(CTimerMan, KillAndSetDoNotWaitForARunningCallback) {
    auto timer = MakeTimer();
    // Never destroyed: the callback's thread may still be leaving it when the
    // process exits.
    static Blocking& blocking = *new Blocking;
    Recorder next;
    ASSERT_EQ(timer->Set(13, 0, &blocking), 13u);
    ASSERT_TRUE(blocking.WaitRunning());
    // The running expiry holds nothing: the id is free again at once.
    EXPECT_FALSE(timer->Kill(13));
    EXPECT_EQ(timer->Set(13, 0, &next), 13u);
    EXPECT_TRUE(next.WaitFor(1));
    blocking.Release();
}

}  // namespace
