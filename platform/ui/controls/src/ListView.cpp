// "SysListView32" in report mode: a header row of columns (drawn by the list
// itself) over rows of items, each with a text per column, data and a state
// (selected, focused). State changes are told as LVN_ITEMCHANGED; clicks as
// NM_CLICK and NM_DBLCLK. Columns auto-size to their widest text (and header);
// a column's right edge in the header row can be dragged to resize it.
// Columns wider than the list together scroll sideways under a horizontal
// scroll bar that the list shows and hides itself.
#include <algorithm>
#include <vector>

#include "ControlCommon.h"
#include "platform/ui/CommonControls.h"

namespace zuvo::controls {

namespace {

// The same padding is added twice in LVM_SETCOLUMNWIDTH when a column is sized to its text, so a
// change here moves the drawn text and the computed widths together.
constexpr int kCellPadding = 6;  // on each side of a cell's text
// Counts to both sides of the edge, so an edge at x = 70 is taken from 66 to 74.
constexpr int kEdgeReach = 4;    // how near a column's edge a press takes it
constexpr int kSideStep = 16;    // pixels a line step scrolls sideways

// The width of 50 holds when LVM_INSERTCOLUMNW comes without LVCF_WIDTH.
struct Column {
    std::u16string title;
    int width = 50;
};
// The list of texts may be shorter than the list of columns. Readers must check the index and
// treat a missing text as empty, as Paint and LVM_GETITEMW do.
struct Row {
    std::vector<std::u16string> texts;  // by column
    LPARAM param = 0;
    UINT state = 0;
};
// The whole state of one list window, made at WM_NCCREATE and dropped at WM_NCDESTROY. Row numbers
// kept here (mark, top) are plain indexes, so code that inserts or erases rows has to correct them
// itself.
struct ViewRecord {
    std::vector<Column> columns;
    std::vector<Row> rows;
    DWORD exStyle = 0;
    // The row that last went from unselected to selected, or -1. Inserting and deleting rows
    // shifts it so that it stays with its row.
    int mark = -1;
    // Index of the first row drawn below the header. SetTop limits it so that the last page stays
    // filled.
    int top = 0;
    // How far the columns are scrolled to the left, in pixels.
    int left = 0;
    // Set while the list shows or hides its horizontal bar (which sizes it).
    bool placingBar = false;
    // Belongs to whoever sent WM_SETFONT. The list only selects it and never deletes it.
    HFONT font = nullptr;
    // Line height of the font plus 4, set anew at WM_NCCREATE and WM_SETFONT. Painting, hit
    // testing and paging all compute from it, so they agree on where a row lies.
    int rowHeight = 17;
    // The column whose edge is being dragged, where the drag began and its width then.
    int dragColumn = -1;
    int dragFromX = 0;
    int dragFromWidth = 0;
};

int Count(const ViewRecord& r) { return static_cast<int>(r.rows.size()); }
bool Valid(const ViewRecord& r, int i) { return i >= 0 && i < Count(r); }
// Zero without a header, which makes the rows start at y = 0 and leaves EdgeAt nothing to hit. A
// row height of 17 gives a header of 21.
int HeaderHeight(HWND hwnd, const ViewRecord& r) { return (StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : r.rowHeight + 4; }

// Measures in a memory DC, so no window DC is needed. The old font goes back in before the DC is
// deleted, so that the list's font is not still selected into it.
int MeasureText(const ViewRecord& r, const std::u16string& s) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOr(r.font));
    const int w = TextWidth(dc, s.c_str(), static_cast<int>(s.size()));
    SelectObject(dc, old);
    DeleteDC(dc);
    return w;
}

// The call is synchronous: the parent's handler runs before this returns, which is why the
// structure can live on the stack. The row's param goes along so that the parent can tell the item
// without asking back.
void TellChanged(HWND hwnd, const ViewRecord& r, int item, UINT oldState, UINT newState) {
    NMLISTVIEW nm{};
    nm.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), LVN_ITEMCHANGED};
    nm.iItem = item;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = Valid(r, item) ? r.rows[static_cast<size_t>(item)].param : 0;
    SendMessageW(GetParent(hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Sets the masked state bits of one row (or of all for -1), telling each change.
void SetState(HWND hwnd, ViewRecord& r, int item, UINT state, UINT mask) {
    if (item == -1) {
        for (int i = 0; i < Count(r); ++i) SetState(hwnd, r, i, state, mask);
        return;
    }
    if (!Valid(r, item)) return;
    // Under LVS_SINGLESEL the other rows lose their selection first, each with its own
    // notification, so the parent hears of the deselection before the new selection.
    if ((mask & state & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL))
        for (int i = 0; i < Count(r); ++i)
            if (i != item) SetState(hwnd, r, i, 0, LVIS_SELECTED);
    // Focus is exclusive whatever the style, so WM_KEYDOWN can find the focused row by a plain
    // search.
    if (mask & state & LVIS_FOCUSED)
        for (int i = 0; i < Count(r); ++i)
            if (i != item) SetState(hwnd, r, i, 0, LVIS_FOCUSED);
    Row& row = r.rows[static_cast<size_t>(item)];
    const UINT old = row.state;
    row.state = (row.state & ~mask) | (state & mask);
    // A row that already has the wanted bits causes neither a repaint nor a notification.
    if (row.state == old) return;
    // Only a fresh selection moves the mark. Deselecting a row leaves the mark where it was.
    if ((row.state & LVIS_SELECTED) && !(old & LVIS_SELECTED)) r.mark = item;
    InvalidateRect(hwnd, nullptr, FALSE);
    // Told last, with the row already updated, so a handler that queries the item sees the new
    // state.
    TellChanged(hwnd, r, item, old, row.state);
}

// Counts whole rows only: a client height of 200 with a header of 21 and rows of 17 gives 179 / 17
// = 10. The minimum of 1 keeps page steps and LVM_ENSUREVISIBLE working in a window too low for a
// single row.
int VisibleRows(HWND hwnd, const ViewRecord& r) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return std::max(1, static_cast<int>((rc.bottom - HeaderHeight(hwnd, r)) / std::max(1, r.rowHeight)));
}

int ColumnsWidth(const ViewRecord& r) {
    int width = 0;
    for (const Column& c : r.columns) width += c.width;
    return width;
}

// The horizontal bar is there exactly while the columns are wider than the
// client area (whose width the bar does not change), and the columns'
// offset stays within what the bar can reach.
void UpdateSideBar(HWND hwnd, ViewRecord& r) {
    // ShowScrollBar resizes the client area, and the resulting WM_SIZE comes back here through
    // UpdateScrollBar. The flag ends that inner call early, while UpdateScrollBar still goes on to
    // refresh the vertical page for the new height.
    if (r.placingBar) return;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    const int total = ColumnsWidth(r);
    const bool wide = total > rc.right;
    if (wide != ((StyleOf(hwnd) & WS_HSCROLL) != 0)) {
        r.placingBar = true;
        ShowScrollBar(hwnd, SB_HORZ, wide ? TRUE : FALSE);
        r.placingBar = false;
    }
    // Narrowing a column or widening the window can leave the offset too far right. With columns
    // of 500 in a client of 300 the limit is 200; once everything fits it is 0.
    const int left = std::clamp(r.left, 0, std::max(0, total - static_cast<int>(rc.right)));
    if (left != r.left) {
        r.left = left;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    if (!wide) return;
    // With a maximum of total - 1 and a page of the client width, the thumb stops at total -
    // width, the same limit as the clamp above.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, total - 1, static_cast<UINT>(rc.right), r.left, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
}

// Must run after a change to the row count, the top row or the window size, as the vertical bar
// holds copies of these. The horizontal bar goes first because showing or hiding it changes the
// height that VisibleRows measures.
void UpdateScrollBar(HWND hwnd, ViewRecord& r) {
    UpdateSideBar(hwnd, r);
    if (!(StyleOf(hwnd) & WS_VSCROLL)) return;
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  std::max(0, Count(r) - 1),
                  static_cast<UINT>(VisibleRows(hwnd, r)),
                  r.top,
                  0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Takes unchecked targets: callers pass top - 1 or Count and rely on the clamp. With 100 rows and
// 10 visible the last top is 90; with fewer rows than fit it is 0.
void SetTop(HWND hwnd, ViewRecord& r, int top) {
    top = std::clamp(top, 0, std::max(0, Count(r) - VisibleRows(hwnd, r)));
    if (top == r.top) return;
    r.top = top;
    UpdateScrollBar(hwnd, r);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The sideways counterpart of SetTop, with the same clamp, so WM_HSCROLL can pass offsets below
// zero or past the end.
void SetLeft(HWND hwnd, ViewRecord& r, int left) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    left = std::clamp(left, 0, std::max(0, ColumnsWidth(r) - static_cast<int>(rc.right)));
    if (left == r.left) return;
    r.left = left;
    UpdateScrollBar(hwnd, r);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Client coordinates with both scroll offsets applied. With a header of 21, rows of 17 and top 3,
// item 5 starts at 21 + 2 * 17 = 55. Rows above the top get a rectangle higher than the first
// visible row.
RECT RowRect(HWND hwnd, const ViewRecord& r, int item) {
    const int y = HeaderHeight(hwnd, r) + (item - r.top) * r.rowHeight;
    return RECT{-r.left, y, ColumnsWidth(r) - r.left, y + r.rowHeight};
}

void Paint(HWND hwnd, ViewRecord& r, HDC dc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    // The whole client area is filled here because WM_ERASEBKGND reports the background as done
    // without drawing it.
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, FontOr(r.font));
    // Keeps DrawTextW from painting a background box over the highlight or the header face.
    SetBkMode(dc, TRANSPARENT);
    const int header = HeaderHeight(hwnd, r);
    // The header starts at the same negative offset as the rows, so titles stay above their
    // columns while scrolling sideways.
    int x = -r.left;
    if (header) {
        for (const Column& c : r.columns) {
            RECT cell{x, 0, x + c.width, header};
            FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
            RECT edge = cell;
            DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
            RECT t{cell.left + kCellPadding, cell.top, cell.right - 2, cell.bottom};
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            DrawTextW(dc, c.title.c_str(), static_cast<int>(c.title.size()), &t,
                      DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
            x += c.width;
        }
    }
    const bool full = (r.exStyle & LVS_EX_FULLROWSELECT) != 0;
    // Stops at the first row that would start at or below the bottom edge, so a last row that is
    // only partly visible is still drawn.
    for (int i = r.top; i < Count(r) && header + (i - r.top) * r.rowHeight < rc.bottom; ++i) {
        const Row& row = r.rows[static_cast<size_t>(i)];
        const RECT box = RowRect(hwnd, r, i);
        const bool selected = (row.state & LVIS_SELECTED) != 0;
        x = box.left;
        for (size_t c = 0; c < r.columns.size(); ++c) {
            RECT cell{x, box.top, x + r.columns[c].width, box.bottom};
            // Without LVS_EX_FULLROWSELECT only the first column shows the selection, though the
            // state belongs to the whole row.
            const bool lit = selected && (full || c == 0);
            if (lit) FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            // Either branch yields a temporary string, and binding it to the const reference keeps
            // it alive until the end of this pass.
            const std::u16string& text = c < row.texts.size() ? row.texts[c] : std::u16string();
            RECT t{cell.left + kCellPadding, cell.top, cell.right - 2, cell.bottom};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t,
                      DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            x += r.columns[c].width;
        }
        // Depends on the keyboard focus, which is why WM_SETFOCUS and WM_KILLFOCUS both repaint
        // the list.
        if ((row.state & LVIS_FOCUSED) && GetFocus() == hwnd) {
            RECT f = box;
            DrawFocusRect(dc, &f);
        }
    }
    SelectObject(dc, old);
}

// Looks at the height only, so a press to the right of the last column still hits the row. At y =
// 60 with a header of 21 and rows of 17 the result is top + 39 / 17 = top + 2. The header and the
// space below the last row give -1.
int ItemAt(HWND hwnd, const ViewRecord& r, POINT p) {
    const int header = HeaderHeight(hwnd, r);
    if (p.y < header) return -1;
    const int i = r.top + (p.y - header) / std::max(1, r.rowHeight);
    return Valid(r, i) ? i : -1;
}

// The column whose right edge in the header row is within reach of `p`
// (the rightmost one, so that a column dragged to no width can be widened again), or -1.
int EdgeAt(HWND hwnd, const ViewRecord& r, POINT p) {
    if (p.y < 0 || p.y >= HeaderHeight(hwnd, r)) return -1;
    // Edges are summed in client coordinates: scrolled by 30, a first column of 100 has its edge
    // at 70. A later match replaces an earlier one, so with widths 50 and 0 the second column is
    // found.
    int x = -r.left, found = -1;
    for (size_t i = 0; i < r.columns.size(); ++i) {
        x += r.columns[i].width;
        if (p.x >= x - kEdgeReach && p.x <= x + kEdgeReach) found = static_cast<int>(i);
    }
    return found;
}

// Item -1 tells the parent that the click hit no row; it is sent all the same.
void Notify(HWND hwnd, UINT code, int item, POINT at) {
    NMITEMACTIVATE nm{};
    nm.hdr = NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
    nm.iItem = item;
    nm.ptAction = at;
    SendMessageW(GetParent(hwnd), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

}  // namespace

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The record has to exist before any other message can be handled. A message that finds no
    // record goes to the default procedure.
    if (msg == WM_NCCREATE) {
        ViewRecord* r = MakeRecord<ViewRecord>(hwnd);
        r->rowHeight = LineHeight(nullptr) + 4;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    ViewRecord* rp = RecordOf<ViewRecord>(hwnd);
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    ViewRecord& r = *rp;
    switch (msg) {
    // The reference r is dead after this, so nothing may follow the drop but the return.
    case WM_NCDESTROY: DropRecord<ViewRecord>(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, r, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETFONT:
        r.font = reinterpret_cast<HFONT>(wParam);
        // The row height has to follow the font at once, since painting and hit testing both use
        // it.
        r.rowHeight = LineHeight(r.font) + 4;
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r.font);
    // Asks a dialog to leave the arrow keys to the list instead of moving the focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_SIZE: UpdateScrollBar(hwnd, r); return 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = r.exStyle;
        // A zero mask means that all style bits are replaced. Otherwise only the masked ones
        // change, so a caller can switch one style without knowing the others.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        r.exStyle = (r.exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return r.exStyle;
    case LVM_INSERTCOLUMNW: {
        auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!col) return -1;
        // An index past the end appends the column, and the index really used is returned.
        const int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(r.columns.size()));
        Column c;
        if ((col->mask & LVCF_TEXT) && col->pszText) c.title = col->pszText;
        if (col->mask & LVCF_WIDTH) c.width = col->cx;
        r.columns.insert(r.columns.begin() + at, c);
        // Texts are stored by column number, so each row shifts along with the columns. A row too
        // short to reach the new column needs no entry, as a missing text reads as empty.
        for (Row& row : r.rows)
            if (static_cast<size_t>(at) <= row.texts.size()) row.texts.insert(row.texts.begin() + at, std::u16string());
        UpdateSideBar(hwnd, r);
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case LVM_DELETECOLUMN: {
        const int at = static_cast<int>(wParam);
        if (at < 0 || at >= static_cast<int>(r.columns.size())) return FALSE;
        r.columns.erase(r.columns.begin() + at);
        // Takes out the deleted column's text, or the following texts would show up one column too
        // far to the right.
        for (Row& row : r.rows)
            if (static_cast<size_t>(at) < row.texts.size()) row.texts.erase(row.texts.begin() + at);
        UpdateSideBar(hwnd, r);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        const int at = static_cast<int>(wParam);
        return at >= 0 && at < static_cast<int>(r.columns.size()) ? r.columns[static_cast<size_t>(at)].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        const int at = static_cast<int>(wParam);
        if (at < 0 || at >= static_cast<int>(r.columns.size())) return FALSE;
        // The width is a signed 16-bit value in the low word. Sign extension turns 0xFFFF back
        // into -1, without which the negative LVSCW_ codes would never match.
        int width = static_cast<int>(static_cast<SHORT>(LOWORD(lParam)));
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
            // The widest cell (and with the header, the title too).
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, FontOr(r.font));
            int widest = 0;
            for (const Row& row : r.rows)
                if (static_cast<size_t>(at) < row.texts.size()) {
                    const std::u16string& text = row.texts[static_cast<size_t>(at)];
                    widest = std::max(widest, TextWidth(dc, text.c_str(), static_cast<int>(text.size())));
                }
            SelectObject(dc, old);
            DeleteDC(dc);
            if (width == LVSCW_AUTOSIZE_USEHEADER)
                widest = std::max(widest, MeasureText(r, r.columns[static_cast<size_t>(at)].title));
            // A widest text of 80 pixels gives a column of 92. With no rows and no header text
            // counted, the column is 12 wide.
            width = widest + 2 * kCellPadding;
        }
        // Other negative widths end as 0. Such a column can still be caught by its edge and
        // widened.
        r.columns[static_cast<size_t>(at)].width = std::max(0, width);
        UpdateSideBar(hwnd, r);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMCOUNT: return Count(r);
    case LVM_INSERTITEMW: {
        auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        // An insert creates a whole row, so it is accepted for the first column only. Other
        // columns are filled afterwards through LVM_SETITEMTEXTW.
        if (!item || item->iSubItem != 0) return -1;
        const int at = std::clamp(item->iItem, 0, Count(r));
        Row row;
        // At least one text even when there are no columns yet, so that texts[0] below exists.
        row.texts.resize(std::max<size_t>(1, r.columns.size()));
        if ((item->mask & LVIF_TEXT) && item->pszText) row.texts[0] = item->pszText;
        if (item->mask & LVIF_PARAM) row.param = item->lParam;
        r.rows.insert(r.rows.begin() + at, row);
        // Has to come before SetState. With mark 3, an insert at 1 makes it 4; if the new row is
        // then selected, SetState sets the mark to 1, which a later shift would push off by one.
        if (r.mark >= at) ++r.mark;
        if ((item->mask & LVIF_STATE) && item->stateMask) SetState(hwnd, r, at, item->state, item->stateMask);
        UpdateScrollBar(hwnd, r);
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case LVM_SETITEMTEXTW:
    case LVM_SETITEMW: {
        auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        // The text message carries the row in wParam and the item message carries it in the
        // structure. A null item gives -1 and is refused below.
        const int i = msg == LVM_SETITEMTEXTW ? static_cast<int>(wParam) : (item ? item->iItem : -1);
        if (!item || !Valid(r, i) || item->iSubItem < 0 ||
            item->iSubItem >= static_cast<int>(std::max<size_t>(1, r.columns.size())))
            return FALSE;
        Row& row = r.rows[static_cast<size_t>(i)];
        if (row.texts.size() <= static_cast<size_t>(item->iSubItem))
            row.texts.resize(static_cast<size_t>(item->iSubItem) + 1);
        // LVM_SETITEMTEXTW does not look at the mask. A null text pointer leaves the old text in
        // place.
        if ((msg == LVM_SETITEMTEXTW || (item->mask & LVIF_TEXT)) && item->pszText)
            row.texts[static_cast<size_t>(item->iSubItem)] = item->pszText;
        // Stored before the state is applied, so that LVN_ITEMCHANGED already carries the new
        // param.
        if (msg == LVM_SETITEMW && (item->mask & LVIF_PARAM)) row.param = item->lParam;
        if (msg == LVM_SETITEMW && (item->mask & LVIF_STATE)) SetState(hwnd, r, i, item->state, item->stateMask);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case LVM_GETITEMTEXTW:
    case LVM_GETITEMW: {
        auto* item = reinterpret_cast<LVITEMW*>(lParam);
        const int i = msg == LVM_GETITEMTEXTW ? static_cast<int>(wParam) : (item ? item->iItem : -1);
        if (!item || !Valid(r, i)) return msg == LVM_GETITEMTEXTW ? 0 : FALSE;
        const Row& row = r.rows[static_cast<size_t>(i)];
        size_t n = 0;
        // A buffer size of zero must be kept out, since the subtraction below is unsigned and
        // would wrap to a huge count.
        if ((msg == LVM_GETITEMTEXTW || (item->mask & LVIF_TEXT)) && item->pszText && item->cchTextMax > 0) {
            const std::u16string& text = static_cast<size_t>(item->iSubItem) < row.texts.size() && item->iSubItem >= 0
                                             ? row.texts[static_cast<size_t>(item->iSubItem)]
                                             : u"";
            // The buffer size includes the terminator: "Hello" into 4 characters gives "Hel" and a
            // null, and LVM_GETITEMTEXTW returns 3.
            n = std::min(text.size(), static_cast<size_t>(item->cchTextMax) - 1);
            std::copy_n(text.c_str(), n, item->pszText);
            item->pszText[n] = 0;
        }
        if (msg == LVM_GETITEMTEXTW) return static_cast<LRESULT>(n);
        if (item->mask & LVIF_PARAM) item->lParam = row.param;
        if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        const int i = static_cast<int>(wParam);
        // Row -1 stands for all rows and is passed on, as SetState expands it.
        if (!item || (i != -1 && !Valid(r, i))) return FALSE;
        SetState(hwnd, r, i, item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        const int i = static_cast<int>(wParam);
        return Valid(r, i) ? static_cast<LRESULT>(r.rows[static_cast<size_t>(i)].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_DELETEITEM: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i)) return FALSE;
        r.rows.erase(r.rows.begin() + i);
        // The mark goes away with its row and moves up when an earlier row is deleted: mark 5
        // becomes 4 after deleting row 2.
        if (r.mark == i) r.mark = -1;
        else if (r.mark > i) --r.mark;
        // Keeps the top on an existing row, or at 0 once the list is empty.
        r.top = std::clamp(r.top, 0, std::max(0, Count(r) - 1));
        UpdateScrollBar(hwnd, r);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    // The sideways offset is kept, since the columns remain.
    case LVM_DELETEALLITEMS:
        r.rows.clear();
        r.mark = -1;
        r.top = 0;
        UpdateScrollBar(hwnd, r);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LVM_GETSELECTIONMARK: return r.mark;
    case LVM_SETSELECTIONMARK: {
        const int old = r.mark;
        r.mark = static_cast<int>(lParam);
        return old;
    }
    case LVM_GETNEXTITEM: {
        // LVNI_FOCUSED and LVNI_SELECTED have the same values as the matching LVIS_ bits, so they
        // can be compared with the state directly. With both asked for, a row must have both; with
        // neither, the next row matches.
        const UINT want = static_cast<UINT>(LOWORD(lParam)) & (LVNI_FOCUSED | LVNI_SELECTED);
        // The search begins after the given row, so -1 starts it at row 0.
        for (int i = static_cast<int>(wParam) + 1; i < Count(r); ++i)
            if ((r.rows[static_cast<size_t>(i)].state & want) == want) return i;
        return -1;
    }
    case LVM_GETITEMRECT: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i) || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = RowRect(hwnd, r, i);
        return TRUE;
    }
    case LVM_GETTOPINDEX: return r.top;
    case LVM_ENSUREVISIBLE: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i)) return FALSE;
        // Scrolls no further than needed. With 10 visible rows and top 0, row 25 gives top 16,
        // which puts it last on the page.
        if (i < r.top) SetTop(hwnd, r, i);
        else if (i >= r.top + VisibleRows(hwnd, r)) SetTop(hwnd, r, i - VisibleRows(hwnd, r) + 1);
        return TRUE;
    }
    case WM_VSCROLL: {
        const int page = VisibleRows(hwnd, r);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTop(hwnd, r, r.top - 1); break;
        case SB_LINEDOWN: SetTop(hwnd, r, r.top + 1); break;
        case SB_PAGEUP: SetTop(hwnd, r, r.top - page); break;
        case SB_PAGEDOWN: SetTop(hwnd, r, r.top + page); break;
        case SB_TOP: SetTop(hwnd, r, 0); break;
        // Count is past the last allowed top; the clamp in SetTop turns it into the last full
        // page.
        case SB_BOTTOM: SetTop(hwnd, r, Count(r)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(hwnd, r, static_cast<SHORT>(HIWORD(wParam))); break;
        default: break;
        }
        return 0;
    }
    case WM_HSCROLL: {
        RECT rc{};
        GetClientRect(hwnd, &rc);
        switch (LOWORD(wParam)) {
        case SB_LINELEFT: SetLeft(hwnd, r, r.left - kSideStep); break;
        case SB_LINERIGHT: SetLeft(hwnd, r, r.left + kSideStep); break;
        case SB_PAGELEFT: SetLeft(hwnd, r, r.left - rc.right); break;
        case SB_PAGERIGHT: SetLeft(hwnd, r, r.left + rc.right); break;
        case SB_LEFT: SetLeft(hwnd, r, 0); break;
        case SB_RIGHT: SetLeft(hwnd, r, ColumnsWidth(r)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetLeft(hwnd, r, static_cast<SHORT>(HIWORD(wParam))); break;
        default: break;
        }
        return 0;
    }
    // One notch (120) forward goes up three rows, and two notches back (-240) go down six.
    case WM_MOUSEWHEEL: SetTop(hwnd, r, r.top - 3 * (GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA)); return 0;
    case WM_SETCURSOR: {
        // The message carries no position, so the pointer is read from the screen and converted.
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        if (LOWORD(lParam) == HTCLIENT && (r.dragColumn >= 0 || EdgeAt(hwnd, r, p) >= 0)) {
            SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_MOUSEMOVE:
        // The index is checked again because a column can be deleted while its edge is held.
        if (r.dragColumn >= 0 && r.dragColumn < static_cast<int>(r.columns.size())) {
            // Computed from the width at the press, not from the previous move, so small steps
            // cannot add up to an error. Width 80 pressed at x = 200 becomes 110 at 230 and 0 at
            // 100.
            r.columns[static_cast<size_t>(r.dragColumn)].width = std::max(
                0, r.dragFromWidth + GET_X_LPARAM(lParam) - r.dragFromX);
            UpdateSideBar(hwnd, r);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (r.dragColumn >= 0 && GetCapture() == hwnd) ReleaseCapture();
        r.dragColumn = -1;
        return 0;
    // Also ends the drag when another window takes the capture. The column keeps the width it has
    // reached.
    case WM_CAPTURECHANGED: r.dragColumn = -1; return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Only a single press starts a drag. It returns before Notify, so the parent gets no
        // NM_CLICK for it.
        if (const int edge = msg == WM_LBUTTONDOWN ? EdgeAt(hwnd, r, p) : -1; edge >= 0) {
            r.dragColumn = edge;
            r.dragFromX = p.x;
            r.dragFromWidth = r.columns[static_cast<size_t>(edge)].width;
            SetCapture(hwnd);
            return 0;
        }
        const int i = ItemAt(hwnd, r, p);
        if (msg == WM_LBUTTONDOWN && i >= 0) {
            // Without Ctrl the old selection is cleared first; with Ctrl the row is added to it. A
            // press on empty space leaves the selection alone.
            if (!(wParam & MK_CONTROL)) SetState(hwnd, r, -1, 0, LVIS_SELECTED);
            SetState(hwnd, r, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
        // Sent after the selection has changed, so a click handler that asks for the selected row
        // gets the new one.
        Notify(hwnd, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, i, p);
        return 0;
    }
    case WM_KEYDOWN: {
        // With no focused row this stays -1, so Down leads to row 0, and Up ends there too after
        // the clamp.
        int focus = -1;
        for (int i = 0; i < Count(r); ++i)
            if (r.rows[static_cast<size_t>(i)].state & LVIS_FOCUSED) focus = i;
        int to = focus;
        switch (wParam) {
        case VK_UP: to = focus - 1; break;
        case VK_DOWN: to = focus + 1; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = Count(r) - 1; break;
        case VK_PRIOR: to = focus - VisibleRows(hwnd, r); break;
        case VK_NEXT: to = focus + VisibleRows(hwnd, r); break;
        case VK_LEFT:
        case VK_RIGHT: SendMessageW(hwnd, WM_HSCROLL, wParam == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0); return 0;
        default: return 0;
        }
        // Must stand before the clamp, whose upper limit would be -1 for an empty list, and
        // std::clamp needs a range that is not reversed.
        if (Count(r) == 0) return 0;
        to = std::clamp(to, 0, Count(r) - 1);
        SetState(hwnd, r, -1, 0, LVIS_SELECTED);
        SetState(hwnd, r, to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SendMessageW(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(to), FALSE);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
