// Windows: destruction order, subclassing, deferred moves, geometry and hit testing.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "UiTest.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

using zuvo::test::UiTest;
using WindowTreeTest = UiTest;

TEST_F(WindowTreeTest, DestroyingAParentDestroysOwnedWindowsThenChildrenParentFirstAndFreesChildrenFirst) {
    HWND parent = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300);
    HWND child1 = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent);
    HWND grandchild = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, child1);
    HWND child2 = Make(WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, parent);
    // Without WS_CHILD the last window given is an owner, not a parent, so this popup is not among
    // the children and is destroyed in a separate pass.
    HWND popup = Make(WS_POPUP | WS_VISIBLE, 50, 50, 80, 80, parent);
    ASSERT_TRUE(parent && child1 && grandchild && child2 && popup);
    EXPECT_EQ(GetParent(popup), parent);  // a popup's parent is its owner
    EXPECT_EQ(GetWindow(popup, GW_OWNER), parent);

    // Only the owner thread may destroy a window.
    std::thread([&] {
        // Refused on a foreign thread. The windows must survive this attempt, because the order
        // checked below includes child1.
        EXPECT_FALSE(DestroyWindow(child1));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }).join();

    ClearLog();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    // The log holds all windows in one sequence, so filtering it by message alone keeps the order
    // between different windows.
    for (const auto& s : Log())
        if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.emplace_back(s.hwnd, s.msg);
    // The popup is finished completely before its owner hears WM_DESTROY. That message then goes
    // down the tree, parent before child, while WM_NCDESTROY comes back up: grandchild, child1,
    // child2 and the parent last.
    const std::vector<std::pair<HWND, UINT>> expected{
        {popup, WM_DESTROY},      {popup, WM_NCDESTROY},  {parent, WM_DESTROY},       {child1, WM_DESTROY},
        {grandchild, WM_DESTROY}, {child2, WM_DESTROY},   {grandchild, WM_NCDESTROY}, {child1, WM_NCDESTROY},
        {child2, WM_NCDESTROY},   {parent, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expected);
    for (HWND h : {parent, child1, grandchild, child2, popup}) EXPECT_FALSE(IsWindow(h));
    // A handle whose window is gone makes a post fail and a send return 0.
    EXPECT_FALSE(PostMessageW(child1, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(child1, WM_USER, 0, 0), 0);
}

// Destroying a window takes with it exactly the windows it owns at that
// moment, however their owners changed since they were made.
TEST_F(WindowTreeTest, AnOwnerTakesWithItOnlyTheWindowsItOwnsWhenDestroyed) {
    HWND a = Make(WS_OVERLAPPEDWINDOW, 0, 0, 200, 200);
    HWND b = Make(WS_OVERLAPPEDWINDOW, 0, 0, 200, 200);
    HWND aChild = Make(WS_CHILD, 0, 0, 50, 50, a);
    HWND kept = Make(WS_POPUP, 0, 0, 20, 20, a);         // stays a's
    HWND moved = Make(WS_POPUP, 0, 0, 20, 20, a);        // given to b
    HWND freed = Make(WS_POPUP, 0, 0, 20, 20, a);        // given to nobody
    HWND adopted = Make(WS_POPUP, 0, 0, 20, 20, b);      // given to a through a's child
    HWND becameChild = Make(WS_POPUP, 0, 0, 20, 20, a);  // made a child of b
    ASSERT_TRUE(a && b && aChild && kept && moved && freed && adopted && becameChild);
    // For a top-level window GWLP_HWNDPARENT changes the owner, not the parent.
    SetWindowLongPtrW(moved, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(b));
    SetWindowLongPtrW(freed, GWLP_HWNDPARENT, 0);
    SetWindowLongPtrW(adopted, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(aChild));
    // The style is changed before SetParent so that b becomes a real parent. The window then has
    // no owner, and a's destruction must not reach it even though a once owned it.
    SetWindowLongPtrW(becameChild, GWL_STYLE, WS_CHILD);
    SetParent(becameChild, b);
    EXPECT_EQ(GetWindow(moved, GW_OWNER), b);
    EXPECT_EQ(GetWindow(freed, GW_OWNER), nullptr);
    EXPECT_EQ(GetWindow(adopted, GW_OWNER), a);  // the owner is always a top-level window
    EXPECT_EQ(GetWindow(becameChild, GW_OWNER), nullptr);

    ASSERT_TRUE(DestroyWindow(a));
    const struct {
        HWND hwnd;
        bool alive;
        const char* what;
    } cases[] = {{aChild, false, "a's child"}, {kept, false, "kept by a"},       {adopted, false, "adopted by a"},
                 {moved, true, "given to b"},  {freed, true, "given to nobody"}, {becameChild, true, "b's child now"}};
    for (const auto& c : cases) EXPECT_EQ(IsWindow(c.hwnd) != FALSE, c.alive) << c.what;

    // Both routes are covered here: moved goes as a window b owns, becameChild as its child. The
    // window without an owner stays alive and is used again below.
    ASSERT_TRUE(DestroyWindow(b));
    EXPECT_FALSE(IsWindow(moved));
    EXPECT_FALSE(IsWindow(becameChild));
    EXPECT_TRUE(IsWindow(freed));

    // A window that never owned anything until given one.
    HWND c = Make(WS_OVERLAPPEDWINDOW, 0, 0, 200, 200);
    SetWindowLongPtrW(freed, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(c));
    ASSERT_TRUE(DestroyWindow(c));
    EXPECT_FALSE(IsWindow(freed));
}

// Three procedures stacked on a window: each calls the one below it.
std::vector<std::string>* g_calls;
// Entry N holds the procedure that was installed before Layer<N>, which is where that layer passes
// its calls.
WNDPROC g_below[3];
// The number is a template argument so that each layer is a separate function with its own
// address, able to find its own entry without any data on the window.
template <int N>
LRESULT Layer(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Other messages pass through unrecorded, so traffic such as creation or destruction cannot
    // disturb the list of calls.
    if (m != WM_USER) return CallWindowProcW(g_below[N], h, m, w, l);
    g_calls->push_back("in " + std::to_string(N));
    // Each layer adds one to the result from below, which shows that the return value passes
    // through every level.
    LRESULT r = CallWindowProcW(g_below[N], h, m, w, l) + 1;
    g_calls->push_back("out " + std::to_string(N));
    return r;
}

// The product makes its hidden tray window as a child of the desktop: it is a
// top-level window without an owner, and a bad parent is still refused.
TEST_F(WindowTreeTest, AChildOfTheDesktopIsATopLevelWindow) {
    HWND hwnd = Make(WS_CHILD, 0, 0, 10, 10, GetDesktopWindow());
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetAncestor(hwnd, GA_ROOT), hwnd);
    EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr);
    // The style asked for was WS_CHILD, yet the bit must be gone once the desktop is the parent.
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD, 0);
    // This value stands for a handle without a window; creation must fail rather than fall back to
    // a top-level window.
    EXPECT_EQ(Make(WS_CHILD, 0, 0, 10, 10, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFFF0))), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(hwnd);
}

