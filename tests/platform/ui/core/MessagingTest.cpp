// Sending and posting between threads, thread messages, quit requests,
// nested loops and timers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "UiTest.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

using zuvo::test::UiTest;
using MessagingTest = UiTest;

// A thread that owns a window and runs a message loop until WM_QUIT.
class WindowThread {
public:
    // Runs make on the new thread, because a window belongs to the thread that creates it, and
    // returns once the window exists. After that hwnd() and id() can be read from the creating
    // thread, and the new thread has a queue for the quit message.
    explicit WindowThread(std::function<HWND()> make) {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this, make, ready] {
            m_id = GetCurrentThreadId();
            m_hwnd = make();
            SetEvent(ready);
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0) > 0) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            // A handler may already have destroyed the window. The call stands here because the
            // owning thread has to make it.
            if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
        });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    // The quit message makes GetMessageW return 0, so the loop ends and the thread cleans up its
    // window. The join is required: destroying a std::thread that is still joinable ends the
    // program. A thread stuck in a handler would hold this up for as long as it is stuck.
    ~WindowThread() {
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }
    DWORD id() const { return m_id; }

private:
    // The thread is started in the constructor's body, when the members below are already
    // initialised, so their initial values cannot overwrite what the thread stores.
    std::thread m_thread;
    std::atomic<DWORD> m_id{0};
    // A plain member is enough: it is written before the ready event is set and read after the
    // wait for that event.
    HWND m_hwnd = nullptr;
};

// Each message carries its poster in wParam and that poster's running number in lParam. Messages
// of different posters may interleave freely; the numbers of one poster have to rise.
TEST_F(MessagingTest, PostsFromManyThreadsKeepEachPostersOrder) {
    HWND h = Make(WS_OVERLAPPED, 0, 0, 10, 10);
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([=] {
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessageW(h, WM_USER + 1, static_cast<WPARAM>(t), i));
        });
    // Numbers start at 0, so -1 lets the first message pass the strict comparison.
    std::vector<LPARAM> last(kThreads, -1);
    int got = 0;
    MSG m;
    // The count is tested first, since GetMessageW would block for good after the 2000th message.
    // The filter keeps other messages out of the count.
    while (got < kThreads * kEach && GetMessageW(&m, h, WM_USER + 1, WM_USER + 1) > 0) {
        ASSERT_EQ(m.hwnd, h);
        // Strictly greater rules out duplicates as well as reordering. With 500 numbers for each
        // of 4 posters, a total of 2000 then also means that none was lost.
        ASSERT_GT(m.lParam, last[m.wParam]) << "poster " << m.wParam;
        last[m.wParam] = m.lParam;
        ++got;
    }
    for (auto& p : posters) p.join();
    EXPECT_EQ(got, kThreads * kEach);
}

// This thread sends WM_USER + 1 and blocks; the other thread's handler sends WM_USER + 2 back to
// it and gets 41; it adds 1, and the outer send returns 42. Without serving sends while blocked,
// both threads would wait for each other.
TEST_F(MessagingTest, CrossThreadSendReturnsTheResultWhileTheSenderServesASendBack) {
    const DWORD me = GetCurrentThreadId();
    std::atomic<DWORD> servedOn{0};
    HWND mine = Make(WS_OVERLAPPED, 0, 0, 10, 10);
    handler = [&](HWND hwnd, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == mine && m == WM_USER + 2) {
            // The thread id shows that the send back ran on the blocked sender itself, and
            // InSendMessage is true because the message came from another thread.
            servedOn = GetCurrentThreadId();
            EXPECT_TRUE(InSendMessage());
            return 41;
        }
        if (hwnd != mine && m == WM_USER + 1) {
            // Back to the window of the thread that is blocked sending to us.
            return SendMessageW(reinterpret_cast<HWND>(w), WM_USER + 2, 0, 0) + 1;
        }
        return std::nullopt;
    };
    WindowThread other([&] { return Make(WS_OVERLAPPED, 0, 0, 10, 10); });
    EXPECT_EQ(SendMessageW(other.hwnd(), WM_USER + 1, reinterpret_cast<WPARAM>(mine), 0), 42);
    EXPECT_EQ(servedOn.load(), me);
    EXPECT_FALSE(InSendMessage());

    // A receiver that does not answer in time.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    handler = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != mine && m == WM_USER + 3) {
            WaitForSingleObject(release, INFINITE);
            return 5;
        }
        return std::nullopt;
    };
    // The value 99 is neither the handler's 5 nor the default 0, so it shows that a send that
    // timed out leaves the result alone.
    DWORD_PTR result = 99;
    EXPECT_EQ(SendMessageTimeoutW(other.hwnd(), WM_USER + 3, 0, 0, SMTO_NORMAL, 20, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 99u);
    SetEvent(release);
    // The receiver must first finish the earlier message, hence the long limit. The handler
    // declines this one, so the result is 0, and the late 5 is not mistaken for its answer. The
    // reply also proves that the receiver has left its wait on release, which can then be closed.
    EXPECT_EQ(SendMessageTimeoutW(other.hwnd(), WM_USER + 4, 0, 0, SMTO_NORMAL, 60000, &result), 1);
    EXPECT_EQ(result, 0u);
    CloseHandle(release);
}

