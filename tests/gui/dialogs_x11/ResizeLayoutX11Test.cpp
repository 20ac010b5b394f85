// A resizable dialog's layout on a real X server: a size change of one pixel
// and its undoing leave every control where it began, and a real drag of the
// bottom border moves the bottom controls by the distance.
#include <gtest/gtest.h>

#include "CResizeDlg.h"
#include "X11TestSupport.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT kLayoutTemplate = 9101;  // resizable; controls 101..105

class ResizeLayoutX11 : public zuvo::test::X11Test {
protected:
    static RECT InParent(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static RECT Outer(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
};

TEST_F(ResizeLayoutX11, OnePixelAndBackLeavesTheControlsAndABorderDragMovesTheBottomOnes) {
    CResizeDlg dlg(kLayoutTemplate, nullptr);
    ASSERT_TRUE(dlg.Create(kLayoutTemplate));
    dlg.ShowWindow(SW_SHOW);
    const uint64_t xid = PlacedXWindow(dlg.m_hWnd);
    ASSERT_NE(xid, 0u);
    PumpUntil([&] { return ActiveXWindow() == xid; }, 3000);
    HWND bottom = ::GetDlgItem(dlg.m_hWnd, 105), fills = ::GetDlgItem(dlg.m_hWnd, 101);
    dlg.SetBottom(105);
    dlg.SetAutoWidthHeight(*dlg.GetDlgItem(101));
    const RECT bottomAt = InParent(bottom), fillsAt = InParent(fills);
    const RECT start = Outer(dlg.m_hWnd);
    const int width = start.right - start.left, height = start.bottom - start.top;

    dlg.SetWindowPos(nullptr, 0, 0, width, height + 1, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(PumpUntil([&] { return InParent(bottom).top == bottomAt.top + 1; })) << InParent(bottom).top;
    dlg.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(PumpUntil([&] {
        const RECT b = InParent(bottom), f = InParent(fills);
        return EqualRect(&b, &bottomAt) && EqualRect(&f, &fillsAt);
    })) << InParent(bottom).top;

    // The bottom border dragged down by a real pointer.
    const RECT now = Outer(dlg.m_hWnd);
    const int x = (now.left + now.right) / 2;
    ASSERT_TRUE(UserDrags({POINT{x, now.bottom - 2}, POINT{x, now.bottom + 13}, POINT{x, now.bottom + 28}}));
    RECT grown{};
    EXPECT_TRUE(PumpUntil([&] {
        grown = Outer(dlg.m_hWnd);
        return grown.bottom - grown.top == height + 30;
    })) << grown.bottom - grown.top;
    EXPECT_EQ(grown.right - grown.left, width);
    EXPECT_TRUE(PumpUntil([&] { return InParent(bottom).top == bottomAt.top + 30; })) << InParent(bottom).top;
    EXPECT_EQ(InParent(fills).bottom, fillsAt.bottom + 30);
    EXPECT_EQ(InParent(fills).right, fillsAt.right);
}

}  // namespace