TEST_F(WindowTreeTest, ASubclassChainOfThreeCallsThroughInOrderAndUnwinds) {
    std::vector<std::string> calls;
    g_calls = &calls;
    // The fixture's handler plays the bottom procedure. Its 10 becomes 13 after three layers.
    handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER) return std::nullopt;
        calls.push_back("base");
        return 10;
    };
    HWND h = Make(WS_OVERLAPPED, 0, 0, 100, 100);
    const WNDPROC layers[3] = {&Layer<0>, &Layer<1>, &Layer<2>};
    // Read before the layers go in, because afterwards this query would give the topmost one.
    const WNDPROC base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
    // SetWindowLongPtrW returns the procedure it replaces: the base for layer 0, Layer<0> for
    // layer 1 and Layer<1> for layer 2. The last one installed is therefore the first to run.
    for (int i = 0; i < 3; ++i)
        g_below[i] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(layers[i])));
    EXPECT_EQ(g_below[0], base);

    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 13);
    EXPECT_EQ(calls, (std::vector<std::string>{"in 2", "in 1", "in 0", "base", "out 0", "out 1", "out 2"}));
    // Posted messages take the same path.
    calls.clear();
    PostMessageW(h, WM_USER, 0, 0);
    zuvo::ui::headless::DispatchPending();
    // Three entries going in, one from the base and three coming out.
    EXPECT_EQ(calls.size(), 7u);

    // Taken off in reverse order, since putting back a lower entry first would cut out the layers
    // above it. Each call must return the very layer being removed.
    for (int i = 2; i >= 0; --i) {
        auto removed = SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_below[i]));
        EXPECT_EQ(removed, reinterpret_cast<LONG_PTR>(layers[i]));
    }
    calls.clear();
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"base"}));
}

