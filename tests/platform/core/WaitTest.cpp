#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/KernelObject.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

struct Events {
    std::vector<HANDLE> h;
    Events(int n, bool manual) {
        for (int i = 0; i < n; ++i) h.push_back(CreateEventW(nullptr, manual, FALSE, nullptr));
    }
    ~Events() {
        for (HANDLE e : h) CloseHandle(e);
    }
};

TEST(Wait, AnyReturnsLowestSignalledAndConsumesOnlyIt) {
    Events ev(3, false);
    SetEvent(ev.h[2]);
    SetEvent(ev.h[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, ev.h.data(), FALSE, 0), WAIT_OBJECT_0 + 1);
    // The third event kept its signal; the second was consumed.
    EXPECT_EQ(WaitForMultipleObjects(3, ev.h.data(), FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, ev.h.data(), FALSE, 0), WAIT_TIMEOUT);
}

// As a command queue's worker waits for its message event and its exit
// event while another thread queues a last message and then asks it to end:
// the waiter looks at the objects one after the other, and whenever the two
// sets fall while it looks, the lower one, set first, still wins.
TEST(Wait, OfTwoEventsSetOneAfterTheOtherWhileTheWaiterLooksTheLowerWins) {
    Events ev(2, false);
    constexpr int kRounds = 20000;
    std::atomic<int> ready{-1};
    std::thread setter([&] {
        for (int round = 0; round < kRounds; ++round) {
            while (ready.load() < round) std::this_thread::yield();
            SetEvent(ev.h[0]);
            SetEvent(ev.h[1]);
        }
    });
    int higherFirst = 0;
    for (int round = 0; round < kRounds; ++round) {
        ready.store(round);
        const DWORD first = WaitForMultipleObjects(2, ev.h.data(), FALSE, INFINITE);
        const DWORD second = WaitForMultipleObjects(2, ev.h.data(), FALSE, INFINITE);
        ASSERT_EQ(first + second, 2 * WAIT_OBJECT_0 + 1) << round;
        if (first == WAIT_OBJECT_0 + 1) ++higherFirst;
    }
    setter.join();
    EXPECT_EQ(higherFirst, 0);
}

// An object whose descriptor is a pipe of its own, signalled while the pipe
// holds a byte, that counts how often a wait tries to take its signal (each
// try is a system call, as a named event's read of its FIFO is).
class TryCountingObject : public zuvo::kernel::Object {
public:
    TryCountingObject() {
        if (pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC) != 0) m_pipe[0] = m_pipe[1] = -1;
    }
    ~TryCountingObject() override {
        close(m_pipe[0]);
        close(m_pipe[1]);
    }
    int WaitFd() const override { return m_pipe[0]; }
    DWORD TryAcquire() override {
        ++tries;
        char c;
        return read(m_pipe[0], &c, 1) == 1 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    void Undo() override { Set(); }
    bool IsSignalled() override {
        pollfd p{m_pipe[0], POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    void Set() {
        const char c = 1;
        (void)!write(m_pipe[1], &c, 1);
    }
    std::atomic<int> tries{0};

private:
    int m_pipe[2];
};

// A waiter on many objects (an SDK session waits on its seven callback
// events and its end) is woken by one of them: it tries only the objects
// whose descriptor is readable, not every one before the signalled one.
TEST(Wait, AnyTriesOnlyTheObjectsWhoseDescriptorIsReadable) {
    struct Case {
        const char* what;
        std::vector<int> setBefore;  // set before the wait
        int setDuring;               // set by another thread during an endless wait, or -1
        DWORD ms;
        DWORD expected;
    };
    const Case cases[] = {
        {"the last of eight set", {7}, -1, 0, WAIT_OBJECT_0 + 7},
        {"none set", {}, -1, 0, WAIT_TIMEOUT},
        {"the third and the last set: the lower wins", {2, 7}, -1, 0, WAIT_OBJECT_0 + 2},
        {"the seventh set while the waiter waits", {}, 6, INFINITE, WAIT_OBJECT_0 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<TryCountingObject>> objects;
        std::vector<HANDLE> handles;
        for (int i = 0; i < 8; ++i) {
            objects.push_back(std::make_shared<TryCountingObject>());
            handles.push_back(zuvo::kernel::Insert(objects.back()));
        }
        for (int i : c.setBefore) objects[static_cast<size_t>(i)]->Set();
        std::thread setter;
        if (c.setDuring >= 0) setter = std::thread([&] { objects[static_cast<size_t>(c.setDuring)]->Set(); });
        EXPECT_EQ(WaitForMultipleObjects(8, handles.data(), FALSE, c.ms), c.expected);
        if (setter.joinable()) setter.join();
        for (int i = 0; i < 8; ++i) {
            const bool set = c.setDuring == i || std::count(c.setBefore.begin(), c.setBefore.end(), i) > 0;
            if (!set) {
                EXPECT_EQ(objects[static_cast<size_t>(i)]->tries.load(), 0) << "object " << i;
            }
        }
        // Only the winner's signal was taken.
        for (int i : c.setBefore)
            EXPECT_EQ(objects[static_cast<size_t>(i)]->IsSignalled(),
                      c.expected != WAIT_OBJECT_0 + static_cast<DWORD>(i))
                << "object " << i;
        for (HANDLE h : handles) CloseHandle(h);
    }
}

TEST(Wait, RepeatedSetsOfAnAutoResetEventMergeIntoOne) {
    Events ev(1, false);
    SetEvent(ev.h[0]);
    SetEvent(ev.h[0]);
    EXPECT_EQ(WaitForSingleObject(ev.h[0], 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev.h[0], 0), WAIT_TIMEOUT);
}

TEST(Wait, ManualResetReleasesEveryWaiterAndStaysSet) {
    Events ev(1, true);
    std::atomic<int> woke{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(ev.h[0], 10000) == WAIT_OBJECT_0) ++woke;
        });
    SetEvent(ev.h[0]);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woke, 4);
    EXPECT_EQ(WaitForSingleObject(ev.h[0], 0), WAIT_OBJECT_0);
    ResetEvent(ev.h[0]);
    EXPECT_EQ(WaitForSingleObject(ev.h[0], 0), WAIT_TIMEOUT);
}

