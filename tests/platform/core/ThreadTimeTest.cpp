/*
 * Checks threads, clocks, time zones and interlocked counters of the platform layer, often against
 * what the host itself reports. The thread tests hold a thread at an event while they inspect it
 * and let it go afterwards, so what they see does not depend on timing. Several tests change state
 * of the whole process, namely the TZ variable, the uptime bias and the time scale variable, and
 * put it back or clear it before they end. The time scale is tried in a child process started with
 * the variable set.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <thread>

#include "ChildProcess.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/TimeScale.h"

namespace {

// Zero stands for "not run yet", so a test resets it before starting the thread. It is atomic
// because one thread writes it while another polls.
std::atomic<DWORD> g_seenId{0};

void RecordId(void*) { g_seenId = GetCurrentThreadId(); }

// Takes an event as its argument and ends only once that is set, so a test can look at the thread
// while it is certain to be running. The 7 comes back as the exit code.
unsigned WaitThenReturn(void* arg) {
    WaitForSingleObject(static_cast<HANDLE>(arg), INFINITE);
    return 7;
}

TEST(Threads, BeginThreadExHandleIsSignalledAtExitWithTheExitCode) {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    unsigned id = 0;
    HANDLE th = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WaitThenReturn, go, 0, &id));
    ASSERT_NE(th, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(th), id);
    // The thread cannot pass its wait before go is set, so this times out however fast or slow the
    // host is.
    EXPECT_EQ(WaitForSingleObject(th, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(th, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Another handle to the same thread by its id.
    HANDLE byId = OpenThread(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(byId, nullptr);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(byId, 10000), WAIT_OBJECT_0);
    // The first wait did not use anything up: an ended thread stays signalled, so 0 ms is enough
    // on the other handle.
    EXPECT_EQ(WaitForSingleObject(th, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(th, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(byId);
    CloseHandle(th);
    CloseHandle(go);
    // With every handle closed the thread object is gone.
    EXPECT_EQ(OpenThread(SYNCHRONIZE, FALSE, id), nullptr);
}

TEST(Threads, BeginThreadRunsAndClosesItsOwnHandle) {
    g_seenId = 0;
    uintptr_t h = _beginthread(RecordId, 0, nullptr);
    ASSERT_NE(h, static_cast<uintptr_t>(-1));
    // The thread closes its own handle, so h is not there to wait on and the test polls the
    // recorded id instead. The bound of 10000 rounds ends the loop if the thread never runs.
    for (int i = 0; i < 10000 && g_seenId == 0; ++i) Sleep(1);
    EXPECT_NE(g_seenId.load(), 0u);
    EXPECT_NE(g_seenId.load(), GetCurrentThreadId());
    EXPECT_EQ(_beginthread(nullptr, 0, nullptr), static_cast<uintptr_t>(-1));
}

TEST(Threads, NamesTheCallingThread) {
    std::u16string seen;
    HANDLE th = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void* out) -> unsigned {
            // The name has 31 characters, while Linux keeps only 15 bytes of a thread's name.
            // Getting all of it back shows that the full name is held somewhere else as well.
            SetThreadDescription(GetCurrentThread(), u"Sys Log thread with a long name");
            *static_cast<std::u16string*>(out) = ZuvoCurrentThreadName();
            return 0;
        },
        &seen, 0, nullptr));
    // The thread writes into seen, a local of this test, so it has to end before the string is
    // read or goes out of scope.
    WaitForSingleObject(th, INFINITE);
    CloseHandle(th);
    EXPECT_EQ(seen, u"Sys Log thread with a long name");
}

// What the host runs a thread at: its niceness and its class.
struct HostPriority {
    // The policy starts at -1, which is also what sched_getscheduler returns on failure, so it
    // matches no real class.
    int niceness = 0;
    int policy = -1;
};

// On Linux both calls work on a single thread when given its id, and an id of 0 means the calling
// thread.
HostPriority HostPriorityOf(pid_t tid) {
    HostPriority p;
    p.niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    p.policy = sched_getscheduler(tid);
    return p;
}

// Levels below normal, set by the thread itself or through its handle from
// another thread, each on a thread of its own (a lowered thread may not rise
// again without privileges).
TEST(Threads, PrioritiesBelowNormalTakeTheHostsLowWeights) {
    // The lowest and the idle level share niceness 19. Only the scheduling class tells them apart,
    // so both values are compared.
    struct Case {
        int priority;
        int niceness;
        int policy;
    } const cases[] = {
        {THREAD_PRIORITY_BELOW_NORMAL, 10, SCHED_OTHER},
        {THREAD_PRIORITY_LOWEST, 19, SCHED_OTHER},
        {THREAD_PRIORITY_IDLE, 19, SCHED_IDLE},
    };
    // Lives on the stack of the test and is shared with the thread, which must therefore have
    // ended before the loop round does. Only one side writes set: the thread when priority is not
    // 0, the test otherwise.
    struct Run {
        HANDLE go;
        HANDLE past;   // set once the thread has gone past its own call
        int priority;  // set by the thread itself when not 0
        BOOL set = FALSE;
    };
    for (const Case& c : cases) {
        for (bool itself : {true, false}) {
            SCOPED_TRACE(std::to_string(c.priority) + (itself ? " by the thread" : " through its handle"));
            Run run{CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr),
                    itself ? c.priority : 0};
            DWORD id = 0;
            HANDLE th = CreateThread(
                nullptr, 0,
                [](LPVOID arg) -> DWORD {
                    auto* r = static_cast<Run*>(arg);
                    if (r->priority) r->set = SetThreadPriority(GetCurrentThread(), r->priority);
                    SetEvent(r->past);
                    WaitForSingleObject(r->go, INFINITE);
                    return 0;
                },
                &run, 0, &id);
            ASSERT_NE(th, nullptr);
            // Without this wait the priority could be read before the thread has made its own
            // call.
            WaitForSingleObject(run.past, INFINITE);
            if (!itself) run.set = SetThreadPriority(th, c.priority);
            // Read while the thread is still held at go, since the host knows nothing more of a
            // thread that has ended. The thread id doubles as the host's own id for it.
            const HostPriority seen = HostPriorityOf(static_cast<pid_t>(id));
            SetEvent(run.go);
            WaitForSingleObject(th, INFINITE);
            CloseHandle(th);
            CloseHandle(run.go);
            CloseHandle(run.past);
            EXPECT_TRUE(run.set);
            EXPECT_EQ(seen.niceness, c.niceness);
            EXPECT_EQ(seen.policy, c.policy);
        }
    }
    // Neither an unknown level nor a handle that is no thread changes anything.
    const HostPriority before = HostPriorityOf(0);
    // Win32 names levels from -2 to 2 besides -15 and 15, so 3 is none of them.
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 3));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(SetThreadPriority(event, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
    EXPECT_EQ(HostPriorityOf(0).niceness, before.niceness);
    EXPECT_EQ(HostPriorityOf(0).policy, before.policy);
}

TEST(Time, TickCountWrapsAt32Bits) {
    ULONGLONG now = GetTickCount64();
    // Move the machine's uptime to just below 2^32 ms.
    zuvo::timescale::SetUptimeBias((1ull << 32) - now - 50);
    // The bias puts the uptime 50 ms short of the wrap: 2^32 - 50 is 0xFFFFFFCE, which lies above
    // the bound 0xFFFFF000 checked next.
    DWORD before = GetTickCount();
    EXPECT_GT(before, 0xFFFFF000u);
    // Now the uptime is 2^32 + 50 ms plus the little that has passed since now was read. The low
    // 32 bits of that are about 50, hence the small bound.
    zuvo::timescale::SetUptimeBias((1ull << 32) - now + 50);
    EXPECT_LT(GetTickCount(), 1000u);
    zuvo::timescale::SetUptimeBias(0);
}

TEST(Time, SystemAndFileTimesConvertBothWays) {
    // The third field is the day of the week, ahead of the day of the month: 5 is Friday and 13
    // the date.
    SYSTEMTIME st{2009, 2, 5, 13, 23, 31, 30, 250};  // 2009-02-13 23:31:30.250 UTC
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // A file time counts steps of 100 ns since 1601. The first number is the distance to 1970, the
    // second the Unix time in seconds, and the last the 250 ms, which make 2500000 steps.
    EXPECT_EQ(ticks, 116444736000000000ull + 1234567890ull * 10000000ull + 2500000ull);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2009);
    EXPECT_EQ(back.wDayOfWeek, 5);  // a Friday
    EXPECT_EQ(back.wMilliseconds, 250);
    // Month 13 does not exist, so the conversion must fail and not roll over into the next year.
    SYSTEMTIME bad{2009, 13, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
}

TEST(Time, TimeZoneBiasFollowsTheHostZone) {
    // The bias is UTC minus local time in minutes, so zones east of Greenwich are negative:
    // Kolkata at +5:30 gives -(5 * 60 + 30) = -330.
    struct {
        const char* tz;
        LONG bias;
    } cases[] = {{"Asia/Kolkata", -330}, {"America/Sao_Paulo", 180}, {"UTC", 0}, {"Asia/Tokyo", -540}};
    const char* saved = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer. Afterwards saved only
    // tells whether the variable existed, as an empty TZ and a missing one mean different zones.
    std::string keep = saved ? saved : "";
    for (const auto& c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        TIME_ZONE_INFORMATION tz;
        EXPECT_NE(GetTimeZoneInformation(&tz), TIME_ZONE_ID_INVALID) << c.tz;
        EXPECT_EQ(tz.Bias, c.bias) << c.tz;
    }
    if (saved) setenv("TZ", keep.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// Sets TZ for one scope and puts the caller's zone back afterwards.
class ScopedZone {
public:
    // The old value is copied before setenv can overwrite it, and tzset makes the C library take
    // up the new zone.
    explicit ScopedZone(const char* zone) {
        const char* saved = std::getenv("TZ");
        m_had = saved != nullptr;
        if (saved) m_saved = saved;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Removes the variable if there was none before, then calls tzset again so that the restored
    // zone takes effect.
    ~ScopedZone() {
        if (m_had) setenv("TZ", m_saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_saved;
};

// Standard time is the zone's smaller offset of the year and daylight time
// the larger, also where the zone data calls winter time "daylight" (Dublin);
// the flag follows the offset in force.
TEST(Time, TimeZoneOffsetsInWinterAndSummer) {
    // Fixed instants on both sides of the year keep the expected offsets independent of the day
    // the test runs.
    constexpr int64_t kJanuary = 1768478400;  // 2026-01-15 12:00 UTC
    constexpr int64_t kJuly = 1784116800;     // 2026-07-15 12:00 UTC
    // The southern zones have their larger offset in January, and Lord Howe moves by only 30
    // minutes, so neither the month nor a step of one hour can be assumed.
    struct {
        const char* tz;
        LONG standard, daylight;  // minutes east of UTC
        LONG january, july;       // the offset in force
    } cases[] = {
        {"UTC", 0, 0, 0, 0},
        {"Europe/Dublin", 0, 60, 0, 60},
        {"Europe/London", 0, 60, 0, 60},
        {"Europe/Berlin", 60, 120, 60, 120},
        {"America/Sao_Paulo", -180, -180, -180, -180},
        {"Australia/Lord_Howe", 630, 660, 660, 630},
        {"Asia/Kolkata", 330, 330, 330, 330},
        {"Pacific/Chatham", 765, 825, 825, 765},
    };
    for (const auto& c : cases) {
        ScopedZone zone(c.tz);
        for (auto [at, current] : {std::pair{kJanuary, c.january}, std::pair{kJuly, c.july}}) {
            const std::string where = std::string(c.tz) + (at == kJanuary ? " in January" : " in July");
            const bool hasDaylight = c.standard != c.daylight;
            // Tells daylight time by the offset alone: Lord Howe in January has 660 against a
            // standard of 630 and counts as daylight, while in July 630 equals the standard.
            const bool inDaylight = current != c.standard;

            TIME_ZONE_INFORMATION tz;
            DWORD id = zuvo::timeconv::TimeZoneInformationAt(at, &tz);
            EXPECT_EQ(id, !hasDaylight ? TIME_ZONE_ID_UNKNOWN
                          : inDaylight ? TIME_ZONE_ID_DAYLIGHT
                                       : TIME_ZONE_ID_STANDARD)
                << where;
            // The table counts minutes east and Bias counts west, hence the sign. Berlin gives
            // Bias -60 and DaylightBias 60 - 120 = -60, and in July -(-60 - 60) = 120.
            EXPECT_EQ(tz.Bias, -c.standard) << where;
            EXPECT_EQ(tz.StandardBias, 0) << where;
            EXPECT_EQ(tz.DaylightBias, c.standard - c.daylight) << where;
            // Local time = UTC - (Bias + the bias in force).
            EXPECT_EQ(-(tz.Bias + (inDaylight ? tz.DaylightBias : tz.StandardBias)), current) << where;

            __timeb64 tb{};
            zuvo::timeconv::TimebAt(at, 250, &tb);
            EXPECT_EQ(tb.time, at) << where;
            EXPECT_EQ(tb.millitm, 250) << where;
            // This field stays at the standard offset in summer too; only dstflag changes with the
            // season.
            EXPECT_EQ(tb.timezone, -c.standard) << where;
            EXPECT_EQ(tb.dstflag, inDaylight ? 1 : 0) << where;
        }
        // Now: the public functions agree with the same rules.
        TIME_ZONE_INFORMATION now;
        // The current date decides whether daylight time is in force, so only values that hold all
        // year are compared here.
        ASSERT_NE(GetTimeZoneInformation(&now), TIME_ZONE_ID_INVALID) << c.tz;
        EXPECT_EQ(now.Bias, -c.standard) << c.tz;
        __timeb64 tb{};
        _ftime64(&tb);
        EXPECT_EQ(tb.timezone, -c.standard) << c.tz;
    }
}

TEST(Time, Time64AgreesWithTheHostClock) {
    __time64_t t = 0;
    __time64_t r = _time64(&t);
    EXPECT_EQ(r, t);
    // The two clocks are read one after the other, and a second may turn in between, so a
    // difference of 1 is allowed.
    EXPECT_LE(std::llabs(t - static_cast<__time64_t>(time(nullptr))), 1);
    __timeb64 tb;
    _ftime64(&tb);
    EXPECT_LT(tb.millitm, 1000);
}

TEST(Interlocked, CountsAtomically) {
    // The volatile alone would not make the additions atomic. If the interlocked call lost any,
    // the sum would fall short of 2 * 10000.
    volatile LONG counter = 0;
    std::atomic<bool> go{false};
    auto work = [&] {
        // Holds both threads until go is set, so that their loops are likely to overlap.
        while (!go) {
        }
        for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
    };
    std::thread a(work), b(work);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
    // The decrement returns the new value, while the two exchanges after it return the old one:
    // the counter goes 19999, 5, 1 and the calls return 19999, 19999 and 5.
    EXPECT_EQ(InterlockedDecrement(&counter), 19999);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 5, 19999), 19999);
    EXPECT_EQ(InterlockedExchange(&counter, 1), 5);
}

// Runs in the child process. A failed check returns a number of its own, which the parent sees as
// the exit code, and 0 means that all passed.
ZUVO_CHILD_ROLE(scaled_clock) {
    // At scale 20 a product second lasts 50 real milliseconds, and the tick
    // count runs 20 times faster.
    auto start = std::chrono::steady_clock::now();
    DWORD t0 = GetTickCount();
    Sleep(1000);
    auto real = std::chrono::steady_clock::now() - start;
    DWORD elapsed = GetTickCount() - t0;
    // About 50 ms are expected. The limit of 600 leaves room for a busy host but still catches a
    // sleep that was not scaled, which would last 1000.
    if (real > std::chrono::milliseconds(600)) return 2;
    if (elapsed < 950) return 3;
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    start = std::chrono::steady_clock::now();
    // Nothing sets the event, so the wait runs its full time: 2000 ms at scale 20 are 100 real
    // ones, well under the limit of 1000 checked next.
    if (WaitForSingleObject(e, 2000) != WAIT_TIMEOUT) return 4;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1000)) return 5;
    return 0;
}

TEST(TimeScale, SpeedsUpSleepsWaitsAndTicks) {
    // Has to be set before the child is created, which inherits the environment. It is removed
    // right afterwards so that later children do not run scaled.
    setenv("ZUVO_TIME_SCALE", "20", 1);
    zuvo::test::ChildProcess child("scaled_clock");
    unsetenv("ZUVO_TIME_SCALE");
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
