// Named objects shared by two processes of one machine root: the test runs
// this binary again as a child with a role.
#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>
#include <string>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/SharedMemory.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

constexpr DWORD kLongWait = 20000;  // a bound for waits that should end at once

// Opens a named event, retrying until its creator has made it.
HANDLE OpenWhenMade(const char16_t* name) {
    for (int i = 0; i < 20000; ++i) {
        if (HANDLE h = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name)) return h;
        Sleep(1);
    }
    return nullptr;
}

ZUVO_CHILD_ROLE(wait_named_event) {
    // Waits on a local event and the named one in one wait, then answers.
    HANDLE local = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE ping = OpenWhenMade(u"XPing");
    HANDLE pong = OpenWhenMade(u"XPong");
    HANDLE go = OpenWhenMade(u"XGo");
    if (!ping || !pong || !go) return 2;
    HANDLE both[2] = {local, ping};
    SetEvent(pong);  // ready
    if (WaitForMultipleObjects(2, both, FALSE, kLongWait) != WAIT_OBJECT_0 + 1) return 3;
    // The parent sets the event twice before this second wait: one signal.
    SetEvent(pong);
    if (WaitForSingleObject(go, kLongWait) != WAIT_OBJECT_0) return 6;
    if (WaitForSingleObject(ping, kLongWait) != WAIT_OBJECT_0) return 4;
    if (WaitForSingleObject(ping, 50) != WAIT_TIMEOUT) return 5;
    return 0;
}

class CrossProcessTest : public zuvo::test::MachineRootTest {};

TEST_F(CrossProcessTest, NamedEventSetInOneProcessWakesAWaitInAnother) {
    HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, u"XPing");
    HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, u"XPong");
    HANDLE go = CreateEventW(nullptr, FALSE, FALSE, u"XGo");
    zuvo::test::ChildProcess child("wait_named_event");
    ASSERT_EQ(WaitForSingleObject(pong, kLongWait), WAIT_OBJECT_0);
    SetEvent(ping);
    ASSERT_EQ(WaitForSingleObject(pong, kLongWait), WAIT_OBJECT_0);
    SetEvent(ping);
    SetEvent(ping);
    SetEvent(go);
    EXPECT_EQ(child.Wait(), 0);
    CloseHandle(ping);
    CloseHandle(pong);
    CloseHandle(go);
}

ZUVO_CHILD_ROLE(hold_mutex_until_killed) {
    HANDLE m = CreateMutexW(nullptr, FALSE, u"XHeld");
    HANDLE ready = OpenWhenMade(u"XReady");
    if (!m || !ready) return 2;
    if (WaitForSingleObject(m, kLongWait) != WAIT_OBJECT_0) return 3;
    SetEvent(ready);
    for (;;) Sleep(INFINITE);
}

// Voluntary context switches of one thread of this process so far.
long SwitchesOf(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

TEST_F(CrossProcessTest, AWaitForAMutexHeldElsewhereSleepsInTheLockItself) {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, u"XReady");
    zuvo::test::ChildProcess child("hold_mutex_until_killed");
    ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
    HANDLE m = CreateMutexW(nullptr, FALSE, u"XHeld");
    // A deadline still ends the wait.
    EXPECT_EQ(WaitForSingleObject(m, 100), WAIT_TIMEOUT);
    std::atomic<pid_t> waiter{0};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread t([&] {
        waiter = static_cast<pid_t>(GetCurrentThreadId());
        result = WaitForSingleObject(m, kLongWait);
        if (result == WAIT_ABANDONED) ReleaseMutex(m);
    });
    while (waiter == 0) Sleep(1);
    Sleep(50);
    // Asleep in the lock, the waiter wakes up a handful of times at most,
    // where a poll would wake it hundreds of times.
    long before = SwitchesOf(waiter);
    Sleep(500);
    long after = SwitchesOf(waiter);
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, 25);
    child.Kill(SIGKILL);
    child.Wait();
    t.join();
    EXPECT_EQ(result.load(), WAIT_ABANDONED);
    CloseHandle(m);
    CloseHandle(ready);
}

TEST_F(CrossProcessTest, MutexOfAKilledHolderIsTakenAsAbandoned) {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, u"XReady");
    zuvo::test::ChildProcess child("hold_mutex_until_killed");
    ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
    HANDLE m = CreateMutexW(nullptr, FALSE, u"XHeld");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
    child.Kill(SIGKILL);
    child.Wait();
    EXPECT_EQ(WaitForSingleObject(m, kLongWait), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    // Released properly, the next owner takes it plainly.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
    CloseHandle(ready);
}

ZUVO_CHILD_ROLE(touch_section) {
    HANDLE s = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"Local\\XBlock");
    if (!s || GetLastError() != ERROR_ALREADY_EXISTS) return 2;  // the parent made it
    auto* p = static_cast<char*>(MapViewOfFile(s, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!p) return 3;
    if (std::strcmp(p, "from parent") != 0) return 4;  // not zeroed by the second opener
    std::strcpy(p + 100, "from child");
    UnmapViewOfFile(p);
    CloseHandle(s);
    return 0;
}

