/*
 * Drives a progress bar through its range, stepping and marquee inside a popup parent. The numeric
 * part reads values back through the control's object, while the marquee part compares one painted
 * row of pixels between message pumps, so it fails if ticks arrive without a visible change.
 */
#include <chrono>
#include <thread>
#include <vector>

#include "ControlsTestSupport.h"
#include "platform/ui/afx/CProgressCtrl.h"

namespace zuvo::test {
namespace {

using ProgressTest = ControlsTest;

std::vector<COLORREF> PixelRowProgress(HWND hwnd, int y) {
    RECT r{};
    GetClientRect(hwnd, &r);
    HDC dc = GetDC(hwnd);
    std::vector<COLORREF> row;
    for (int x = 0; x < r.right; ++x) row.push_back(GetPixel(dc, x, y));
    ReleaseDC(hwnd, dc);
    return row;
}

TEST_F(ProgressTest, RangePositionStepsAndAMarqueeThatMovesOnEachTick) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
    EXPECT_TRUE(InitCommonControlsEx(&icc));
    // A size that does not match the structure has to make the call fail.
    INITCOMMONCONTROLSEX bad{3, ICC_PROGRESS_CLASS};
    EXPECT_FALSE(InitCommonControlsEx(&bad));
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CRect(10, 10, 210, 30), &parent, 70));
    bar.SetRange32(0, 50);
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
    EXPECT_EQ(bar.SetPos(80), 0);
    EXPECT_EQ(bar.GetPos(), 50);  // kept within the range
    bar.SetPos(40);
    // SetStep returns the former step, 10 by default, and StepIt the former position. From 40 a
    // step of 15 reaches 55, which is 5 past the end at 50, so the bar lands on 5.
    EXPECT_EQ(bar.SetStep(15), 10);
    EXPECT_EQ(bar.StepIt(), 40);
    EXPECT_EQ(bar.GetPos(), 5);  // past the end it starts over
    EXPECT_EQ(bar.OffsetPos(20), 5);
    EXPECT_EQ(bar.GetPos(), 25);

    // The marquee style set at run time; each tick moves the running block.
    bar.ModifyStyle(0, PBS_MARQUEE);
    ASSERT_TRUE(bar.SetMarquee(TRUE, 20));
    std::vector<COLORREF> last = PixelRowProgress(bar.m_hWnd, 10);
    int moves = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (moves < 3 && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Pump();
        std::vector<COLORREF> now = PixelRowProgress(bar.m_hWnd, 10);
        // The snapshot is replaced only when it differs, so a wake-up without a repaint does not
        // count as a move.
        if (now != last) ++moves, last = now;
    }
    EXPECT_EQ(moves, 3);
    bar.SetMarquee(FALSE, 0);
    parent.DestroyWindow();
}

}  // namespace
}  // namespace zuvo::test
