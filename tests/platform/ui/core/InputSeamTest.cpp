// The display's input is queued to the thread that owns the target window:
// the feeding thread never waits for a window's thread, and a busy thread
// holds up only its own windows' input.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "UiTest.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

namespace {

using zuvo::test::UiTest;
using InputSeamTest = UiTest;
namespace hlseam = zuvo::ui::headless;

// A thread with one window (made by `make` on it) and a message loop, until WM_QUIT.
class SeamWindowThread {
public:
    explicit SeamWindowThread(std::function<HWND()> make) {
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
            DestroyWindow(m_hwnd);
        });
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
    }
    ~SeamWindowThread() {
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }

private:
    std::thread m_thread;
    std::atomic<DWORD> m_id{0};
    HWND m_hwnd = nullptr;
};

TEST_F(InputSeamTest, BusyMainThreadDoesNotHoldUpAnotherThreadsInput) {
    HWND mine = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    hlseam::DispatchPending();
    SeamWindowThread other([this] { return Make(WS_POPUP | WS_VISIBLE, 300, 0, 100, 100); });
    std::atomic<bool> mainBusy{true};
    std::atomic<bool> handledWhileBusy{false};
    HANDLE clicked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == other.hwnd() && msg == WM_LBUTTONUP) {
            handledWhileBusy = mainBusy.load();
            SetEvent(clicked);
        }
        return std::nullopt;
    };
    // The display's thread: the mouse crosses the busy thread's window (its
    // hit test must wait), then clicks the other thread's window.
    std::thread display([&] {
        hlseam::MouseMove(50, 50);
        hlseam::Click(350, 50);
        WaitForSingleObject(clicked, 20000);
        SetEvent(release);
    });
    // This thread is busy: it takes no message until the click was handled
    // (or the display thread gave up).
    WaitForSingleObject(release, 30000);
    mainBusy = false;
    display.join();
    EXPECT_TRUE(handledWhileBusy.load());
    // Its own input was kept for it, in order.
    hlseam::DispatchPending();
    EXPECT_EQ(Messages(mine, {WM_NCHITTEST, WM_MOUSEMOVE}), (std::vector<UINT>{WM_NCHITTEST, WM_MOUSEMOVE}));
    handler = nullptr;
    CloseHandle(clicked);
    CloseHandle(release);
}

TEST_F(InputSeamTest, TransparentWindowHandsTheClickToTheWindowBeneathOnItsThread) {
    HWND below = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND cover = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    hlseam::DispatchPending();
    handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == cover && msg == WM_NCHITTEST) return LRESULT{HTTRANSPARENT};
        return std::nullopt;
    };
    ClearLog();
    hlseam::Click(50, 50);
    hlseam::DispatchPending();
    const std::vector<UINT> buttons{WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(Messages(cover, buttons), std::vector<UINT>{});
    EXPECT_EQ(Messages(below, buttons), buttons);
    handler = nullptr;
}

TEST_F(InputSeamTest, InputForAWindowGoneBeforeItsThreadLookedIsDropped) {
    HWND gone = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    hlseam::DispatchPending();
    hlseam::Click(50, 50);
    DestroyWindow(gone);
    ClearLog();
    EXPECT_GE(hlseam::DispatchPending(), 0);
    EXPECT_EQ(Log().size(), 0u);
}

}  // namespace

namespace {

TEST_F(InputSeamTest, DisplayActivatingADisabledOwnerActivatesItsEnabledPopup) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    HWND popup = CreateWindowExW(0, kClass, u"dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 150, 100, owner,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EnableWindow(owner, FALSE);
    hlseam::DispatchPending();
    ASSERT_EQ(GetForegroundWindow(), popup);
    // The window manager focused the owner (the user clicked it): the
    // activation stays with what it owns, as under a modal dialog.
    zuvo::ui::InputActivate(owner, true);
    hlseam::DispatchPending();
    EXPECT_EQ(GetForegroundWindow(), popup);
    // Another program took the focus, then the window manager gave it back
    // to the owner: the popup is activated again.
    zuvo::ui::InputActivate(popup, false);
    hlseam::DispatchPending();
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    zuvo::ui::InputActivate(owner, true);
    hlseam::DispatchPending();
    EXPECT_EQ(GetForegroundWindow(), popup);
    EnableWindow(owner, TRUE);
    zuvo::ui::InputActivate(owner, true);
    hlseam::DispatchPending();
    EXPECT_EQ(GetForegroundWindow(), owner);
}

}  // namespace

namespace {

// A window disabled under a popup it owns (a modal box) hands any
// activation asked for it to the popup, as the display's does: the
// disabled window takes no keys, so the keyboard would reach nothing.
TEST_F(InputSeamTest, ActivatingAWindowDisabledUnderItsPopupActivatesThePopup) {
    const struct {
        const char* way;
        std::function<void(HWND)> activate;
    } ways[] = {
        {"SetForegroundWindow", [](HWND h) { SetForegroundWindow(h); }},
        {"SetActiveWindow", [](HWND h) { SetActiveWindow(h); }},
        {"shown again from hidden",
         [](HWND h) {
             ShowWindow(h, SW_HIDE);
             ShowWindow(h, SW_SHOW);
         }},
        {"restored from minimised",
         [](HWND h) {
             ShowWindow(h, SW_MINIMIZE);
             ShowWindow(h, SW_RESTORE);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
        HWND popup = CreateWindowExW(0, kClass, u"box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 150, 100, owner,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(popup, nullptr);
        EnableWindow(owner, FALSE);
        HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 0, 200, 100);
        SetForegroundWindow(other);
        hlseam::DispatchPending();
        ASSERT_EQ(GetForegroundWindow(), other);
        w.activate(owner);
        hlseam::DispatchPending();
        EXPECT_EQ(GetForegroundWindow(), popup);
        EXPECT_EQ(GetActiveWindow(), popup);
        // Enabled again, it takes the activation itself.
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
        hlseam::DispatchPending();
        EXPECT_EQ(GetForegroundWindow(), owner);
        DestroyWindow(popup);
        DestroyWindow(owner);
        DestroyWindow(other);
    }
}

}  // namespace