TEST_F(MessagingTest, BroadcastReachesEveryTopLevelWindowAndABusyOneOnlyDelaysItUpToTheTimeOut) {
    HWND mine = Make(WS_OVERLAPPED, 0, 0, 10, 10);
    // The child belongs to a window that does get the broadcast, so its count of 0 tests the
    // top-level rule and nothing else.
    HWND child = Make(WS_CHILD, 0, 0, 5, 5, mine);
    WindowThread other([&] { return Make(WS_OVERLAPPED, 0, 0, 10, 10); });
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WindowThread busy([&] { return Make(WS_OVERLAPPED, 0, 0, 10, 10); });
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // By value: the handler still runs for the windows destroyed after this
    // body's locals have gone.
    const HWND busyWindow = busy.hwnd();
    handler = [busyWindow, entered, release](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h == busyWindow && m == WM_USER + 9) {
            SetEvent(entered);
            WaitForSingleObject(release, INFINITE);
        }
        return std::nullopt;
    };
    PostMessageW(busy.hwnd(), WM_USER + 9, 0, 0);  // keeps that thread from its queue
    // The broadcast must not start until the busy thread is inside its handler; before that it
    // could still answer and be counted.
    WaitForSingleObject(entered, INFINITE);
    DWORD_PTR result = 0;
    // The limit of 50 ms runs out for the busy window, yet the call succeeds and the other windows
    // have had the message when it returns.
    EXPECT_TRUE(SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"Environment"),
                                    SMTO_BLOCK, 50, &result));
    EXPECT_EQ(Count(mine, WM_SETTINGCHANGE), 1);
    EXPECT_EQ(Count(other.hwnd(), WM_SETTINGCHANGE), 1);
    EXPECT_EQ(Count(child, WM_SETTINGCHANGE), 0) << "top-level windows only";
    // Checked before the release, while the busy thread still cannot serve the message.
    EXPECT_EQ(Count(busy.hwnd(), WM_SETTINGCHANGE), 0);
    // The destructor of busy joins its thread, which cannot see the quit message until this event
    // lets the handler return.
    SetEvent(release);
    CloseHandle(release);
    CloseHandle(entered);
}

// Both threads send 300 messages at the same time, so each is often blocked in a send when the
// other's arrives. The test finishes only if a blocked sender still serves incoming sends; the
// handler counts 600 in all.
TEST_F(MessagingTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    HWND mine = Make(WS_OVERLAPPED, 0, 0, 10, 10);
    std::atomic<int> served{0};
    handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER + 7) return std::nullopt;
        ++served;
        return 1;
    };
    constexpr int kRounds = 300;
    std::atomic<bool> go{false};
    HWND theirs = nullptr;
    std::atomic<DWORD> theirId{0};
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread t([&] {
        theirs = Make(WS_OVERLAPPED, 0, 0, 10, 10);
        theirId = GetCurrentThreadId();
        SetEvent(ready);
        // Spinning, rather than waiting on an event, starts the two loops as close together as
        // possible, so that their sends overlap.
        while (!go) {
        }
        for (int i = 0; i < kRounds; ++i) EXPECT_EQ(SendMessageW(mine, WM_USER + 7, 0, 0), 1);
        // Serve the other side's sends until told to stop.
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
        DestroyWindow(theirs);
    });
    WaitForSingleObject(ready, INFINITE);
    go = true;
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(SendMessageW(theirs, WM_USER + 7, 0, 0), 1);
    // Their sends may still be on the way: serve them.
    while (served < 2 * kRounds) {
        MSG m;
        // PeekMessageW serves waiting sends even when it finds no posted message and returns
        // false. The wait is limited to 100 ms, so the served count is looked at again even if
        // nothing wakes this thread.
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        else MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    // Posted once all 600 sends were served, so the other thread's loop is not ended while this
    // side still needs an answer.
    PostThreadMessageW(theirId, WM_QUIT, 0, 0);
    t.join();
    CloseHandle(ready);
    EXPECT_EQ(served.load(), 2 * kRounds);
}

