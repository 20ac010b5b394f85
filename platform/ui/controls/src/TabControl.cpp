// "SysTabControl32": one row of tabs along the top, each sized to its text
// (and image) in the control's font, the selected one raised.
#include <algorithm>
#include <vector>

#include "ControlCommon.h"
#include "platform/ui/CommonControls.h"

namespace zuvo::controls {

namespace {

// Tab rectangles are not stored: they are computed from the record whenever painting, hit testing
// or a rectangle query needs them, so these agree and work before the first paint. Messages from
// the program change the record and repaint without telling the parent. Choices made by mouse or
// keyboard go through one routine that asks the parent first, changes the selection and then
// reports it. The row height also places the page frame and the page area the parent asks for.
constexpr int kPadding = 6;

struct Tab {
    std::u16string text;
    // An index into the image list; -1 means no image, and then no room is kept for one.
    int image = -1;
    // The caller's own value, handed back by TCM_GETITEMW and passed as item data when the parent
    // draws the tabs.
    LPARAM param = 0;
};
struct TabRecord {
    std::vector<Tab> tabs;
    // Index of the selected tab. The insert and delete handlers keep it on a real tab while there
    // is one, and at -1 when there are none.
    int current = -1;
    HFONT font = nullptr;
    // Set and returned by messages but not destroyed here, so it belongs to the caller.
    HIMAGELIST images = nullptr;
    // Width and height set by TCM_SETITEMSIZE. Each is used on its own, and 0 means that dimension
    // is worked out from the content.
    SIZE fixed{0, 0};
    bool focused = false;
};

int Count(const TabRecord& r) { return static_cast<int>(r.tabs.size()); }
bool Valid(const TabRecord& r, int i) { return i >= 0 && i < Count(r); }

// The larger of text and icon height, each with 6 pixels added: a line of 13 and an icon of 16
// give max(19, 22) = 22. A fixed height wins even when it is smaller than the content.
int RowHeight(const TabRecord& r) {
    int h = LineHeight(r.font) + 6;
    int iw = 0, ih = 0;
    if (r.images && ImageList_GetIconSize(r.images, &iw, &ih)) h = std::max(h, ih + 6);
    return r.fixed.cy > 0 ? r.fixed.cy : h;
}

// Every tab's rectangle, left to right (the selected one two pixels taller).
std::vector<RECT> Layout(const TabRecord& r) {
    std::vector<RECT> out;
    // A memory DC is enough for measuring text, so no window or paint cycle is needed.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOr(r.font));
    int iw = 0, ih = 0;
    if (r.images) ImageList_GetIconSize(r.images, &iw, &ih);
    const int h = RowHeight(r);
    int x = 2;
    for (int i = 0; i < Count(r); ++i) {
        const Tab& t = r.tabs[static_cast<size_t>(i)];
        // With text widths 30 and 40 and no images, the tabs are 42 and 52 wide and start at x = 2
        // and x = 44. The icon's share, iw + 3, must match the shift Paint gives the text.
        int w = r.fixed.cx > 0 ? r.fixed.cx
                               : TextWidth(dc, t.text.c_str(), static_cast<int>(t.text.size())) + 2 * kPadding +
                                     (t.image >= 0 && r.images ? iw + 3 : 0);
        RECT box{x, 2, x + w, 2 + h};
        // The selected box also grows 2 pixels to each side and so overlaps its neighbours. x
        // still advances by the plain width, so selecting a tab does not move the others.
        if (i == r.current) InflateRect(&box, 2, 0), box.top -= 2;
        out.push_back(box);
        x += w;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

HWND NotifyTarget(HWND hwnd) { return GetParent(hwnd); }

// Returns the parent's answer, which UserSelect needs for TCN_SELCHANGING.
LRESULT Tell(HWND hwnd, UINT code) {
    NMHDR h{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
    return SendMessageW(NotifyTarget(hwnd), WM_NOTIFY, h.idFrom, reinterpret_cast<LPARAM>(&h));
}

// The user chose tab `i`: the parent may refuse.
void UserSelect(HWND hwnd, TabRecord& r, int i) {
    // Indexes outside the row are dropped here, so the arrow keys can pass current - 1 or current
    // + 1 unchecked.
    if (!Valid(r, i) || i == r.current) return;
    if (Tell(hwnd, TCN_SELCHANGING)) return;
    // Changed between the two notices: a parent that asks for the selection during TCN_SELCHANGING
    // gets the old tab, and during TCN_SELCHANGE the new one.
    r.current = i;
    InvalidateRect(hwnd, nullptr, TRUE);
    Tell(hwnd, TCN_SELCHANGE);
}

void Paint(HWND hwnd, TabRecord& r, HDC dc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    HBRUSH back = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
    if (back) FillRect(dc, &rc, back);
    const int h = RowHeight(r);
    // The frame starts at 2 + h, exactly where the tab boxes end. It is drawn before the tabs so
    // that the selected one can paint over its top edge.
    RECT page{rc.left, rc.top + 2 + h, rc.right, rc.bottom};
    DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
    HGDIOBJ old = SelectObject(dc, FontOr(r.font));
    SetBkMode(dc, TRANSPARENT);
    const std::vector<RECT> boxes = Layout(r);
    const bool ownerDraw = (StyleOf(hwnd) & TCS_OWNERDRAWFIXED) != 0;
    for (int i = 0; i < Count(r); ++i) {
        RECT box = boxes[static_cast<size_t>(i)];
        const Tab& t = r.tabs[static_cast<size_t>(i)];
        if (i == r.current) {
            // Two rows of face colour, one on each side of the box's bottom line, open the frame
            // under the selected tab so that it seems joined to the page.
            RECT gap{box.left + 1, box.bottom - 1, box.right - 1, box.bottom + 1};
            FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
        }
        RECT edge = box;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        // The parent draws the content of the tab and gets its box and param. The edges are
        // already drawn, while the icon, text and focus rectangle below are skipped.
        if (ownerDraw) {
            DRAWITEMSTRUCT dis{ODT_TAB,
                               static_cast<UINT>(GetDlgCtrlID(hwnd)),
                               static_cast<UINT>(i),
                               ODA_DRAWENTIRE,
                               i == r.current ? ODS_SELECTED : 0u,
                               hwnd,
                               dc,
                               box,
                               static_cast<ULONG_PTR>(t.param)};
            SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        RECT text = box;
        text.left += kPadding;
        if (t.image >= 0 && r.images) {
            int iw = 0, ih = 0;
            ImageList_GetIconSize(r.images, &iw, &ih);
            // Centred vertically: a box from 2 to 24 with a 16-pixel icon gives (26 - 16) / 2 = 5.
            ImageList_Draw(r.images, t.image, dc, text.left, (box.top + box.bottom - ih) / 2, 0);
            text.left += iw + 3;
        }
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextW(dc, t.text.c_str(), static_cast<int>(t.text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (i == r.current && r.focused) {
            RECT f = box;
            InflateRect(&f, -3, -3);
            DrawFocusRect(dc, &f);
        }
    }
    SelectObject(dc, old);
}

// Changes only the fields named in the mask; the others keep their values, which for a new tab are
// the defaults. The text is copied into the tab.
bool Fill(TabRecord& r, int i, const TCITEMW* item) {
    if (!item || !Valid(r, i)) return false;
    Tab& t = r.tabs[static_cast<size_t>(i)];
    if ((item->mask & TCIF_TEXT) && item->pszText) t.text = item->pszText;
    if (item->mask & TCIF_IMAGE) t.image = item->iImage;
    if (item->mask & TCIF_PARAM) t.param = item->lParam;
    return true;
}

}  // namespace

LRESULT TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // After creating the record this message runs on to DefWindowProcW at the end, which has to
    // accept it for the window to be created.
    if (msg == WM_NCCREATE) MakeRecord<TabRecord>(hwnd);
    TabRecord* rp = RecordOf<TabRecord>(hwnd);
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    TabRecord& r = *rp;
    switch (msg) {
    case WM_NCDESTROY: DropRecord<TabRecord>(hwnd); return 0;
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
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r.font);
    // Makes a dialog leave the arrow keys to this control instead of moving the focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        r.focused = msg == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TCM_GETITEMCOUNT: return Count(r);
    case TCM_INSERTITEMW: {
        auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        int i = static_cast<int>(wParam);
        if (!item || i < 0) return -1;
        // An index past the end appends: 99 with three tabs becomes 3, and that is the index
        // returned.
        i = std::min(i, Count(r));
        r.tabs.insert(r.tabs.begin() + i, Tab{});
        Fill(r, i, item);
        // Inserting at or before the selection pushes it one to the right, so the same tab stays
        // selected.
        if (r.current >= i) ++r.current;
        if (r.current < 0) r.current = 0;  // the first tab is selected
        InvalidateRect(hwnd, nullptr, TRUE);
        return i;
    }
    case TCM_SETITEMW: {
        if (!Fill(r, static_cast<int>(wParam), reinterpret_cast<const TCITEMW*>(lParam))) return FALSE;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!item || !Valid(r, i)) return FALSE;
        const Tab& t = r.tabs[static_cast<size_t>(i)];
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            // One place is kept for the terminator: with cchTextMax 5, "General" comes back as
            // "Gene".
            const size_t n = std::min(t.text.size(), static_cast<size_t>(item->cchTextMax) - 1);
            std::copy_n(t.text.c_str(), n, item->pszText);
            item->pszText[n] = 0;
        }
        if (item->mask & TCIF_IMAGE) item->iImage = t.image;
        if (item->mask & TCIF_PARAM) item->lParam = t.param;
        if (item->mask & TCIF_STATE) item->dwState = 0;
        return TRUE;
    }
    case TCM_DELETEITEM: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i)) return FALSE;
        r.tabs.erase(r.tabs.begin() + i);
        // A deleted selection moves to the tab now in its place (or the last one).
        if (r.current > i || r.current >= Count(r)) --r.current;
        // Repeats what the step above gives for the last tab, where 0 >= 0 takes the selection to
        // -1.
        if (Count(r) == 0) r.current = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        r.tabs.clear();
        r.current = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL: return r.current;
    // Returns the previous index and, unlike UserSelect, sends no notices.
    case TCM_SETCURSEL: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i)) return -1;
        const int old = r.current;
        r.current = i;
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_GETITEMRECT: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i) || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = Layout(r)[static_cast<size_t>(i)];
        return TRUE;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info) return -1;
        // The boxes are tried from left to right, so where the selected tab overlaps its left
        // neighbour the point counts as the neighbour's.
        const std::vector<RECT> boxes = Layout(r);
        for (int i = 0; i < Count(r); ++i)
            if (PtInRect(&boxes[static_cast<size_t>(i)], info->pt)) {
                info->flags = TCHT_ONITEM;
                return i;
            }
        info->flags = TCHT_NOWHERE;
        return -1;
    }
    case TCM_SETIMAGELIST: {
        HIMAGELIST old = r.images;
        r.images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(r.images);
    case TCM_SETITEMSIZE: {
        const LRESULT old = MAKELRESULT(r.fixed.cx, r.fixed.cy);
        r.fixed = SIZE{LOWORD(lParam), HIWORD(lParam)};
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case TCM_ADJUSTRECT: {
        // The page area below the row of tabs and inside the frame, or the
        // control around a page area.
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return 0;
        // The 2 pixels above the row, the row itself and the 2-pixel frame edge. With a row of 22
        // this is 26, so a control of 0,0,200,100 has the page area 2,26,198,98.
        const int top = 2 + RowHeight(r) + 2;
        // The exact reverse of the other branch: a nonzero wParam turns a page area into the
        // control around it.
        if (wParam) rect->left -= 2, rect->right += 2, rect->top -= top, rect->bottom += 2;
        else rect->left += 2, rect->right -= 2, rect->top += top, rect->bottom -= 2;
        return 0;
    }
    case WM_LBUTTONDOWN: {
        TCHITTESTINFO info{POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0};
        // The hit test goes through the window as a message, so a procedure that subclasses the
        // control can answer it.
        const int i = static_cast<int>(SendMessageW(hwnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        if (i >= 0) {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            UserSelect(hwnd, r, i);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
        const int n = Count(r);
        // Without tabs the modulo below would divide by zero.
        if (n == 0) return 0;
        // Ctrl+Tab wraps round: with 3 tabs, Shift from 0 gives (0 + 2) % 3 = 2. The arrow keys
        // stop at the ends instead.
        if (wParam == VK_TAB && ctrl) UserSelect(hwnd, r, (r.current + (shift ? n - 1 : 1)) % n);
        else if (wParam == VK_LEFT) UserSelect(hwnd, r, r.current - 1);
        else if (wParam == VK_RIGHT) UserSelect(hwnd, r, r.current + 1);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
