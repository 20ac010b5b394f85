// The framework's control objects: owner drawing reaches their overrides
// through the parent's reflection, and their calls reach the windows.
#include <vector>

#include "ControlsTestSupport.h"
#include "platform/ui/afx/CButton.h"
#include "platform/ui/afx/CComboBox.h"
#include "platform/ui/afx/CEdit.h"
#include "platform/ui/afx/CListBox.h"
#include "platform/ui/afx/CScrollBar.h"
#include "platform/ui/afx/CStatic.h"

namespace zuvo::test {
namespace {

// Records which rows the parent hands back for measuring, drawing and deleting. The height depends
// on the row's data, so a wrong row would show up as a wrong height.
class RowListFw : public CListBox {
public:
    std::vector<UINT> measured, drawn;
    int compared = 0;
    std::vector<ULONG_PTR> deleted;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override {
        measured.push_back(item->itemID);
        item->itemHeight = 16 + static_cast<UINT>(item->itemData);
    }
    int CompareItem(LPCOMPAREITEMSTRUCT item) override {
        ++compared;
        // The values are made signed before the subtraction: 10 against 30 gives -20, which sorts
        // 10 first, where unsigned values would wrap.
        return static_cast<int>(item->itemData1) - static_cast<int>(item->itemData2);
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override { drawn.push_back(item->itemID); }
    void DeleteItem(LPDELETEITEMSTRUCT item) override { deleted.push_back(item->itemData); }
};

// Keeps the selected bit alone, so focus or other state bits don't disturb the comparison.
class PaintedButtonFw : public CButton {
public:
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT item) override { states.push_back(item->itemState & ODS_SELECTED); }
};

using FrameworkControlsTest = ControlsTest;

TEST_F(FrameworkControlsTest, OwnerDrawingReachesTheControlObjects) {
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    RowListFw list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_SORT | WS_VSCROLL,
                            CRect(10, 10, 200, 200), &parent, 60));
    // The box has no LBS_HASSTRINGS, so the pointer-sized value itself becomes the row's data and
    // is not read as text. Sorting leaves 10, 20, 30.
    for (ULONG_PTR d : {30u, 10u, 20u}) list.AddString(reinterpret_cast<LPCWSTR>(d));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_GT(list.compared, 0);
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(2), 30u);
    EXPECT_EQ(list.measured.size(), 3u);
    // Row 0 holds 10 and is 16 + 10 = 26 high. Row 1 therefore starts at 26, and a point at y = 30
    // falls in it.
    EXPECT_EQ(list.GetItemHeight(0), 26);
    CRect r;
    list.GetItemRect(1, &r);
    EXPECT_EQ(r.top, 26);
    // Starts as TRUE, so the check for FALSE shows that the call wrote it.
    BOOL outside = TRUE;
    EXPECT_EQ(list.ItemFromPoint(CPoint(5, 30), outside), 1u);
    EXPECT_FALSE(outside);
    list.UpdateWindow();
    EXPECT_EQ(list.drawn.size(), 3u);
    list.ResetContent();
    EXPECT_EQ(list.deleted.size(), 3u);

    PaintedButtonFw button;
    ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(220, 10, 300, 40), &parent, 61));
    button.UpdateWindow();
    // Drops the states of the first paint; what follows must be exactly one drawing for the press
    // and one for the release.
    button.states.clear();
    button.SetState(TRUE);
    button.SetState(FALSE);
    const std::vector<UINT> expected = {ODS_SELECTED, 0u};
    EXPECT_EQ(button.states, expected);

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 220, 200, 242), &parent, 62));
    edit.SetWindowText(u"framework");
    edit.SetSel(0, 5);
    int a = 0, b = 0;
    edit.GetSel(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 5);
    edit.LimitText(4);
    EXPECT_EQ(edit.GetLimitText(), 4u);
    edit.SetPasswordChar(0x25CF);
    EXPECT_EQ(edit.GetPasswordChar(), 0x25CF);

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(220, 60, 380, 200), &parent, 63));
    combo.AddString(u"one");
    combo.AddString(u"two");
    // -1 starts the search at the first row, and "tw" matches the beginning of "two".
    EXPECT_EQ(combo.SelectString(-1, u"tw"), 1);
    CString text;
    combo.GetLBText(1, text);
    EXPECT_EQ(text, CString(u"two"));

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(10, 250, 200, 267), &parent, 64));
    bar.SetScrollRange(0, 50);
    // 80 lies past the range and is cut to its maximum, 50.
    bar.SetScrollPos(80);
    EXPECT_EQ(bar.GetScrollPos(), 50);

    CStatic label;
    ASSERT_TRUE(label.Create(u"label", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(220, 220, 300, 240), &parent));

    // The window's own bar.
    parent.ModifyStyle(0, WS_VSCROLL, SWP_FRAMECHANGED);
    // With a maximum of 40 and a page of 10 the last position is 40 - 10 + 1 = 31, so the 35 asked
    // for becomes 31.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 40, 10, 35, 0};
    parent.SetScrollInfo(SB_VERT, &si);
    EXPECT_EQ(parent.GetScrollPos(SB_VERT), 31);
    EXPECT_EQ(parent.GetScrollLimit(SB_VERT), 31);
    // Takes the child windows down as well, while their control objects still exist.
    parent.DestroyWindow();
}

}  // namespace
}  // namespace zuvo::test
