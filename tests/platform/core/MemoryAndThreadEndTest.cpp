// The address space and memory calls of the crash report, the refusal to
// kill a thread, a thread's end, and overlapped results.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "platform/Crash.h"
#include "platform/Memory.h"
#include "platform/Overlapped.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

// Writable and not const, so that it lies in a data region that reads as PAGE_READWRITE.
int g_memoryTestData = 42;

// Queries one known address of each kind. VirtualQuery returns the number of bytes it filled in,
// so success is the size of the structure and failure is 0.
TEST(MemoryQuery, RegionsOfCodeDataStackAndGapsHaveTheirKinds) {
    MEMORY_BASIC_INFORMATION code{}, data{}, stack{}, gap{};
    int onStack = 0;
    ASSERT_EQ(VirtualQuery(reinterpret_cast<LPCVOID>(&VirtualQuery), &code, sizeof code), sizeof code);
    ASSERT_EQ(VirtualQuery(&g_memoryTestData, &data, sizeof data), sizeof data);
    ASSERT_EQ(VirtualQuery(&onStack, &stack, sizeof stack), sizeof stack);
    // The library's code lies in an image whose allocation base is where it begins.
    EXPECT_EQ(code.State, MEM_COMMIT);
    EXPECT_EQ(code.Type, MEM_IMAGE);
    EXPECT_TRUE(code.Protect & (PAGE_EXECUTE_READ | PAGE_EXECUTE));
    EXPECT_LE(reinterpret_cast<uintptr_t>(code.AllocationBase), reinterpret_cast<uintptr_t>(&VirtualQuery));
    EXPECT_EQ(data.State, MEM_COMMIT);
    EXPECT_EQ(data.Protect, PAGE_READWRITE);
    EXPECT_EQ(stack.Type, MEM_PRIVATE);
    // The region must contain the variable: its base is at or below the address and its end, which
    // is exclusive, lies above it.
    uintptr_t at = reinterpret_cast<uintptr_t>(&onStack);
    EXPECT_LE(reinterpret_cast<uintptr_t>(stack.BaseAddress), at);
    EXPECT_GT(reinterpret_cast<uintptr_t>(stack.BaseAddress) + stack.RegionSize, at);

    // A mapping removed again leaves a free gap.
    long page = sysconf(_SC_PAGESIZE);
    // Three pages are mapped and the middle one is removed, so the gap has known neighbours on
    // both sides and must be exactly one page long. The query uses an address 10 bytes into the
    // gap to show that the base is reported, not the address asked for.
    void* block = mmap(nullptr, 3 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    char* middle = static_cast<char*>(block) + page;
    ASSERT_EQ(munmap(middle, page), 0);
    ASSERT_EQ(VirtualQuery(middle + 10, &gap, sizeof gap), sizeof gap);
    EXPECT_EQ(gap.State, MEM_FREE);
    EXPECT_EQ(gap.BaseAddress, middle);
    EXPECT_EQ(gap.RegionSize, static_cast<SIZE_T>(page));
    // The outer pages go one by one, because the middle address range is no longer ours and may
    // have been mapped again by then.
    munmap(block, page);
    munmap(middle + page, page);

    // One byte too few for the structure is refused.
    EXPECT_EQ(VirtualQuery(&onStack, &gap, sizeof gap - 1), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(MemoryQuery, MachineTotalsAreConsistent) {
    MEMORYSTATUS m{};
    m.dwLength = sizeof m;
    GlobalMemoryStatus(&m);
    EXPECT_GT(m.dwTotalPhys, 0u);
    EXPECT_LE(m.dwAvailPhys, m.dwTotalPhys);
    EXPECT_LE(m.dwMemoryLoad, 100u);
    EXPECT_GE(m.dwTotalPageFile, m.dwTotalPhys);
    // Strictly less, since the running process already takes up some of its address space.
    EXPECT_LT(m.dwAvailVirtual, m.dwTotalVirtual);

    SYSTEM_INFO s{};
    GetSystemInfo(&s);
    EXPECT_EQ(s.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_GE(s.dwNumberOfProcessors, 1u);
    EXPECT_EQ(s.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_LT(s.lpMinimumApplicationAddress, s.lpMaximumApplicationAddress);
}

TEST(MemoryQuery, LocalFreeReleasesAndAnswersNull) {
    // A null answer means success, and freeing null succeeds as well.
    EXPECT_EQ(LocalFree(std::malloc(16)), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(ThreadEnd, AThreadOfThisProcessIsNeverKilled) {
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The body returns the result of its wait, so the exit code read below is WAIT_OBJECT_0 when
    // the stop event ended it.
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID event) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); },
        stop, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    SetLastError(0);
    EXPECT_FALSE(TerminateThread(thread, 5));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // The calling thread's own handle is refused as well; were it honoured, the test run would end
    // here.
    EXPECT_FALSE(TerminateThread(GetCurrentThread(), 5));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // The sound way: its stop event.
    SetEvent(stop);
    EXPECT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    // Starts at 1 because the expected code is 0, so an untouched value would fail.
    DWORD code = 1;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(stop);
    // A handle that names nothing gets its own error, not the general refusal.
    EXPECT_FALSE(TerminateThread(reinterpret_cast<HANDLE>(0x7ff0), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A thread's clean-up after its body returned: it says that it runs, then
// holds on until the test lets it finish.
struct ThreadEndGate {
    // Both events are manual-reset and stay set, so it does not matter which side arrives first.
    HANDLE running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> finished{false};
    ~ThreadEndGate() {
        CloseHandle(running);
        CloseHandle(release);
    }
    // Announces itself first, then blocks, and sets finished last, so finished stays false while
    // the test looks at the thread. The wait is bounded so that a failed test cannot hang the
    // thread for good.
    void Hold() {
        SetEvent(running);
        WaitForSingleObject(release, 60000);
        finished = true;
    }
};

// As a thread_local object of the thread's.
struct ThreadEndLocal {
    ThreadEndGate* gate = nullptr;
    // The pointer is null in threads that did not run HoldInThreadLocal, and for them this does
    // nothing.
    ~ThreadEndLocal() {
        if (gate) gate->Hold();
    }
};
thread_local ThreadEndLocal t_threadEndLocal;

// Touching the object gives this thread its own copy, whose destructor runs after the 7 has been
// returned.
DWORD HoldInThreadLocal(LPVOID gate) {
    t_threadEndLocal.gate = static_cast<ThreadEndGate*>(gate);
    return 7;
}

// As a library's per-thread state kept under a thread key.
pthread_key_t g_threadEndKey;
DWORD HoldInThreadKey(LPVOID gate) {
    // A key's destructor runs at thread exit only for a value that is not null, so the gate itself
    // serves as the value.
    pthread_setspecific(g_threadEndKey, gate);
    return 7;
}

TEST(ThreadEnd, AThreadEndsOnlyOnceItsPerThreadStateIsGone) {
    ASSERT_EQ(pthread_key_create(&g_threadEndKey, [](void* gate) { static_cast<ThreadEndGate*>(gate)->Hold(); }), 0);
    const struct {
        const char* what;
        LPTHREAD_START_ROUTINE body;
    } cases[] = {{"a thread_local object", HoldInThreadLocal}, {"a thread key's value", HoldInThreadKey}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The gate lives on this stack and the thread uses it until its very end, so the wait for
        // the thread must come before the scope closes.
        ThreadEndGate gate;
        HANDLE thread = CreateThread(nullptr, 0, c.body, &gate, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // The body has returned and its clean-up runs: the thread has not
        // ended yet, so a program that waits for it and then exits does not
        // tear down what the clean-up still uses.
        ASSERT_EQ(WaitForSingleObject(gate.running, 60000), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(thread, &code));
        // The body has already returned 7, but the code must not show before the clean-up is done.
        EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
        SetEvent(gate.release);
        EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
        EXPECT_TRUE(gate.finished);
        EXPECT_TRUE(GetExitCodeThread(thread, &code));
        EXPECT_EQ(code, 7u);
        CloseHandle(thread);
    }
    // Deleting a key runs no destructors, so it has to wait until both threads have ended.
    pthread_key_delete(g_threadEndKey);
}

TEST(Overlapped, AResultIsIncompleteUntilItsStatusIsSet) {
    // No real transfer takes place: the test plays the completing side by writing the fields.
    // Internal carries the status and InternalHigh the byte count.
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ov.Internal = STATUS_PENDING;
    DWORD bytes = 0;
    EXPECT_FALSE(GetOverlappedResult(nullptr, &ov, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    ov.InternalHigh = 12;
    ov.Internal = 0;
    SetEvent(ov.hEvent);
    EXPECT_TRUE(GetOverlappedResult(nullptr, &ov, &bytes, TRUE));
    EXPECT_EQ(bytes, 12u);
    // The event is still set from before, so the waiting form returns at once and turns the status
    // into the last error.
    ov.Internal = ERROR_OPERATION_ABORTED;
    EXPECT_FALSE(GetOverlappedResult(nullptr, &ov, &bytes, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    CloseHandle(ov.hEvent);
}

TEST(DebuggerCheck, NoTracerIsSeenInATestRun) { EXPECT_FALSE(IsDebuggerPresent()); }

}  // namespace
