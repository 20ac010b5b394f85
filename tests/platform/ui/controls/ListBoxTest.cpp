/*
 * Exercises list boxes through their messages: measuring, stacking, hit testing, selecting,
 * sorting and deleting rows, both owner-drawn and with text. An owner-drawn box asks its parent
 * for heights and comparisons, and the fixture's host answers and records each request. Those
 * records add up, so a test clears a list before the step it wants to look at.
 */
#include <string>

#include "ControlsTestSupport.h"

namespace zuvo::test {
namespace {

using ListBoxTest = ControlsTest;

// Rows of data only: every tenth a caption (20), every seventh tall (83), the rest 16.
UINT ListRowHeight(ULONG_PTR data) { return data % 10 == 0 ? 20u : (data % 7 == 0 ? 83u : 16u); }

TEST_F(ListBoxTest, OwnerDrawVariableRowsMeasureStackHitAndSelect) {
    // Must be set before rows are added, since a variable-height box asks for a row's height when
    // the row comes in.
    rowHeight_ = [](UINT, ULONG_PTR data) { return ListRowHeight(data); };
    HWND box = Make(u"ListBox", u"",
                    LBS_OWNERDRAWVARIABLE | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 10, 10,
                    200, 200, 20);
    Pump();
    for (ULONG_PTR d = 0; d < 30; ++d)
        EXPECT_EQ(SendMessageW(box, LB_ADDSTRING, 0, static_cast<LPARAM>(d)), static_cast<LRESULT>(d));
    // One WM_MEASUREITEM per row, with its data.
    ASSERT_EQ(measures_.size(), 30u);
    // Row n holds the data n, so the index and the data can be checked against each other here and
    // in the drawing records below.
    for (UINT i = 0; i < 30; ++i) {
        EXPECT_EQ(measures_[i].itemID, i);
        EXPECT_EQ(measures_[i].itemData, i);
        EXPECT_EQ(measures_[i].CtlType, ODT_LISTBOX);
    }
    // Rows stack one under the other.
    int y = 0;
    // The bottom of one row must be the top of the next, with no gap. The heights begin 20 for row
    // 0, 16 for rows 1 to 6 and 83 for row 7.
    for (int i = 0; i < 30; ++i) {
        RECT r{};
        ASSERT_EQ(SendMessageW(box, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)), 1);
        EXPECT_EQ(r.top, y) << i;
        EXPECT_EQ(r.bottom - r.top, static_cast<LONG>(ListRowHeight(static_cast<ULONG_PTR>(i)))) << i;
        y = r.bottom;
    }
    EXPECT_EQ(SendMessageW(box, LB_GETITEMHEIGHT, 7, 0), 83);
    // A height of 256 is refused with LB_ERR, while 25 is taken and read back.
    EXPECT_EQ(SendMessageW(box, LB_SETITEMHEIGHT, 3, 256), LB_ERR);
    EXPECT_EQ(SendMessageW(box, LB_SETITEMHEIGHT, 3, 25), 0);
    EXPECT_EQ(SendMessageW(box, LB_GETITEMHEIGHT, 3, 0), 25);
    EXPECT_EQ(SendMessageW(box, LB_GETITEMDATA, 99, 0), LB_ERR);

