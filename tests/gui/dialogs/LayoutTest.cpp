// The resize layout: recorded controls move and grow by their shares of the
// window's growth; records are replaced in place, adjusted, and dropped when
// their window is gone.
#include <gtest/gtest.h>

#include <climits>

#include "CResizeDlg.h"
#include "DialogTestSupport.h"
#include "platform/ui/WindowMessages.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kLayoutTemplate;
using zuvo::test::RectInParent;

class ResizeLayout : public DialogTest {
protected:
    // The template's five controls recorded by their five ways.
    void RecordAll(CResizeDlg& dlg) {
        for (int id = 101; id <= 105; ++id) before[id - 101] = RectInParent(::GetDlgItem(dlg.m_hWnd, id));
        CWnd* fills = dlg.GetDlgItem(101);
        CWnd* centred = dlg.GetDlgItem(102);
        CWnd* stays = dlg.GetDlgItem(103);
        dlg.SetAutoWidthHeight(*fills);
        dlg.SetAlignCenter(*centred);
        dlg.DontMove(*stays);
        dlg.DefineCtrlPos(104, 0, 0, 50, 50);
        dlg.SetBottom(105);
    }
    CRect before[5];
};

struct Growth {
    const char* name;
    int dx, dy;
    // The expected change of each control: left, top, width, height.
    int change[5][4];
};

TEST_F(ResizeLayout, EachControlTakesItsSharesOfTheGrowthOnly) {
    const Growth cases[] = {
        {"grown 40 by 30", 40, 30, {{0, 0, 40, 30}, {20, 15, 0, 0}, {0, 0, 0, 0}, {0, 0, 20, 15}, {0, 30, 0, 0}}},
        {"grown 25 wide (shares truncate)",
         25,
         0,
         {{0, 0, 25, 0}, {12, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 12, 0}, {0, 0, 0, 0}}},
        {"below the initial size", -30, -20, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"grown far beyond the screen",
         40000,
         40000,
         {{0, 0, 40000, 40000}, {20000, 20000, 0, 0}, {0, 0, 0, 0}, {0, 0, 20000, 20000}, {0, 40000, 0, 0}}},
    };
    for (const Growth& g : cases) {
        SCOPED_TRACE(g.name);
        CResizeDlg dlg(kLayoutTemplate, nullptr);
        ASSERT_TRUE(dlg.Create(kLayoutTemplate));
        RecordAll(dlg);
        const CSize orig = dlg.GetOrigSize();
        dlg.m_ResizeMan.OnSize(orig.cx + g.dx, orig.cy + g.dy);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(101 + i);
            const CRect now = RectInParent(::GetDlgItem(dlg.m_hWnd, 101 + i));
            EXPECT_EQ(now.left - before[i].left, g.change[i][0]);
            EXPECT_EQ(now.top - before[i].top, g.change[i][1]);
            EXPECT_EQ(now.Width() - before[i].Width(), g.change[i][2]);
            EXPECT_EQ(now.Height() - before[i].Height(), g.change[i][3]);
        }
        dlg.DestroyWindow();
    }
}

// The dialog's real size changes, as its window gets them: every control
// moves and grows by its shares of the growth alone, whatever the frame, so a
// change and its undoing leave it where it began.
TEST_F(ResizeLayout, ARealSizeChangeMovesTheControlsByTheGrowthAndItsUndoingPutsThemBack) {
    const struct {
        const char* name;
        UINT templateId;
    } frames[] = {
        {"resizable", zuvo::test::kLayoutTemplate},
        {"resizable, with a menu bar", zuvo::test::kMenuLayoutTemplate},
        {"modal frame", zuvo::test::kModalLayoutTemplate},
    };
    // Each control's shares (x, y, width, height), as RecordAll records them.
    const int shares[5][4] = {{0, 0, 100, 100}, {50, 50, 0, 0}, {0, 0, 0, 0}, {0, 0, 50, 50}, {0, 100, 0, 0}};
    const POINT steps[] = {{1, 1}, {0, 0}, {0, 1}, {0, 0}, {40, 30}, {0, 0}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.name);
        CResizeDlg dlg(frame.templateId, nullptr);
        ASSERT_TRUE(dlg.Create(frame.templateId));
        EXPECT_EQ(::GetMenu(dlg.m_hWnd) != nullptr, frame.templateId == zuvo::test::kMenuLayoutTemplate);
        dlg.ShowWindow(SW_SHOW);
        zuvo::ui::headless::DispatchPending();
        RecordAll(dlg);
        const CRect start = zuvo::test::WindowRect(dlg.m_hWnd);
        for (const POINT& step : steps) {
            SCOPED_TRACE(testing::Message() << "grown " << step.x << " by " << step.y);
            dlg.SetWindowPos(nullptr, 0, 0, start.Width() + step.x, start.Height() + step.y, SWP_NOMOVE | SWP_NOZORDER);
            zuvo::ui::headless::DispatchPending();
            for (int i = 0; i < 5; ++i) {
                SCOPED_TRACE(101 + i);
                const CRect now = RectInParent(::GetDlgItem(dlg.m_hWnd, 101 + i));
                EXPECT_EQ(now.left - before[i].left, step.x * shares[i][0] / 100);
                EXPECT_EQ(now.top - before[i].top, step.y * shares[i][1] / 100);
                EXPECT_EQ(now.Width() - before[i].Width(), step.x * shares[i][2] / 100);
                EXPECT_EQ(now.Height() - before[i].Height(), step.y * shares[i][3] / 100);
            }
        }
        dlg.DestroyWindow();
    }
}

