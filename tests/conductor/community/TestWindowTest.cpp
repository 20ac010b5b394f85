// The test window itself: what is posted to it is recorded in order with
// its parameters, a handler owns what its message carries, and a post after
// the window went fails so that the poster keeps its object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestWindow.h"
#include "platform/Threads.h"

namespace test_window_test {

TEST(TestWindow, RecordsPostsInOrderAndHandlersOwnWhatTheyCarry) {
    auto window = std::make_unique<zuvo::test::TestWindow>();
    EXPECT_NE(window->ThreadId(), GetCurrentThreadId());
    window->OnMessage(WM_USER + 2, [](UINT, WPARAM, LPARAM data) {
        std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(data));
        return *text;
    });
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i) PostMessageW(window->Handle(), WM_USER + 1, static_cast<WPARAM>(i), -i);
        PostMessageW(window->Handle(), WM_USER + 2, 0, reinterpret_cast<LPARAM>(new std::string("carried")));
    });
    poster.join();
    ASSERT_TRUE(window->WaitForCount(WM_USER + 2, 1));
    const auto posted = window->Messages();
    ASSERT_EQ(posted.size(), 51u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(posted[i].message, WM_USER + 1);
        EXPECT_EQ(posted[i].wParam, static_cast<WPARAM>(i));
        EXPECT_EQ(posted[i].lParam, -i);
    }
    EXPECT_EQ(posted[50].note, "carried");
    EXPECT_FALSE(window->WaitForCount(WM_USER + 3, 1, std::chrono::milliseconds(1)));
    // A condition may read the window's messages again: no self-deadlock.
    EXPECT_TRUE(window->WaitFor(
        [&](const std::vector<zuvo::test::TestWindow::Posted>&) { return window->Messages(WM_USER + 2).size() == 1; }));

    // Queued before the window goes: still handled.
    HWND handle = window->Handle();
    PostMessageW(handle, WM_USER + 2, 0, reinterpret_cast<LPARAM>(new std::string("last")));
    window.reset();
    EXPECT_FALSE(PostMessageW(handle, WM_USER + 1, 0, 0));
}

}  // namespace test_window_test
