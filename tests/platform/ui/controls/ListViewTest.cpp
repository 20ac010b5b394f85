#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "platform/ui/afx/CListCtrl.h"

namespace zuvo::test {
namespace {

using ListViewTest = ControlsTest;

std::u16string CellLv(int exchange, int column) {
    std::u16string s = u"x" + std::u16string(static_cast<size_t>(column % 4 + 1), static_cast<char16_t>(u'a' + column));
    for (int n = exchange; n; n /= 10) s.push_back(static_cast<char16_t>(u'0' + n % 10));
    return s;
}

TEST_F(ListViewTest, ProtocolPageKeepsFifteenAutosizedRowsAndItsSelectionMark) {
    // On the host, which records the notices.
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | WS_VSCROLL, CRect(0, 0, 600, 400),
                            CWnd::FromHandle(host_), 98));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    for (int c = 0; c < 11; ++c) {
        std::u16string title = u"Column " + std::u16string(1, static_cast<char16_t>(u'A' + c));
        EXPECT_EQ(list.InsertColumn(c, title.c_str(), LVCFMT_LEFT, 50), c);
    }
    // Sixteen exchanges: the oldest row goes once fifteen are shown.
    for (int e = 1; e <= 16; ++e) {
        if (list.GetItemCount() == 15) list.DeleteItem(0);
        const int row = list.InsertItem(list.GetItemCount(), CellLv(e, 0).c_str());
        for (int c = 1; c < 11; ++c) EXPECT_TRUE(list.SetItemText(row, c, CellLv(e, c).c_str()));
    }
    EXPECT_EQ(list.GetItemCount(), 15);
    EXPECT_EQ(list.GetItemText(0, 0), CString(CellLv(2, 0).c_str()));
    EXPECT_EQ(list.GetItemText(14, 10), CString(CellLv(16, 10).c_str()));
    EXPECT_FALSE(list.SetItemText(0, 11, u"no such column"));

    // After auto-sizing with the header each column holds its title and its widest cell.
    HDC dc = ::GetDC(list.m_hWnd);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (int c = 0; c < 11; ++c) {
        ASSERT_TRUE(list.SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER));
        std::u16string title = u"Column " + std::u16string(1, static_cast<char16_t>(u'A' + c));
        SIZE t{}, cell{};
        GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &t);
        std::u16string widest = CellLv(16, c);
        GetTextExtentPoint32W(dc, widest.c_str(), static_cast<int>(widest.size()), &cell);
        EXPECT_GE(list.GetColumnWidth(c), t.cx) << c;
        EXPECT_GE(list.GetColumnWidth(c), cell.cx) << c;
    }
    ::ReleaseDC(list.m_hWnd, dc);
    EXPECT_FALSE(list.SetColumnWidth(11, 40));

    // A selection by click, told as LVN_ITEMCHANGED and NM_CLICK; the mark
    // read before a refill selects the row with the same text again.
    RECT row{};
    ::SendMessageW(list.m_hWnd, LVM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&row));
    notifyCodes_.clear();
    ClickIn(list.m_hWnd, 10, (row.top + row.bottom) / 2);
    EXPECT_EQ(list.GetItemState(4, LVIS_SELECTED), LVIS_SELECTED);
    ASSERT_FALSE(notifyCodes_.empty());
    EXPECT_EQ(notifyCodes_.front(), LVN_ITEMCHANGED);
    EXPECT_EQ(notifyCodes_.back(), NM_CLICK);
    const int mark = list.GetSelectionMark();
    EXPECT_EQ(mark, 4);
    const CString kept = list.GetItemText(mark, 0);
    list.DeleteAllItems();
    for (int e = 2; e <= 16; ++e) list.InsertItem(list.GetItemCount(), CellLv(e, 0).c_str());
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0) == kept) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);
    EXPECT_EQ(list.GetSelectionMark(), 4);
    EXPECT_FALSE(list.DeleteItem(40));
    list.DestroyWindow();
}