    // After scrolling, a point names the row drawn there.
    SendMessageW(box, LB_SETTOPINDEX, 12, 0);
    EXPECT_EQ(SendMessageW(box, LB_GETTOPINDEX, 0, 0), 12);
    RECT r14{};
    SendMessageW(box, LB_GETITEMRECT, 14, reinterpret_cast<LPARAM>(&r14));
    // With row 12 at the top, rows 12 and 13 fill 0 to 32, and row 14, a tall one, reaches from 32
    // to 115.
    EXPECT_EQ(r14.top, 16 + 16);  // rows 12 and 13 above it
    LRESULT hit = SendMessageW(box, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, r14.top + 1));
    EXPECT_EQ(LOWORD(hit), 14);
    EXPECT_EQ(HIWORD(hit), 0);
    LRESULT below = SendMessageW(box, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 5000));
    // The high word is 1 when the point is outside the rows' area, 0 when it is inside.
    EXPECT_EQ(HIWORD(below), 1);
    // The scroll bar counts rows and not pixels, so its position equals the top index.
    EXPECT_EQ(GetScrollPos(box, SB_VERT), 12);

    // Extended selection: a click, a Shift click, a Ctrl click.
    draws_.clear();
    RECT r{};
    SendMessageW(box, LB_GETITEMRECT, 12, reinterpret_cast<LPARAM>(&r));
    // The click makes row 12 the anchor. The Shift click then selects 12 to 15, and the Ctrl click
    // takes 13 out again, which leaves 12, 14 and 15.
    ClickIn(box, 5, r.top + 2);
    SendMessageW(box, LB_GETITEMRECT, 15, reinterpret_cast<LPARAM>(&r));
    zuvo::ui::headless::KeyDown(VK_SHIFT);
    ClickIn(box, 5, r.top + 2);
    zuvo::ui::headless::KeyUp(VK_SHIFT);
    SendMessageW(box, LB_GETITEMRECT, 13, reinterpret_cast<LPARAM>(&r));
    zuvo::ui::headless::KeyDown(VK_CONTROL);
    ClickIn(box, 5, r.top + 2);
    zuvo::ui::headless::KeyUp(VK_CONTROL);
    Pump();
    // Room for more than the 30 rows, so the list of selected rows can't be cut short.
    int selected[50] = {};
    ASSERT_EQ(SendMessageW(box, LB_GETSELITEMS, 50, reinterpret_cast<LPARAM>(selected)), 3);
    EXPECT_EQ(selected[0], 12);
    EXPECT_EQ(selected[1], 14);
    EXPECT_EQ(selected[2], 15);
    // One LBN_SELCHANGE for each of the three clicks, however many rows it changed.
    EXPECT_EQ(Count(20, LBN_SELCHANGE), 3);
    EXPECT_FALSE(draws_.empty());
    for (const DrawNotice& d : draws_) EXPECT_EQ(d.data, static_cast<ULONG_PTR>(d.itemId));
    // All deselected with -1; the wheel scrolls by rows.
    SendMessageW(box, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(SendMessageW(box, LB_GETSELCOUNT, 0, 0), 0);
    // One wheel step forward moves the view up three rows, from 12 to 9.
    SendMessageW(box, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
    EXPECT_EQ(SendMessageW(box, LB_GETTOPINDEX, 0, 0), 9);
    // Deleting rows tells the owner each row's data.
    SendMessageW(box, LB_DELETESTRING, 29, 0);
    // The single deletion reports one row and the reset the other 29, which makes 30. Row 29 went
    // first, so its data leads the list.
    SendMessageW(box, LB_RESETCONTENT, 0, 0);
    ASSERT_EQ(deletes_.size(), 30u);
    EXPECT_EQ(deletes_.front().itemData, 29u);
}

// What the owner is told of the box (its id, its width, whether it is
// enabled) follows the box's changes between rows.
TEST_F(ListBoxTest, RowsMeasuredAndDrawnCarryTheBoxsCurrentIdWidthAndState) {
    HWND box = Make(u"ListBox", u"", LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, 10, 10, 200, 100, 20);
    Pump();
    auto clientWidth = [&] {
        RECT rc{};
        GetClientRect(box, &rc);
        return static_cast<UINT>(rc.right);
    };
    // Taken before any row exists, as the width that the first twelve measurements must report.
    const UINT before = clientWidth();
    for (ULONG_PTR d = 0; d < 12; ++d) SendMessageW(box, LB_ADDSTRING, 0, static_cast<LPARAM>(d));
    ASSERT_EQ(measures_.size(), 12u);
    for (const MEASUREITEMSTRUCT& m : measures_) {
        EXPECT_EQ(m.itemWidth, before);
        EXPECT_EQ(m.CtlID, 20u);
    }

    // Cleared before the resize, so the single record expected below also shows that the existing
    // rows are not measured again.
    measures_.clear();
    MoveWindow(box, 10, 10, 260, 100, TRUE);
    // The id changes while the box lives; the next request must carry 21 and not the id from its
    // creation.
    SetWindowLongPtrW(box, GWLP_ID, 21);
    SendMessageW(box, LB_ADDSTRING, 0, 12);
    ASSERT_EQ(measures_.size(), 1u);
    EXPECT_EQ(measures_[0].itemWidth, clientWidth());
    EXPECT_GT(measures_[0].itemWidth, before);
    EXPECT_EQ(measures_[0].CtlID, 21u);

    draws_.clear();
    EnableWindow(box, FALSE);
    // UpdateWindow paints what is invalid and nothing else, so the drawings recorded here show
    // that disabling the box invalidated its rows.
    UpdateWindow(box);
    ASSERT_FALSE(draws_.empty());
    for (const DrawNotice& d : draws_) {
        EXPECT_EQ(d.ctlId, 21u);
        EXPECT_TRUE(d.state & ODS_DISABLED) << d.itemId;
        EXPECT_EQ(d.rect.right, static_cast<LONG>(clientWidth())) << d.itemId;
    }
    draws_.clear();
    EnableWindow(box, TRUE);
    UpdateWindow(box);
    ASSERT_FALSE(draws_.empty());
    for (const DrawNotice& d : draws_) EXPECT_FALSE(d.state & ODS_DISABLED) << d.itemId;
}

TEST_F(ListBoxTest, SortedBoxesOrderByTextOrAskTheOwner) {
    // Without LBS_HASSTRINGS a sorted box can't compare text, so it asks the owner to compare the
    // rows' data.
    HWND owned = Make(u"ListBox", u"", LBS_OWNERDRAWFIXED | LBS_SORT, 10, 10, 100, 100, 21);
    const ULONG_PTR values[] = {50, 10, 40, 20, 30};
    for (ULONG_PTR v : values) SendMessageW(owned, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
    EXPECT_GT(compares_, 0);
    // The values go in unordered and come out as 10, 20, 30, 40, 50, so row i holds 10 * (i + 1).
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SendMessageW(owned, LB_GETITEMDATA, static_cast<WPARAM>(i), 0), 10 * (i + 1));
    // Fixed rows are measured once, at creation.
    EXPECT_EQ(measures_.size(), 1u);

    HWND texts = Make(u"ListBox", u"", LBS_SORT | LBS_NOTIFY | WS_VSCROLL, 120, 10, 120, 100, 22);
    // The order becomes Apple, banana, fig, pear, on which the row numbers below rest.
    for (const char16_t* s : {u"pear", u"Apple", u"fig", u"banana"})
        SendMessageW(texts, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    WCHAR buf[32];
    SendMessageW(texts, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf));
    EXPECT_EQ(std::u16string(buf), u"Apple");
    // The search ignores case and matches a beginning, so "BAN" finds "banana". The exact search
    // needs the whole text, so "fi" doesn't find "fig".
    EXPECT_EQ(SendMessageW(texts, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"BAN")), 1);
    EXPECT_EQ(SendMessageW(texts, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"fi")),
              LB_ERR);
    EXPECT_EQ(SendMessageW(texts, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"pe")), 3);
    EXPECT_EQ(SendMessageW(texts, LB_GETCURSEL, 0, 0), 3);
    // Out of range changes nothing.
    EXPECT_EQ(SendMessageW(texts, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(texts, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessageW(texts, LB_DELETESTRING, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(texts, LB_GETSEL, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(texts, LB_SETSEL, TRUE, 0), LB_ERR);  // not a multiple-selection box
    // Keys move the single selection and tell the parent.
    SetFocus(texts);
    // Home moves the selection from 3 to 0 and Down from 0 to 1, one LBN_SELCHANGE each. The count
    // of 2 also shows that the selections made by message sent none.
    zuvo::ui::headless::KeyPress(VK_HOME);
    zuvo::ui::headless::KeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(SendMessageW(texts, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Count(22, LBN_SELCHANGE), 2);
    EXPECT_EQ(Count(22, LBN_SETFOCUS), 1);
    // -1 clears the selection, and the return value is LB_ERR even though it worked; the next
    // check shows that nothing is selected.
    EXPECT_EQ(SendMessageW(texts, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageW(texts, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, EmptyOwnerDrawnBoxDrawsItsFocusAsItemMinusOne) {
    HWND box = Make(u"ListBox", u"", LBS_OWNERDRAWFIXED, 10, 10, 100, 100, 23);
    Pump();
    // Forgets the first paint, so the last record comes from gaining the focus.
    draws_.clear();
    SetFocus(box);
    Pump();
    ASSERT_FALSE(draws_.empty());
    // With no row to carry the focus, the item id is -1, seen as the largest UINT. An owner's
    // drawing code must not use it as a row index.
    EXPECT_EQ(draws_.back().itemId, static_cast<UINT>(-1));
    EXPECT_EQ(draws_.back().action, ODA_FOCUS);
}

}  // namespace
}  // namespace zuvo::test