TEST_F(ResizeLayout, RecordsAreReplacedInPlaceAdjustedAndDroppedWithTheirWindow) {
    CResizeDlg dlg(kLayoutTemplate, nullptr);
    ASSERT_TRUE(dlg.Create(kLayoutTemplate));
    RecordAll(dlg);
    CResizeMan& man = dlg.m_ResizeMan;
    const CSize orig = dlg.GetOrigSize();
    HWND centred = ::GetDlgItem(dlg.m_hWnd, 102);

    // Recording a control again keeps one record, in its place, with the new shares.
    dlg.DefineCtrlPos(102, 0, 100, 0, 0);
    ItemLayout* record = man.GetItemLayout(centred);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->xPercent, 0);
    EXPECT_EQ(record->yPercent, 100);
    ItemLayout copy = *record;
    copy.xPercent = 7;
    man.SetItemLayout(&copy);
    EXPECT_EQ(man.GetItemLayout(centred)->xPercent, 7);
    EXPECT_EQ(man.GetItemLayout(centred), record) << "still the one record";
    man.SetItemLayout(nullptr);

    // Expanding and collapsing change the recorded height by the delta.
    HWND half = ::GetDlgItem(dlg.m_hWnd, 104);
    man.UpdateExpandCollapseItem(half, 20, true);
    man.OnSize(orig.cx, orig.cy);
    EXPECT_EQ(RectInParent(half).Height(), before[3].Height() + 20);
    man.UpdateExpandCollapseItem(half, 20, false);
    man.UpdateExpandCollapseItem(half, 20, false);
    man.OnSize(orig.cx, orig.cy);
    EXPECT_EQ(RectInParent(half).Height(), before[3].Height() - 20);
    man.UpdateShowIEControlItem(half, 20, false);
    man.OnSize(orig.cx, orig.cy);
    EXPECT_EQ(RectInParent(half).Height(), before[3].Height());

    // A control moved by hand becomes the record's new top.
    ::SetWindowPos(half, nullptr, before[3].left, before[3].top + 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ChangeDefTop(*CWnd::FromHandle(half));
    man.OnSize(orig.cx, orig.cy);
    EXPECT_EQ(RectInParent(half).top, before[3].top + 9);

    // A destroyed control stops nobody else from moving, and its record goes.
    ::DestroyWindow(::GetDlgItem(dlg.m_hWnd, 101));
    man.OnSize(orig.cx + 40, orig.cy + 30);
    EXPECT_EQ(RectInParent(::GetDlgItem(dlg.m_hWnd, 105)).top, before[4].top + 30);
    EXPECT_EQ(RectInParent(centred).top, before[1].top + 30);

    // Ids the dialog lacks and handles of no window change nothing.
    dlg.DefineCtrlPos(999, 100, 100, 100, 100);
    dlg.SetBottom(998);
    man.DefineCtrlPos(nullptr, 1, 1, 1, 1);
    EXPECT_EQ(man.GetItemLayout(nullptr), nullptr);
    man.OnSize(orig.cx + 40, orig.cy + 30);
    EXPECT_EQ(RectInParent(::GetDlgItem(dlg.m_hWnd, 103)).left, before[2].left);
}

TEST_F(ResizeLayout, TheSizingCorrectionKeepsTheWidthAndTheLeastHeightByEdge) {
    CResizeMan man;
    RECT unchanged{10, 10, 20, 20};
    man.OnSizing(WMSZ_LEFT, &unchanged);  // no window yet: nothing
    EXPECT_EQ(unchanged.right, 20);
    CResizeDlg dlg(kLayoutTemplate, nullptr);
    ASSERT_TRUE(dlg.Create(kLayoutTemplate));
    const CSize orig = dlg.GetOrigSize();
    struct Case {
        UINT edge;
        RECT in;
        RECT out;
    };
    const int w = orig.cx + 4, h = orig.cy;
    const Case cases[] = {
        {WMSZ_LEFT, {50, 100, 500, 100 + h}, {500 - w, 100, 500, 100 + h}},
        {WMSZ_BOTTOMLEFT, {50, 100, 500, 110}, {500 - w, 100, 500, 100 + h}},
        {WMSZ_RIGHT, {100, 100, 120, 100 + h + 9}, {100, 100, 100 + w, 100 + h + 9}},
        {WMSZ_TOP, {100, 300, 100 + w, 310}, {100, 310 - h, 100 + w, 310}},
        {WMSZ_TOPRIGHT, {100, 300, 100 + w + 50, 310}, {100, 310 - h, 100 + w, 310}},
        {WMSZ_BOTTOM, {100, 100, 100 + w, 105}, {100, 100, 100 + w, 100 + h}},
        {0, {0, 0, 40000, 40000}, {0, 0, w, 40000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        RECT r = c.in;
        dlg.m_ResizeMan.OnSizing(static_cast<long>(c.edge), &r);
        EXPECT_TRUE(EqualRect(&r, &c.out)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

}  // namespace