TEST_F(ListViewTest, HeaderEdgeDragResizesItsColumnOnly) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), CWnd::FromHandle(host_), 97));
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 50);
    list.InsertColumn(1, u"Signal", LVCFMT_LEFT, 80);
    list.InsertItem(0, u"Home network");
    RECT row{};
    ::SendMessageW(list.m_hWnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    const int headerY = row.top / 2;  // within the header row, above the first item
    ASSERT_GT(row.top, 0);
    auto drag = [&](int fromX, int toX, int y) { DragIn(list.m_hWnd, POINT{fromX, y}, POINT{toX, y}); };
    // The first column's edge (at 50) dragged to 90: only that column widens.
    drag(51, 91, headerY);
    EXPECT_EQ(list.GetColumnWidth(0), 90);
    EXPECT_EQ(list.GetColumnWidth(1), 80);
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), 0u);
    // Dragged past the column's left side it stays at no width, and can be widened again.
    drag(90, 0, headerY);
    EXPECT_EQ(list.GetColumnWidth(0), 0);
    drag(2, 32, headerY);
    EXPECT_EQ(list.GetColumnWidth(0), 30);
    // A press in the header away from an edge, or on an item row, resizes nothing.
    drag(60, 120, headerY);
    drag(30, 80, (row.top + row.bottom) / 2);
    EXPECT_EQ(list.GetColumnWidth(0), 30);
    EXPECT_EQ(list.GetColumnWidth(1), 80);
    EXPECT_EQ(::GetCapture(), nullptr);
    list.DestroyWindow();
}

// Columns wider than the list scroll sideways under a horizontal bar that
// the list shows itself while they do not fit: the header and the rows move
// together, a press on the bar's right arrow scrolls, and once the columns
// fit again the bar goes and the first column starts at the left edge.
TEST_F(ListViewTest, ColumnsWiderThanTheListScrollSidewaysUnderABarOfItsOwn) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), CWnd::FromHandle(host_), 96));
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, u"Column", LVCFMT_LEFT, 60);
    list.InsertItem(0, u"first");
    auto hasBar = [&list] { return (list.GetStyle() & WS_HSCROLL) != 0; };
    auto rowLeft = [&list] {
        RECT row{};
        ::SendMessageW(list.m_hWnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
        return row;
    };
    EXPECT_FALSE(hasBar()) << "240 pixels of columns fit";

    list.SetColumnWidth(3, 160);
    ASSERT_TRUE(hasBar()) << "340 pixels of columns in 300";
    RECT client{};
    list.GetClientRect(&client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200 - ::GetSystemMetrics(SM_CYHSCROLL));
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(list.m_hWnd, SB_HORZ, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 339);
    EXPECT_EQ(si.nPage, 300u);
    EXPECT_EQ(si.nPos, 0);

    // A press on the bar's right arrow (the bar lies under the client area).
    ClickIn(list.m_hWnd, client.right - 3, client.bottom + 3);
    const int stepped = -rowLeft().left;
    EXPECT_GT(stepped, 0);
    EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_HORZ), stepped);
    // The header moved with the rows: the edge of the first column is now
    // found where it shows.
    list.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(rowLeft().left, -40);
    EXPECT_EQ(rowLeft().right, 300) << "the last column ends at the list's right edge";
    const int headerY = rowLeft().top / 2;
    DragIn(list.m_hWnd, POINT{60 - 40 + 1, headerY}, POINT{60 - 40 + 21, headerY});
    EXPECT_EQ(list.GetColumnWidth(0), 80);
    list.SendMessage(WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(rowLeft().left, 0);
    // The right and left arrow keys scroll a step each way.
    list.SetFocus();
    zuvo::ui::headless::KeyPress(VK_RIGHT);
    Pump();
    EXPECT_EQ(rowLeft().left, -stepped);
    zuvo::ui::headless::KeyPress(VK_LEFT);
    Pump();
    EXPECT_EQ(rowLeft().left, 0);

    // Scrolled, then narrowed until the columns fit: no bar, no offset.
    list.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    list.SetColumnWidth(3, 40);
    list.SetColumnWidth(0, 40);
    EXPECT_FALSE(hasBar());
    EXPECT_EQ(rowLeft().left, 0);
    list.GetClientRect(&client);
    EXPECT_EQ(client.bottom, 200);
    list.DestroyWindow();
}

}  // namespace
}  // namespace zuvo::test