TEST_F(CrossProcessTest, TwoProcessesSeeTheSameSectionBytes) {
    HANDLE s = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"XBlock");
    ASSERT_NE(s, nullptr);
    auto* p = static_cast<char*>(MapViewOfFile(s, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    std::strcpy(p, "from parent");
    zuvo::test::ChildProcess child("touch_section");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_STREQ(p + 100, "from child");
    UnmapViewOfFile(p);
    CloseHandle(s);
}

ZUVO_CHILD_ROLE(open_missing_event) {
    // The creator was killed: its event must be gone for everyone else.
    return OpenEventW(SYNCHRONIZE, FALSE, u"XOrphan") == nullptr && GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 2;
}

ZUVO_CHILD_ROLE(make_event_until_killed) {
    HANDLE e = CreateEventW(nullptr, TRUE, TRUE, u"XOrphan");
    HANDLE ready = OpenWhenMade(u"XReady2");
    if (!e || !ready) return 2;
    SetEvent(ready);
    for (;;) Sleep(INFINITE);
}

TEST_F(CrossProcessTest, NamedEventOfAKilledProcessIsGone) {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, u"XReady2");
    {
        zuvo::test::ChildProcess maker("make_event_until_killed");
        ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
        HANDLE seen = OpenEventW(SYNCHRONIZE, FALSE, u"XOrphan");
        ASSERT_NE(seen, nullptr);
        CloseHandle(seen);
        maker.Kill(SIGKILL);
        maker.Wait();
    }
    zuvo::test::ChildProcess checker("open_missing_event");
    EXPECT_EQ(checker.Wait(), 0);
    HANDLE fresh = CreateEventW(nullptr, FALSE, FALSE, u"XOrphan");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
    CloseHandle(fresh);
    // The killed maker's files were taken over and went with the last handle.
    for (const char* kind : {"event", "eventfifo"})
        EXPECT_NE(access(zuvo::machine::NamedObjectPath(kind, u"XOrphan").c_str(), F_OK), 0) << kind;
    CloseHandle(ready);
}

ZUVO_CHILD_ROLE(leave_events_killed) {
    // Two events of this process alone and one the parent holds too.
    HANDLE a = CreateEventW(nullptr, FALSE, FALSE, u"Global\\XLeft_A");
    HANDLE b = CreateEventW(nullptr, TRUE, TRUE, u"XLeft_B");
    HANDLE shared = OpenWhenMade(u"XShared");
    HANDLE ready = OpenWhenMade(u"XReady3");
    if (!a || !b || !shared || !ready) return 2;
    SetEvent(ready);
    for (;;) Sleep(INFINITE);
}

TEST_F(CrossProcessTest, TheSweepRemovesOnlyTheEventsNoProcessHolds) {
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, u"XReady3");
    HANDLE shared = CreateEventW(nullptr, FALSE, FALSE, u"XShared");
    HANDLE mine = CreateEventW(nullptr, FALSE, FALSE, u"XMine");
    ASSERT_TRUE(ready && shared && mine);
    // A planted link named as an event: neither it nor what it names is touched.
    const std::string target = m_root.Path() + "/target";
    std::ofstream(target) << "kept";
    const std::string link = zuvo::machine::RunObjectPath("event", u"XLink");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    {
        zuvo::test::ChildProcess holder("leave_events_killed");
        ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
        holder.Kill(SIGKILL);
        holder.Wait();
    }
    auto there = [](const char16_t* name) {
        return access(zuvo::machine::NamedObjectPath("event", name).c_str(), F_OK) == 0 &&
               access(zuvo::machine::NamedObjectPath("eventfifo", name).c_str(), F_OK) == 0;
    };
    // The killed holder's own events are left as files; nobody holds them:
    // one of the machine's names, one of the session's.
    ASSERT_TRUE(there(u"Global\\XLeft_A"));
    ASSERT_TRUE(there(u"XLeft_B"));

    EXPECT_EQ(zuvo::kernel::SweepLeftoverEvents(), 2u);
    for (const char16_t* name : {u"Global\\XLeft_A", u"XLeft_B"})
        for (const char* kind : {"event", "eventfifo"})
            EXPECT_NE(access(zuvo::machine::NamedObjectPath(kind, name).c_str(), F_OK), 0) << kind;
    EXPECT_TRUE(there(u"XShared"));
    EXPECT_TRUE(there(u"XMine"));
    EXPECT_EQ(access(link.c_str(), F_OK), 0);
    EXPECT_EQ(access(target.c_str(), F_OK), 0);
    // The held ones still work, and a swept name makes a fresh event.
    EXPECT_TRUE(SetEvent(mine));
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    HANDLE fresh = CreateEventW(nullptr, FALSE, FALSE, u"XLeft_B");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
    // A second sweep finds nothing more.
    EXPECT_EQ(zuvo::kernel::SweepLeftoverEvents(), 0u);
    for (HANDLE h : {ready, shared, mine, fresh}) CloseHandle(h);
}

}  // namespace
