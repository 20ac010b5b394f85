// Sizing a window by its frame: a press on a sizing border starts a drag
// whose every step the window may correct through WM_SIZING, and a size the
// display's window manager chooses is offered the same way.
#include <gtest/gtest.h>

#include "UiTest.h"
#include "platform/ui/Backend.h"

namespace {

using zuvo::test::UiTest;
using SizingDrag = UiTest;
namespace hl = zuvo::ui::headless;

RECT WindowRectOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

struct EdgeCase {
    const char* name;
    UINT edge;      // the WMSZ_ value the window hears
    double fx, fy;  // where on the window the press lands (0 left/top, 1 right/bottom, else inside)
    int dx, dy;     // how far the mouse goes
    RECT expected;  // the window rectangle afterwards (the window starts at 100,100 300x200)
};

TEST_F(SizingDrag, EachBorderMovesItsOwnEdgesAndTheWindowHearsEveryStep) {
    const EdgeCase cases[] = {
        {"left", WMSZ_LEFT, 0, 0.5, -30, 7, {70, 100, 400, 300}},
        {"right", WMSZ_RIGHT, 1, 0.5, 40, -3, {100, 100, 440, 300}},
        {"top", WMSZ_TOP, 0.5, 0, 9, -20, {100, 80, 400, 300}},
        {"bottom", WMSZ_BOTTOM, 0.5, 1, 0, 25, {100, 100, 400, 325}},
        {"top left", WMSZ_TOPLEFT, 0, 0, 10, 10, {110, 110, 400, 300}},
        {"top right", WMSZ_TOPRIGHT, 1, 0, 10, 10, {100, 110, 410, 300}},
        {"bottom left", WMSZ_BOTTOMLEFT, 0, 1, -10, 10, {90, 100, 400, 310}},
        {"bottom right", WMSZ_BOTTOMRIGHT, 1, 1, 20, 30, {100, 100, 420, 330}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
        RECT lastProposed{};
        handler = [w, &lastProposed](HWND h, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (h == w && msg == WM_SIZING) lastProposed = *reinterpret_cast<const RECT*>(lParam);
            return std::nullopt;
        };
        hl::DispatchPending();
        ClearLog();
        const RECT r = WindowRectOf(w);
        auto at = [](LONG lo, LONG hi, double f) {
            return f == 0 ? lo + 1 : f == 1 ? hi - 2 : lo + static_cast<LONG>((hi - lo) * f);
        };
        const int x = at(r.left, r.right, c.fx), y = at(r.top, r.bottom, c.fy);
        hl::MouseDown(x, y);
        hl::DispatchPending();
        hl::MouseMove(x + c.dx / 2, y + c.dy / 2);
        hl::MouseMove(x + c.dx, y + c.dy);
        hl::MouseUp(x + c.dx, y + c.dy);
        hl::DispatchPending();
        const RECT got = WindowRectOf(w);
        EXPECT_TRUE(EqualRect(&got, &c.expected))
            << got.left << "," << got.top << "," << got.right << "," << got.bottom;

        std::vector<UINT> order;
        UINT sysCommand = 0;
        for (const auto& s : Log()) {
            if (s.hwnd != w) continue;
            if (s.msg == WM_SYSCOMMAND) sysCommand = static_cast<UINT>(s.wParam);
            if (s.msg == WM_SIZING) {
                EXPECT_EQ(s.wParam, c.edge);
            }
            if (s.msg == WM_ENTERSIZEMOVE || s.msg == WM_SIZING || s.msg == WM_EXITSIZEMOVE) {
                if (order.empty() || order.back() != s.msg) order.push_back(s.msg);
            }
        }
        EXPECT_EQ(sysCommand, SC_SIZE | c.edge);
        EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZING, WM_EXITSIZEMOVE}));
        EXPECT_GE(Count(w, WM_SIZING), 2) << "at least one per move";
        EXPECT_GE(Count(w, WM_SIZE), 1);
        EXPECT_TRUE(EqualRect(&lastProposed, &c.expected));
        EXPECT_EQ(GetCapture(), nullptr);
        handler = nullptr;
        DestroyWindow(w);
    }
}