TEST_F(WindowTreeTest, DeferWindowPosOfTenWindowsAppliesEachMoveOnceAndPaintsOnce) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 600, 400);
    std::vector<HWND> kids;
    for (int i = 0; i < 10; ++i) kids.push_back(Make(WS_CHILD | WS_VISIBLE, i * 20, 0, 10, 10, parent, 0, 100 + i));
    // Finishes the painting caused by creation, so that the counts below come from the deferred
    // moves alone.
    zuvo::ui::headless::DispatchPending();
    ClearLog();

    HDWP d = BeginDeferWindowPos(10);
    // Every call returns the handle to use next, so d is replaced each time.
    for (int i = 0; i < 10; ++i) d = DeferWindowPos(d, kids[i], nullptr, 1, 1, 5, 5, SWP_NOZORDER);
    // A second move of the same window merges into its first.
    for (int i = 0; i < 10; ++i) d = DeferWindowPos(d, kids[i], nullptr, i * 30, 50, 25, 20, SWP_NOZORDER | SWP_NOSIZE);
    // The merged move takes its position from the second call and, because of SWP_NOSIZE, its size
    // from the first. Window 3 ends at 90,50 and is 5 wide, not 25.
    ASSERT_NE(d, nullptr);
    for (HWND k : kids) EXPECT_EQ(Count(k, WM_WINDOWPOSCHANGING), 0) << "nothing moves before the end";
    ASSERT_TRUE(EndDeferWindowPos(d));

    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Count(kids[i], WM_WINDOWPOSCHANGING), 1);
        EXPECT_EQ(Count(kids[i], WM_WINDOWPOSCHANGED), 1);
        // The size goes from 10 by 10 to 5 by 5 once, so a single WM_SIZE is due even though two
        // moves were recorded.
        EXPECT_EQ(Count(kids[i], WM_SIZE), 1);
        RECT r;
        GetWindowRect(kids[i], &r);
        EXPECT_EQ(r.left, i * 30);
        EXPECT_EQ(r.top, 50);
        EXPECT_EQ(r.right - r.left, 5);
    }
    zuvo::ui::headless::DispatchPending();
    // Ten children uncover different parts of the parent, but the exposed areas gather into one
    // paint.
    EXPECT_EQ(Count(parent, WM_PAINT), 1);
    EXPECT_EQ(GetDlgItem(parent, 104), kids[4]);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), kids[0]) << "children keep creation order";
}