TEST_F(MessagingTest, ThreadMessagesWakeMsgWaitAndQuitEndsTheLoop) {
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Both this event and sawEvent reset themselves when a wait takes them. One poke therefore
    // gives exactly one "event" entry, where a manual event would keep the loop turning.
    HANDLE poke = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE sawEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> id{0};
    std::vector<std::string> events;
    int exitCode = 0;
    std::thread t([&] {
        MSG m;
        // This has to come before the id is published: posting to a thread that has no queue yet
        // fails.
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
        id = GetCurrentThreadId();
        SetEvent(started);
        for (;;) {
            // With one handle, WAIT_OBJECT_0 stands for the event and WAIT_OBJECT_0 + 1 for input
            // in the queue.
            DWORD r = MsgWaitForMultipleObjects(1, &poke, FALSE, INFINITE, QS_ALLINPUT);
            if (r == WAIT_OBJECT_0) {
                events.push_back("event");
                SetEvent(sawEvent);
                continue;
            }
            ASSERT_EQ(r, WAIT_OBJECT_0 + 1);
            // The queue is emptied on each wake, because the wait answers to new input and may
            // sleep on over messages that were already seen.
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) {
                    exitCode = static_cast<int>(m.wParam);
                    return;
                }
                EXPECT_EQ(m.hwnd, nullptr);
                events.push_back("msg " + std::to_string(m.lParam));
            }
        }
    });
    WaitForSingleObject(started, INFINITE);
    SetEvent(poke);
    // Waiting here fixes the order of the log: "event" is recorded before the first message is
    // posted.
    WaitForSingleObject(sawEvent, INFINITE);
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(PostThreadMessageW(id, WM_USER, 0, i));
    ASSERT_TRUE(PostThreadMessageW(id, WM_QUIT, 7, 0));
    t.join();
    EXPECT_EQ(events, (std::vector<std::string>{"event", "msg 1", "msg 2", "msg 3"}));
    EXPECT_EQ(exitCode, 7);
    CloseHandle(started);
    CloseHandle(poke);
    CloseHandle(sawEvent);
}

// The first message opens an inner loop that has to end with 7, then asks for another quit that
// ends the outer loop with 9.
TEST_F(MessagingTest, NestedModalLoopsEndOneLevelAtATime) {
    HWND h = Make(WS_OVERLAPPED, 0, 0, 10, 10);
    std::vector<std::string> events;
    handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            // A modal loop: runs until its own quit request.
            PostQuitMessage(7);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            events.push_back("inner ended " + std::to_string(msg.wParam));
            PostQuitMessage(9);
            return 0;
        }
        // The quit request was made before this message was dispatched, yet posted messages come
        // first, so the inner loop still handles it before it ends.
        if (m == WM_USER + 2) events.push_back("second message, inside the inner loop");
        return std::nullopt;
    };
    // Both messages are queued before any loop runs, so the second is already waiting when the
    // first one's handler starts its inner loop.
    PostMessageW(h, WM_USER + 1, 0, 0);
    PostMessageW(h, WM_USER + 2, 0, 0);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    events.push_back("outer ended " + std::to_string(msg.wParam));
    EXPECT_EQ(events,
              (std::vector<std::string>{"second message, inside the inner loop", "inner ended 7", "outer ended 9"}));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "each quit request ends one loop";
}

// A timer callback is a plain function and cannot capture locals, so its results go into globals.
std::atomic<int> g_threadTimerTicks{0};
std::atomic<DWORD> g_threadTimerThread{0};
void ThreadTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    ++g_threadTimerTicks;
    g_threadTimerThread = GetCurrentThreadId();
}

TEST_F(MessagingTest, TimersFireOnTheOwnersThreadAndStopOnKillTimer) {
    std::atomic<int> ticks1{0}, ticks2{0}, afterKill{0}, forged{0};
    std::atomic<DWORD> tickThread{0};
    std::atomic<bool> killed{false};
    handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_TIMER) return std::nullopt;
        tickThread = GetCurrentThreadId();
        if (w == 99) {
            EXPECT_EQ(l, 0x1234);  // a posted WM_TIMER never calls an address it carries
            ++forged;
        } else if (w == 1) {
            // Tested before the third tick sets killed, so only a tick that comes after KillTimer
            // is counted.
            if (killed) ++afterKill;
            if (++ticks1 == 3) {
                KillTimer(h, 1);
                killed = true;
            }
        } else if (w == 2 && killed && ++ticks2 == 5) {
            PostQuitMessage(0);
        }
        return 0;
    };
    DWORD ownerThread = 0;
    std::thread t([&] {
        ownerThread = GetCurrentThreadId();
        HWND h = Make(WS_OVERLAPPED, 0, 0, 10, 10);
        EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 1u);
        EXPECT_EQ(SetTimer(h, 2, 10, nullptr), 2u);
        // Without a window the system picks the id, so the returned value must be kept to kill the
        // timer later.
        UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, &ThreadTimerProc);
        EXPECT_NE(threadTimer, 0u);
        PostMessageW(h, WM_TIMER, 99, 0x1234);
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
        KillTimer(nullptr, threadTimer);
        // The handler killed timer 1 on its third tick, so there is nothing left to kill here.
        EXPECT_FALSE(KillTimer(h, 1)) << "already gone";
        DestroyWindow(h);
    });
    t.join();
    EXPECT_EQ(tickThread.load(), ownerThread);
    EXPECT_EQ(ticks1.load(), 3);
    EXPECT_EQ(afterKill.load(), 0);
    EXPECT_EQ(forged.load(), 1);
    EXPECT_GT(g_threadTimerTicks.load(), 0);
    EXPECT_EQ(g_threadTimerThread.load(), ownerThread);
}

}  // namespace