TEST_F(SizingDrag, TheRectangleTheWindowLeavesIsTheOneApplied) {
    // The window keeps its width and refuses to get lower than 150.
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    handler = [w](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (h != w || msg != WM_SIZING) return std::nullopt;
        auto* rc = reinterpret_cast<RECT*>(lParam);
        if (rc->right - rc->left != 300) {
            if (wParam == WMSZ_LEFT || wParam == WMSZ_TOPLEFT || wParam == WMSZ_BOTTOMLEFT) rc->left = rc->right - 300;
            else rc->right = rc->left + 300;
        }
        if (rc->bottom - rc->top < 150) rc->bottom = rc->top + 150;
        return TRUE;
    };
    hl::DispatchPending();
    hl::MouseDown(101, 200);  // the left border
    hl::DispatchPending();
    hl::MouseMove(40, 200);
    hl::MouseUp(40, 200);
    hl::DispatchPending();
    RECT got = WindowRectOf(w);
    EXPECT_TRUE(SameRect(got, RECT{100, 100, 400, 300}));

    hl::MouseDown(250, 298);  // the bottom border, dragged far up
    hl::DispatchPending();
    hl::MouseMove(250, 120);
    hl::MouseUp(250, 120);
    hl::DispatchPending();
    got = WindowRectOf(w);
    EXPECT_TRUE(SameRect(got, RECT{100, 100, 400, 250}));

    // A size chosen by the window manager passes through the same correction.
    ClearLog();
    zuvo::ui::InputMoved(w, RECT{50, 100, 400, 180});
    hl::DispatchPending();
    got = WindowRectOf(w);
    EXPECT_TRUE(SameRect(got, RECT{100, 100, 400, 250}))
        << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    ASSERT_EQ(Count(w, WM_SIZING), 1);
    for (const auto& s : Log()) {
        if (s.hwnd == w && s.msg == WM_SIZING) {
            EXPECT_EQ(s.wParam, WMSZ_BOTTOMLEFT);
        }
    }
    // A plain move of the window manager asks nothing.
    ClearLog();
    zuvo::ui::InputMoved(w, RECT{120, 130, 420, 280});
    hl::DispatchPending();
    EXPECT_EQ(Count(w, WM_SIZING), 0);
    got = WindowRectOf(w);
    EXPECT_EQ(got.left, 120);
}

TEST_F(SizingDrag, BordersWithoutASizingFrameAndHugeAnswersAreKeptInBounds) {
    // A window without a sizing frame is not sized by its border.
    HWND fixed = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 100, 300, 200);
    hl::DispatchPending();
    SendMessageW(fixed, WM_NCLBUTTONDOWN, HTLEFT, MAKELPARAM(100, 200));
    hl::MouseDown(100, 200);
    hl::MouseMove(50, 200);
    hl::MouseUp(50, 200);
    hl::DispatchPending();
    EXPECT_EQ(Count(fixed, WM_SIZING), 0);
    RECT got = WindowRectOf(fixed);
    EXPECT_EQ(got.right - got.left, 300);
    DestroyWindow(fixed);

    // An answer far beyond any screen is held to the largest side a window may have.
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    handler = [w](HWND h, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (h != w || msg != WM_SIZING) return std::nullopt;
        auto* rc = reinterpret_cast<RECT*>(lParam);
        rc->right = rc->left + 40000;
        rc->bottom = rc->top + 40000;
        return TRUE;
    };
    hl::DispatchPending();
    hl::MouseDown(398, 200);
    hl::DispatchPending();
    hl::MouseMove(420, 200);
    hl::MouseUp(420, 200);
    hl::DispatchPending();
    got = WindowRectOf(w);
    EXPECT_EQ(got.right - got.left, 32767);
    EXPECT_EQ(got.bottom - got.top, 32767);
}

}  // namespace