TEST_F(WindowTreeTest, GeometryMapsBetweenClientAreasAndHitTestsTheFrame) {
    // A captioned, sizable window: frame 4, caption 19.
    HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, frame);
    RECT client;
    GetClientRect(frame, &client);
    // The frame takes 4 on each side, leaving 292 of the width; the height also loses the caption,
    // 200 - 8 - 19 = 173.
    EXPECT_EQ(client.right, 300 - 8);
    EXPECT_EQ(client.bottom, 200 - 8 - 19);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 100 + 4 + 10);
    EXPECT_EQ(p.y, 50 + 4 + 19 + 20);
    POINT q{5, 5};
    // The frame's own place on the screen cancels out, leaving only the child's offset: 5 + 10 and
    // 5 + 20.
    MapWindowPoints(child, frame, &q, 1);
    EXPECT_EQ(q.x, 15);
    EXPECT_EQ(q.y, 25);
    // The reverse of the client size above: 292 by 173 must grow back to 300 by 200.
    RECT adjusted{0, 0, 292, 173};
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(adjusted.right - adjusted.left, 300);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 200);

    struct Case {
        int x, y;
        LRESULT hit;
        HWND window;
    };
    // The frame covers 100 to 400 across and 50 to 250 down, and its client area starts at 104,73.
    // The child therefore covers 114 to 164 by 93 to 133, which is why 120,100 belongs to it and
    // 300,200 to the frame.
    const Case cases[] = {
        {150, 60, HTCAPTION, frame},      {395, 60, HTCLOSE, frame},   {101, 150, HTLEFT, frame},
        {398, 150, HTRIGHT, frame},       {200, 248, HTBOTTOM, frame}, {101, 51, HTTOPLEFT, frame},
        {398, 248, HTBOTTOMRIGHT, frame}, {300, 200, HTCLIENT, frame}, {120, 100, HTCLIENT, child},
        {50, 50, HTNOWHERE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(WindowFromPoint(POINT{c.x, c.y}), c.window);
        // The hit code is asked only of the frame; the child and the empty spot are checked by
        // window alone.
        if (c.window == frame) {
            EXPECT_EQ(SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit);
        }
    }
    // A disabled child leaves its area to the parent.
    EnableWindow(child, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{120, 100}), frame);
}

TEST_F(WindowTreeTest, ShowWindowStatesAndZOrder) {
    HWND a = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
    HWND b = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200, 150);
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, WS_EX_TOPMOST);
    EXPECT_EQ(GetTopWindow(nullptr), top) << "topmost windows stay above";
    EXPECT_EQ(GetForegroundWindow(), top);
    // HWND_TOP lifts a above ordinary windows but not above a topmost one. Without SWP_NOACTIVATE
    // the call also activates it, so the foreground window and the top of the order differ here.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_HWNDNEXT), a);
    EXPECT_EQ(GetForegroundWindow(), a);

    ShowWindow(b, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(b));
    RECT r;
    GetClientRect(b, &r);
    // The screen set up by the fixture is 1024 wide, and a maximized client area fills that width.
    EXPECT_EQ(r.right, 1024);
    ShowWindow(b, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(b));
    EXPECT_FALSE(IsZoomed(b));
    // Expected to return to the rectangle from before maximizing, 200 wide at 50, although b was
    // minimized from the maximized state.
    ShowWindow(b, SW_RESTORE);
    EXPECT_FALSE(IsIconic(b));
    GetWindowRect(b, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right - r.left, 200);
    std::vector<WPARAM> kinds;
    // The log has not been cleared since set-up, so the first SIZE_RESTORED comes from creating b.
    for (const auto& s : Log())
        if (s.hwnd == b && s.msg == WM_SIZE) kinds.push_back(s.wParam);
    EXPECT_EQ(kinds, (std::vector<WPARAM>{SIZE_RESTORED, SIZE_MAXIMIZED, SIZE_MINIMIZED, SIZE_RESTORED}));

    // The result tells whether the window was visible before the call, not whether the call
    // worked, so hiding it twice gives TRUE and then FALSE.
    EXPECT_TRUE(ShowWindow(b, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_FALSE(ShowWindow(b, SW_HIDE));
    // WM_WINDOWPOSCHANGING may change the move.
    handler = [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        // Changes the proposal in place and still returns no answer, so the default handling goes
        // on with x at 7 and y at the requested 300.
        if (h == a && m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->x = 7;
        return std::nullopt;
    };
    MoveWindow(a, 300, 300, 200, 150, TRUE);
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.top, 300);
    SetWindowTextW(a, u"Caption");
    EXPECT_EQ(FindWindowW(kClass, u"Caption"), a);
    WCHAR text[4];
    // The buffer length includes the terminating null, so four places hold three characters.
    EXPECT_EQ(GetWindowTextW(a, text, 4), 3);
    EXPECT_EQ(std::u16string(text), u"Cap");
}

}  // namespace
