// Threads created suspended: they exist (with an id and a handle that is not
// signalled) but run their start routine only once resumed.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

std::atomic<int> g_suspendedRuns{0};

DWORD CountSuspendedRun(LPVOID arg) {
    g_suspendedRuns.fetch_add(1);
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(arg));
}

TEST(SuspendedThread, RunsOnlyOnceResumed) {
    g_suspendedRuns = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, CountSuspendedRun, reinterpret_cast<LPVOID>(uintptr_t{7}),
                                 CREATE_SUSPENDED, &id);
    ASSERT_NE(nullptr, thread);
    EXPECT_NE(0u, id);
    EXPECT_EQ(id, GetThreadId(thread));
    // The body is held back: nothing ran, the thread has not ended.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(thread, 0));
    EXPECT_EQ(0, g_suspendedRuns.load());
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(STILL_ACTIVE, code);

    EXPECT_EQ(1u, ResumeThread(thread));
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(thread, INFINITE));
    EXPECT_EQ(1, g_suspendedRuns.load());
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(7u, code);
    // An ended (or running) thread has nothing left to resume.
    EXPECT_EQ(0u, ResumeThread(thread));
    CloseHandle(thread);
}

TEST(SuspendedThread, WithoutTheFlagRunsAtOnce) {
    g_suspendedRuns = 0;
    HANDLE thread = CreateThread(nullptr, 0, CountSuspendedRun, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(thread, INFINITE));
    EXPECT_EQ(1, g_suspendedRuns.load());
    EXPECT_EQ(0u, ResumeThread(thread));
    CloseHandle(thread);
}

TEST(SuspendedThread, ResumingWhatIsNoThreadFails) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);
    const HANDLE notThreads[] = {event, nullptr};
    for (HANDLE h : notThreads) {
        SetLastError(0);
        EXPECT_EQ(static_cast<DWORD>(-1), ResumeThread(h));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
    CloseHandle(event);
}

}  // namespace
