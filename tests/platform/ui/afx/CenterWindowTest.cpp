// CWnd::CenterWindow: the left edge at (c.left + c.right) / 2 - width / 2,
// moved back inside the work area, a child inside its parent's client area.
#include <gtest/gtest.h>

#include <algorithm>

#include "MachineRootFixture.h"
#include "platform/ui/Headless.h"
#include "platform/ui/User.h"
#include "platform/ui/afx/Afx.h"

namespace {

// The answer CenterProc gives to WM_QUERYCENTERWND. It is null except around the single call that
// names another window; left set, it would redirect later centring over any owner of this class.
HWND g_alternate = nullptr;

LRESULT CenterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QUERYCENTERWND) return reinterpret_cast<LRESULT>(g_alternate);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class CenterWindowTest : public zuvo::test::MachineRootTest {
protected:
    // Fixes the screen size so the expected numbers do not depend on the host. The bottom 30 rows
    // (738 to 768) lie outside the work area, so clamping to the whole screen would show up in the
    // bottom corner cases.
    void SetUp() override {
        zuvo::ui::headless::SetScreen(1024, 768, kWork);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &CenterProc;
        wc.lpszClassName = u"ZuvoTestCenter";
        RegisterClassExW(&wc);
    }
    // The rectangle holds edges, while the window call wants a size, hence the subtractions. With
    // a parent and WS_CHILD the position counts from the parent's client area.
    HWND Make(DWORD style, RECT r, HWND parent) {
        return CreateWindowExW(0, u"ZuvoTestCenter", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                               parent, nullptr, nullptr, nullptr);
    }
    static constexpr RECT kWork{0, 0, 1024, 738};
};

// What the framework's arithmetic gives for a window of w x h centred on c in area a.
POINT Expected(RECT c, RECT a, int w, int h) {
    // For the top right owner {824, 0, 1024, 150} and a 301 x 201 window, x is 924 - 150 = 774 and
    // y is 75 - 100 = -25. The right edge would be 1075, so x becomes 723, and y is raised to 0.
    int x = (c.left + c.right) / 2 - w / 2, y = (c.top + c.bottom) / 2 - h / 2;
    if (x + w > a.right) x = a.right - w;
    // Tested after the right edge so that the left edge wins when the window is wider than the
    // area. The same order holds for bottom and top.
    if (x < a.left) x = a.left;
    if (y + h > a.bottom) y = a.bottom - h;
    if (y < a.top) y = a.top;
    return POINT{x, y};
}

TEST_F(CenterWindowTest, OverOwnersAtEachCornerAndInTheMiddle) {
    const int w = 301, h = 201;  // odd sizes show the halving
    struct Case {
        const char* where;
        RECT owner;
    } cases[] = {
        {"top left", {0, 0, 200, 150}},      {"top right", {824, 0, 1024, 150}},
        {"bottom left", {0, 588, 200, 738}}, {"bottom right", {824, 588, 1024, 738}},
        {"middle", {411, 300, 611, 451}},    {"partly off the screen", {-100, -50, 100, 100}},
    };
    for (const Case& c : cases) {
        HWND owner = Make(WS_OVERLAPPED | WS_VISIBLE, c.owner, nullptr);
        HWND popup = Make(WS_POPUP, RECT{0, 0, w, h}, owner);
        CWnd::FromHandle(popup)->CenterWindow();
        RECT got;
        GetWindowRect(popup, &got);
        POINT want = Expected(c.owner, kWork, w, h);
        EXPECT_EQ(got.left, want.x) << c.where;
        EXPECT_EQ(got.top, want.y) << c.where;
        EXPECT_GE(got.left, kWork.left) << c.where;
        EXPECT_LE(got.bottom, kWork.bottom) << c.where;
        // Destroying an owner also destroys the popups it owns, so the popup needs no call of its
        // own.
        DestroyWindow(owner);
    }
    // A hidden owner: the work area.
    HWND hidden = Make(WS_OVERLAPPED, RECT{0, 0, 100, 100}, nullptr);
    HWND popup = Make(WS_POPUP, RECT{0, 0, w, h}, hidden);
    CWnd::FromHandle(popup)->CenterWindow();
    RECT got;
    GetWindowRect(popup, &got);
    EXPECT_EQ(got.left, Expected(kWork, kWork, w, h).x);
    EXPECT_EQ(got.top, Expected(kWork, kWork, w, h).y);
    DestroyWindow(hidden);
    CWnd::DeleteTempMap();
}

TEST_F(CenterWindowTest, OwnerNamesAnotherWindowAndChildStaysInItsParent) {
    // The centre of this window is (700, 500), so a 100 x 50 popup lands at (650, 475). Its real
    // owner would have put it at (50, 75), which keeps the two outcomes apart.
    HWND other = Make(WS_OVERLAPPED | WS_VISIBLE, RECT{600, 400, 800, 600}, nullptr);
    HWND owner = Make(WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr);
    HWND popup = Make(WS_POPUP, RECT{0, 0, 100, 50}, owner);
    g_alternate = other;
    CWnd::FromHandle(popup)->CenterWindow();
    g_alternate = nullptr;
    RECT got;
    GetWindowRect(popup, &got);
    EXPECT_EQ(got.left, 650);
    EXPECT_EQ(got.top, 475);

    HWND parent = Make(WS_OVERLAPPED | WS_VISIBLE, RECT{100, 100, 500, 400}, nullptr);
    RECT client;
    GetClientRect(parent, &client);
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 120, 60}, parent);
    CWnd::FromHandle(child)->CenterWindow();
    RECT in;
    GetWindowRect(child, &in);
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    // The child's rectangle comes back in screen coordinates, so the client origin is subtracted
    // first. 60 and 30 are half of the child's 120 x 60.
    EXPECT_EQ(in.left - origin.x, client.right / 2 - 60);
    EXPECT_EQ(in.top - origin.y, client.bottom / 2 - 30);
    // Larger than its parent: pinned to the client area's top left.
    HWND big = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 1000, 1000}, parent);
    CWnd::FromHandle(big)->CenterWindow();
    GetWindowRect(big, &in);
    EXPECT_EQ(in.left, origin.x);
    EXPECT_EQ(in.top, origin.y);
    DestroyWindow(parent);
    DestroyWindow(owner);
    DestroyWindow(other);
    CWnd::DeleteTempMap();
}

}  // namespace
