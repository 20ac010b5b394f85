// Injected input: capture, caption drags, keys and characters, focus,
// activation and mouse tracking.
#include <gtest/gtest.h>

#include <thread>

#include "UiTest.h"
#include "platform/Threads.h"

namespace {

using zuvo::test::UiTest;
using InputTest = UiTest;
namespace hl = zuvo::ui::headless;

// Two windows sit side by side, a over x 0 to 100 and b over x 200 to 300. While a holds the
// capture, input at x 250 and 260, plainly over b, has to arrive at a and leave b's log empty.
TEST_F(InputTest, CaptureRoutesMouseMessagesToTheCapturingWindowUntilCancelMode) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    hl::DispatchPending();
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    ClearLog();
    hl::MouseMove(250, 40);  // over b
    hl::Click(260, 50);
    hl::DispatchPending();
    const std::vector<UINT> mouse{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
    EXPECT_EQ(Messages(b, mouse), std::vector<UINT>{});
    // Two moves are expected because the click brings one of its own: the pointer goes from 250,40
    // to 260,50 before the button goes down.
    EXPECT_EQ(Messages(a, mouse), (std::vector<UINT>{WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    for (const auto& s : Log()) {
        if (s.hwnd == a && s.msg == WM_LBUTTONDOWN) {
            // The origin of a is 0,0, so its client x equals the screen x. The value 260 lies past
            // a's width of 100, which shows that captured positions are not clamped to the window.
            EXPECT_EQ(GET_X_LPARAM(s.lParam), 260);  // a's client coordinates
        }
    }

    // No handler is set, so the message gets its default treatment, which gives up the capture and
    // tells a once. The next move at 255,45 then goes by position again and reaches b.
    SendMessageW(a, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Count(a, WM_CAPTURECHANGED), 1);
    ClearLog();
    hl::MouseMove(255, 45);
    hl::DispatchPending();
    EXPECT_EQ(Messages(b, mouse), std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_EQ(Messages(a, mouse), std::vector<UINT>{});
}

// The mouse travels from 150,110 to 200,140, that is 50 right and 30 down, so the window goes from
// 100,100 to 150,130 and keeps its width of 300.
TEST_F(InputTest, AnInjectedClickOnTheCaptionDragsTheWindow) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    hl::DispatchPending();
    ClearLog();
    hl::MouseDown(150, 110);  // on the caption
    // The window takes the press before any move is injected, so the drag is already running when
    // the moves come.
    hl::DispatchPending();
    hl::MouseMove(170, 120);
    hl::MouseMove(200, 140);
    hl::MouseUp(200, 140);
    hl::DispatchPending();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(Count(w, WM_NCLBUTTONDOWN), 1);
    EXPECT_EQ(Count(w, WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(Count(w, WM_EXITSIZEMOVE), 1);
    // A press on the caption must show up solely as a non-client message. The log is not cleared
    // after this, so the single client press counted further down belongs to the later click.
    EXPECT_EQ(Count(w, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // A click in the client area stays a client click.
    hl::Click(200, 200);
    hl::DispatchPending();
    EXPECT_EQ(Count(w, WM_LBUTTONDOWN), 1);
    GetWindowRect(w, &r);
    // The click at 200,200 falls inside the moved window. An unchanged left edge shows that the
    // drag ended with its button up.
    EXPECT_EQ(r.left, 150);
}

// A busy window thread takes the press only after the mouse has moved on:
// the drag starts at the press all the same, so the window ends where the
// mouse took it, not short by the moves made before the thread looked.
TEST_F(InputTest, ADragTakenLateStartsAtItsPress) {
    struct Case {
        const char* name;
        int x, y;       // the press (the window is at 100,100 300x200)
        RECT expected;  // after the mouse went 40,20 then 70,30 from the press
    };
    // The whole travel is 70,30. The caption case shifts all four edges, 100 to 170 and 100 to
    // 130; the right border moves 400 to 470 alone; the corner also moves the bottom from 300 to
    // 330. A drag counted from the first move would lose 40,20 and leave the caption case at
    // 130,110.
    const Case cases[] = {
        {"caption", 150, 110, {170, 130, 470, 330}},
        {"right border", 398, 200, {100, 100, 470, 300}},
        {"bottom right corner", 398, 298, {100, 100, 470, 330}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
        hl::DispatchPending();
        ClearLog();
        // The presses at 398 are 2 pixels inside the right edge at 400, and the edge keeps that
        // distance: the mouse ends at 468 and the edge at 470.
        hl::MouseDown(c.x, c.y);
        hl::MouseMove(c.x + 40, c.y + 20);
        hl::DispatchPending();  // the press and the first move at once
        hl::MouseMove(c.x + 70, c.y + 30);
        hl::MouseUp(c.x + 70, c.y + 30);
        hl::DispatchPending();
        RECT r{};
        GetWindowRect(w, &r);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(Count(w, WM_ENTERSIZEMOVE), 1);
        EXPECT_EQ(Count(w, WM_EXITSIZEMOVE), 1);
        EXPECT_EQ(GetCapture(), nullptr);
        // Each case makes its window at the same place, so the old one goes first and cannot take
        // the next case's press.
        DestroyWindow(w);
    }
}

TEST_F(InputTest, KeysGoToTheFocusWindowAndTranslateIntoCharactersInOrder) {
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    HWND edit1 = Make(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50, 20, top, 0, 1);
    HWND label = Make(WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, top, 0, 2);
    HWND edit2 = Make(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 60, 50, 20, top, 0, 3);
    EXPECT_EQ(GetFocus(), top) << "activation focuses the window";
    ClearLog();
    // SetFocus returns the window that had the focus before, here the top-level window that got it
    // on activation.
    EXPECT_EQ(SetFocus(edit1), top);
    EXPECT_EQ(Messages(top, {WM_KILLFOCUS}).size(), 1u);
    EXPECT_EQ(Messages(edit1, {WM_SETFOCUS}).size(), 1u);

    ClearLog();
    hl::Type(u"aB!");
    // The key is left down on purpose: the state checks below need a Return that is still held.
    // Its character is the final \r in the typed text.
    hl::KeyDown(VK_RETURN);
    hl::DispatchPending();
    std::u16string typed;
    std::vector<UINT> kinds;
    for (const auto& s : Log()) {
        if (s.hwnd != edit1) continue;
        if (s.msg == WM_CHAR) typed += static_cast<char16_t>(s.wParam);
        if (s.msg == WM_KEYDOWN || s.msg == WM_KEYUP || s.msg == WM_CHAR) kinds.push_back(s.msg);
    }
    EXPECT_EQ(typed, u"aB!\r");
    ASSERT_GE(kinds.size(), 3u);
    // The character comes from translating the key down, yet it must arrive before the key up that
    // was injected with it. The first triple, that of the letter a, is enough to show this.
    EXPECT_EQ((std::vector<UINT>(kinds.begin(), kinds.begin() + 3)),
              (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    // A negative value means the high bit is set, so the key is down.
    EXPECT_LT(GetKeyState(VK_RETURN), 0);
    hl::KeyUp(VK_RETURN);
    EXPECT_LT(GetKeyState(VK_RETURN), 0) << "as this thread's messages have shown it";
    // GetAsyncKeyState follows the key itself and sees the release at once, whereas GetKeyState
    // changes when this thread takes the message. The two agree again after the dispatch below.
    EXPECT_EQ(GetAsyncKeyState(VK_RETURN), 0);
    hl::DispatchPending();
    EXPECT_EQ(GetKeyState(VK_RETURN), 0);

    EXPECT_EQ(GetNextDlgTabItem(top, edit1, FALSE), edit2) << "the label has no tab stop";
    // The search wraps round: forward from the last stop comes back to edit1, and backward from
    // edit1 reaches edit2. With edit2 disabled, edit1 is the one stop left and the search returns
    // its own starting point.
    EXPECT_EQ(GetNextDlgTabItem(top, edit2, FALSE), edit1);
    EXPECT_EQ(GetNextDlgTabItem(top, edit1, TRUE), edit2);
    EnableWindow(edit2, FALSE);
    EXPECT_EQ(GetNextDlgTabItem(top, edit1, FALSE), edit1);
    // Group navigation does not ask for a tab stop, so the label that was skipped above is found
    // here.
    EXPECT_EQ(GetNextDlgGroupItem(top, edit1, FALSE), label);
}

TEST_F(InputTest, ActivationMovesBetweenThreadsWithActivateApp) {
    HWND mine = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
    EXPECT_EQ(GetActiveWindow(), mine);
    ClearLog();
    std::thread([&] {
        HWND theirs = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 100);
        EXPECT_EQ(GetForegroundWindow(), theirs);
        // A window has to be destroyed by the thread that owns it, so this happens before the
        // thread ends.
        DestroyWindow(theirs);
    }).join();
    hl::DispatchPending();  // what the other thread sent while this one waited
    std::vector<WPARAM> app;
    for (const auto& s : Log())
        if (s.hwnd == mine && s.msg == WM_ACTIVATEAPP) app.push_back(s.wParam);
    // There is one FALSE and no TRUE after it: destroying the other window does not hand the
    // activation back, which is why the active window is null until the click.
    EXPECT_EQ(app, std::vector<WPARAM>{FALSE});
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // A click brings it back.
    hl::Click(50, 50);
    hl::DispatchPending();
    EXPECT_EQ(GetForegroundWindow(), mine);
    EXPECT_EQ(GetFocus(), mine);
}

TEST_F(InputTest, TrackMouseEventPostsOneLeaveWhenTheMouseGoes) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 100, 0, 100, 100);
    // The mouse must be over a before tracking starts, or the leave would come at once, as in the
    // second half of this test.
    hl::MouseMove(50, 50);
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, a, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&t));
    hl::MouseMove(60, 50);
    hl::MouseMove(150, 50);
    hl::MouseMove(160, 50);
    hl::DispatchPending();
    // The move to 60,50 stays inside a, the one to 150,50 leaves it and uses up the request, and
    // the one to 160,50 finds nothing left to report. No tracking was asked for b.
    EXPECT_EQ(Count(a, WM_MOUSELEAVE), 1);
    EXPECT_EQ(Count(b, WM_MOUSELEAVE), 0);
    // Tracking a window the mouse is not over leaves at once.
    t.hwndTrack = a;
    TrackMouseEvent(&t);
    hl::DispatchPending();
    // The log still holds the first leave, so the count goes from 1 to 2.
    EXPECT_EQ(Count(a, WM_MOUSELEAVE), 2);
}

}  // namespace
