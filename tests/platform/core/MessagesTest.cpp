/*
 * Exercises the message queue that each thread owns. CreateWindowHandle ties a window to the
 * thread that calls it, posts from other threads land in that thread's queue, and GetMessageW or
 * PeekMessageW take them out there, while DispatchMessageW hands them to the window's procedure,
 * Record. The tests share the queue of the thread that runs them, so a message or quit request
 * left behind by one would be met by the next.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// One list per thread, so Record needs no lock: it notes the call in the list of the thread that
// dispatches.
thread_local std::vector<Seen> t_seen;

LRESULT Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    t_seen.push_back({hwnd, msg, wParam, lParam});
    // A value unlike 0, which is what dispatching without a window procedure returns.
    return 42;
}

TEST(Messages, EightPostersKeepTheirOwnOrderAndQuitEndsTheLoop) {
    HWND window = zuvo::msg::CreateWindowHandle(Record);
    ASSERT_NE(window, nullptr);
    constexpr int kThreads = 8, kEach = 1000;  // within the queue's limit of posted messages
    std::vector<std::thread> posters;
    std::atomic<int> failures{0};
    // Each poster has a message number of its own and repeats its index in lParam, while wParam
    // counts its posts. Poster 2 sends WM_USER + 3 with lParam 2 and wParam 0, 1, 2 and so on.
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                if (!PostMessageW(window, WM_USER + 1 + t, static_cast<WPARAM>(i), t)) ++failures;
        });
    }
    // The next wParam due from each poster. Posters may interleave freely; only the order within
    // one of them is checked.
    std::vector<int> next(kThreads, 0);
    MSG msg;
    int received = 0;
    // The loop ends by count, as no quit has been requested yet.
    while (received < kThreads * kEach) {
        ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
        int t = static_cast<int>(msg.message - WM_USER - 1);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        ASSERT_EQ(msg.hwnd, window);
        ASSERT_EQ(msg.lParam, t);
        ASSERT_EQ(msg.wParam, static_cast<WPARAM>(next[t])) << "poster " << t << " out of order";
        ++next[t];
        ++received;
    }
    for (auto& p : posters) p.join();
    EXPECT_EQ(failures, 0);
    PostQuitMessage(3);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    zuvo::msg::DestroyWindowHandle(window);
}

TEST(Messages, GetMessageWaitsForAPostFromAnotherThreadAndDispatchesIt) {
    HWND window = zuvo::msg::CreateWindowHandle(Record);
    // Other tests on this thread may have recorded calls already.
    t_seen.clear();
    std::thread poster([&] {
        EXPECT_TRUE(PostMessageW(window, WM_USER + 10, 1234, -5));
        // Sent to the thread rather than the window, but into the same queue, so it arrives behind
        // the message posted before it.
        EXPECT_TRUE(PostThreadMessageW(zuvo::msg::WindowThread(window), WM_QUIT, 0, 0));
    });
    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(DispatchMessageW(&msg), 42);
    ASSERT_EQ(t_seen.size(), 1u);
    EXPECT_EQ(t_seen[0].hwnd, window);
    EXPECT_EQ(t_seen[0].msg, WM_USER + 10);
    EXPECT_EQ(t_seen[0].wParam, 1234u);
    EXPECT_EQ(t_seen[0].lParam, -5);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);  // a posted WM_QUIT ends the loop too
    poster.join();
    EXPECT_EQ(DispatchMessageW(&msg), 0);  // a thread message has no window procedure
    zuvo::msg::DestroyWindowHandle(window);
}

TEST(Messages, FiltersPickWithoutDisturbingTheRest) {
    HWND a = zuvo::msg::CreateWindowHandle(Record);
    HWND b = zuvo::msg::CreateWindowHandle(Record);
    // The value -1 as a window filter picks messages that have no window, whereas null means no
    // filter on the window.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_USER + 2, 0, 0);
    PostMessageW(nullptr, WM_USER + 3, 0, 0);  // a thread message of this thread
    // Requested before anything is taken out, to show that the quit still comes last.
    PostQuitMessage(0);
    // A range of 0 to 0 means no filter by number. Where several messages match, the oldest wins:
    // the range from WM_USER + 2 to WM_USER + 3 finds the former. The quit is not bound by the
    // range, but shows only when nothing else matches.
    struct Case {
        const char* what;
        HWND hwnd;
        UINT min, max;
        UINT expect;
    } cases[] = {
        {"window b only", b, 0, 0, WM_USER + 2},
        {"thread messages only", threadOnly, 0, 0, WM_USER + 3},
        {"a range", nullptr, WM_USER + 2, WM_USER + 3, WM_USER + 2},
        {"everything", nullptr, 0, 0, WM_USER + 1},
        {"a range with nothing but the quit", nullptr, WM_USER + 100, WM_USER + 200, WM_QUIT},
    };
    MSG msg;
    for (const auto& c : cases) {
        // PM_NOREMOVE leaves the queue as it was, so the cases do not depend on each other's
        // order.
        ASSERT_TRUE(PeekMessageW(&msg, c.hwnd, c.min, c.max, PM_NOREMOVE)) << c.what;
        EXPECT_EQ(msg.message, c.expect) << c.what;
    }
    // Removing in the order of the filters.
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessageW(&msg, threadOnly, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3);
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);  // the quit waits behind every other message
    EXPECT_EQ(msg.message, WM_USER + 1);
    // The filter on window a does not hold back the quit either, and taking it clears the request,
    // as the next line shows.
    EXPECT_EQ(GetMessageW(&msg, a, 0, 0), FALSE);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    zuvo::msg::DestroyWindowHandle(a);
    zuvo::msg::DestroyWindowHandle(b);
}

TEST(Messages, AFilteredWaitSkipsOtherMessagesAndLeavesThemInOrder) {
    DWORD me = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the poster runs
    std::thread poster([me] {
        for (UINT m : {WM_USER + 1, WM_USER + 3, WM_USER + 1, WM_USER + 2}) PostThreadMessageW(me, m, 0, 0);
    });
    // The wanted message is posted last, so once it has arrived the three before it are in the
    // queue too and can be checked without waiting.
    ASSERT_EQ(GetMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2), TRUE);
    EXPECT_EQ(msg.message, WM_USER + 2);
    poster.join();
    for (UINT expected : {WM_USER + 1, WM_USER + 3, WM_USER + 1}) {
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, expected);
    }
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(Messages, OnlyTheOwnerThreadDestroysAWindow) {
    HWND window = zuvo::msg::CreateWindowHandle(Record);
    std::thread other([window] {
        EXPECT_FALSE(zuvo::msg::DestroyWindowHandle(window));
        // The last error belongs to a thread, so it has to be read in the one that made the
        // failing call.
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(zuvo::msg::DestroyWindowHandle(window));
}

TEST(Messages, BadTargetsFailWithTheirErrors) {
    HWND gone = zuvo::msg::CreateWindowHandle(Record);
    PostMessageW(gone, WM_USER, 0, 0);
    EXPECT_TRUE(IsWindow(gone));
    EXPECT_TRUE(zuvo::msg::DestroyWindowHandle(gone));
    EXPECT_FALSE(IsWindow(gone));
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // its queued message went with it
    // GetMessageW answers -1 for an error, since 0 already means quit. With a destroyed window as
    // filter it must fail rather than wait for a message that cannot come.
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        BOOL result;
        DWORD error;
    } cases[] = {
        {"post to a destroyed window", [&] { return PostMessageW(gone, WM_USER, 0, 0); }, FALSE,
         ERROR_INVALID_WINDOW_HANDLE},
        {"post to a made-up window", [] { return PostMessageW(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0); }, FALSE,
         ERROR_INVALID_WINDOW_HANDLE},
        {"post to a thread without a queue", [] { return PostThreadMessageW(0xFFFFFFF0u, WM_USER, 0, 0); }, FALSE,
         ERROR_INVALID_THREAD_ID},
        {"get filtered on a destroyed window", [&] { return GetMessageW(&msg, gone, 0, 0); }, -1,
         ERROR_INVALID_WINDOW_HANDLE},
        {"get into nothing", [] { return GetMessageW(nullptr, nullptr, 0, 0); }, -1, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Cleared so that an error left by the case before cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // The handle is stale, so Record must not run; it would have answered 42.
    msg.hwnd = gone;
    EXPECT_EQ(DispatchMessageW(&msg), 0);
}

TEST(Messages, AFullQueueRefusesThePostAndTakesItOnceDrained) {
    HWND window = zuvo::msg::CreateWindowHandle(Record);
    // wParam numbers the posts, so the 0 read below shows that the oldest message was the one
    // removed to make room.
    for (UINT i = 0; i < ZUVO_POSTED_MESSAGE_LIMIT; ++i) ASSERT_TRUE(PostMessageW(window, WM_USER, i, 0));
    EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(PostMessageW(window, WM_USER, 0, 0));
    // Destroying the window drops the messages still queued for it, which leaves the queue empty
    // for the next test.
    zuvo::msg::DestroyWindowHandle(window);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(Messages, QueueDescriptorIsReadableWhileMessagesWait) {
    int fd = zuvo::msg::QueueFd();
    // Polls without reading, so the descriptor's state is left for the queue to manage.
    auto readable = [fd](int ms) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    };
    // Holds only if the earlier tests left neither a message nor a quit request.
    EXPECT_FALSE(readable(0));
    DWORD me = GetCurrentThreadId();
    std::thread poster([me] { PostThreadMessageW(me, WM_USER + 7, 0, 0); });
    EXPECT_TRUE(readable(10000));
    poster.join();
    PostQuitMessage(1);
    MSG msg;
    // Takes the posted message, which comes ahead of the quit; the descriptor must stay readable
    // until both are gone.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(readable(0));  // the quit request still waits
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(readable(0));
}

TEST(Messages, AThreadsWindowsAndQueueGoWithIt) {
    HWND window = nullptr;
    DWORD id = 0;
    std::thread t([&] {
        window = zuvo::msg::CreateWindowHandle(Record);
        id = GetCurrentThreadId();
    });
    // After the join the thread's clean-up is over, and the handle and id it wrote can be read
    // here.
    t.join();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

}  // namespace