TEST(Wait, ManualResetStateFollowsTheLastSetOrReset) {
    // Sequences of sets (S) and resets (R), initial state clear.
    struct Case {
        const char* ops;
        bool set;
    } cases[] = {{"", false},  {"SS", true},    {"SSR", false}, {"RR", false},
                 {"RS", true}, {"SRSRS", true}, {"SSRRS", true}};
    for (const Case& c : cases) {
        Events ev(1, true);
        for (const char* op = c.ops; *op; ++op) (*op == 'S' ? SetEvent : ResetEvent)(ev.h[0]);
        EXPECT_EQ(WaitForSingleObject(ev.h[0], 0), c.set ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << c.ops;
    }
    // Sets and resets racing from two threads leave the state of the last one.
    Events ev(1, true);
    std::thread setter([&] {
        for (int i = 0; i < 20000; ++i) SetEvent(ev.h[0]);
    });
    for (int i = 0; i < 20000; ++i) ResetEvent(ev.h[0]);
    setter.join();
    ResetEvent(ev.h[0]);
    EXPECT_EQ(WaitForSingleObject(ev.h[0], 0), WAIT_TIMEOUT);
    SetEvent(ev.h[0]);
    EXPECT_EQ(WaitForSingleObject(ev.h[0], 0), WAIT_OBJECT_0);
}

TEST(Wait, BadCountsAndHandlesFailAtOnce) {
    Events ev(65, false);
    EXPECT_EQ(WaitForMultipleObjects(0, ev.h.data(), FALSE, INFINITE), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(65, ev.h.data(), FALSE, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HANDLE bogus[2] = {ev.h[0], reinterpret_cast<HANDLE>(0x7ffc)};
    EXPECT_EQ(WaitForMultipleObjects(2, bogus, FALSE, INFINITE), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(64, ev.h.data(), FALSE, 0), WAIT_TIMEOUT);
}

TEST(Wait, AllNeedsEverySignalAndTakesNoneOnTimeout) {
    Events ev(2, false);
    SetEvent(ev.h[0]);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForMultipleObjects(2, ev.h.data(), TRUE, 100), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
    // The first event's signal was given back when the wait failed.
    SetEvent(ev.h[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, ev.h.data(), TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev.h[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(ev.h[1], 0), WAIT_TIMEOUT);
}

TEST(Wait, WakesWhenAnotherThreadSets) {
    Events ev(2, false);
    std::thread setter([&] {
        Sleep(20);
        SetEvent(ev.h[1]);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, ev.h.data(), FALSE, 10000), WAIT_OBJECT_0 + 1);
    setter.join();
}

TEST(Wait, ClosedHandleIsInvalid) {
    HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(e));
    EXPECT_FALSE(SetEvent(e));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(e));
}

class MutexTest : public zuvo::test::MachineRootTest {};

TEST_F(MutexTest, RecursiveForOwnerAndExclusiveForOthers) {
    HANDLE m = CreateMutexW(nullptr, FALSE, u"ZuvoTestMutex");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE again = CreateMutexW(nullptr, FALSE, u"Local\\ZuvoTestMutex");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);  // same object, same owner
    std::thread other([&] { EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT); });
    other.join();
    EXPECT_TRUE(ReleaseMutex(m));
    std::thread stillBlocked([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT); });
    stillBlocked.join();
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    std::thread free([&] {
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        ReleaseMutex(m);
    });
    free.join();
    CloseHandle(again);
    CloseHandle(m);
}

TEST_F(MutexTest, MixesWithEventsInOneWait) {
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[2] = {e, m};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(e);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    ReleaseMutex(m);
    ReleaseMutex(m);
    CloseHandle(e);
    CloseHandle(m);
}

TEST(CriticalSection, IsRecursive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
    other.join();
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread after([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&cs));
        LeaveCriticalSection(&cs);
    });
    after.join();
    DeleteCriticalSection(&cs);
}

}  // namespace
