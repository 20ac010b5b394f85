// "ListBox" (and "ComboLBox", the drop-down list of a combo box): items with
// text or data, single, multiple or extended selection, fixed or variable
// owner-drawn rows, keys, the wheel and the vertical bar.
#include <algorithm>
#include <vector>

#include "ControlCommon.h"

namespace zuvo::controls {

namespace {

struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
    int height = 0;
    bool selected = false;
};

enum class Selection { None, Single, Multiple, Extended };

struct ListRecord {
    std::vector<Item> items;
    int top = 0;
    int caret = 0;
    int anchor = 0;
    int itemHeight = 13;
    int extent = 0;
    HFONT font = nullptr;
    bool focused = false;
    bool tracking = false;
    bool comboList = false;  // the drop-down list of a combo box
    HWND combo = nullptr;    // and that combo box (its owner is the combo box's top-level window)
    int comboStart = -1;     // the selection when the list dropped
    bool redraw = true;      // WM_SETREDRAW: while off, a fill neither draws nor keeps the bar up to date
};

constexpr int kMaxItemHeight = 255;

// The style, parent, id and size of the box whose message is being handled,
// read in one look when the message begins and kept for the looks at them
// each row takes: a change of style, size or state arrives as a message to
// the box and reads them again. Another box's message in between leaves
// them to that box, and the plain calls answer.
// One thread-local record (each thread-local of a shared library is found
// by a call of its own).
struct BoxLook {
    HWND of = nullptr;
    zuvo::ui::WindowFacts facts;
};
thread_local BoxLook t_box;
void LookAtBox(HWND hwnd) {
    BoxLook& b = t_box;
    b.of = zuvo::ui::LookAtWindow(hwnd, &b.facts) ? hwnd : nullptr;
}
DWORD Style(HWND hwnd) {
    const BoxLook& b = t_box;
    return hwnd == b.of ? b.facts.style : StyleOf(hwnd);
}
HWND ParentOf(HWND hwnd) {
    const BoxLook& b = t_box;
    return hwnd == b.of ? b.facts.parent : GetParent(hwnd);
}
int IdOf(HWND hwnd) {
    const BoxLook& b = t_box;
    return hwnd == b.of ? b.facts.id : GetDlgCtrlID(hwnd);
}
RECT ClientOf(HWND hwnd) {
    const BoxLook& b = t_box;
    if (hwnd == b.of) return b.facts.client;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return rc;
}
bool OwnerDraw(HWND hwnd) { return (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(HWND hwnd) { return (Style(hwnd) & LBS_OWNERDRAWVARIABLE) != 0; }
bool HasStrings(HWND hwnd) { return !OwnerDraw(hwnd) || (Style(hwnd) & LBS_HASSTRINGS); }

Selection SelectionOf(HWND hwnd) {
    const DWORD s = Style(hwnd);
    if (s & LBS_NOSEL) return Selection::None;
    if (s & LBS_EXTENDEDSEL) return Selection::Extended;
    if (s & LBS_MULTIPLESEL) return Selection::Multiple;
    return Selection::Single;
}
bool MultiSelect(HWND hwnd) {
    Selection s = SelectionOf(hwnd);
    return s == Selection::Multiple || s == Selection::Extended;
}

int Count(const ListRecord& r) { return static_cast<int>(r.items.size()); }
bool Valid(const ListRecord& r, int i) { return i >= 0 && i < Count(r); }

// The owner-draw and notice target: the parent, or the combo box a drop-down list belongs to.
HWND Owner(HWND hwnd) {
    ListRecord* r = RecordOf<ListRecord>(hwnd);
    return r && r->comboList ? r->combo : ParentOf(hwnd);
}
HWND Owner(HWND hwnd, const ListRecord& r) { return r.comboList ? r.combo : ParentOf(hwnd); }
UINT OwnerDrawType(const ListRecord& r) { return r.comboList ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT CtlId(HWND hwnd, const ListRecord& r) {
    return static_cast<UINT>(r.comboList ? GetDlgCtrlID(Owner(hwnd, r)) : IdOf(hwnd));
}

void NotifyList(HWND hwnd, UINT code) {
    ListRecord* r = RecordOf<ListRecord>(hwnd);
    if (r->comboList) SendMessageW(r->combo, WM_COMMAND, MAKEWPARAM(0, code), reinterpret_cast<LPARAM>(hwnd));
    else if (Style(hwnd) & LBS_NOTIFY) Notify(hwnd, code);
}

int HeightOf(HWND hwnd, const ListRecord& r, int i) {
    return Variable(hwnd) ? r.items[static_cast<size_t>(i)].height : r.itemHeight;
}

int ClientHeight(HWND hwnd) { return ClientOf(hwnd).bottom; }

// How many rows fit from `top` down.
int RowsFrom(HWND hwnd, const ListRecord& r, int top) {
    int h = ClientHeight(hwnd), n = 0;
    for (int i = top; i < Count(r); ++i) {
        h -= HeightOf(hwnd, r, i);
        if (h < 0) break;
        ++n;
    }
    return std::max(1, n);
}

// The smallest top at which the last row is fully shown.
int MaxTop(HWND hwnd, const ListRecord& r) {
    int h = ClientHeight(hwnd), i = Count(r);
    while (i > 0 && h - HeightOf(hwnd, r, i - 1) >= 0) h -= HeightOf(hwnd, r, --i);
    return std::min(i, std::max(0, Count(r) - 1));
}

RECT ItemRect(HWND hwnd, const ListRecord& r, int i) {
    const RECT rc = ClientOf(hwnd);
    if (Count(r) == 0) return RECT{0, 0, std::max<LONG>(rc.right, r.extent), r.itemHeight};  // where the focus shows
    int y = 0;
    if (i >= r.top)
        for (int k = r.top; k < i; ++k) y += HeightOf(hwnd, r, k);
    else
        for (int k = i; k < r.top; ++k) y -= HeightOf(hwnd, r, k);
    return RECT{0, y, std::max<LONG>(rc.right, r.extent), y + (Valid(r, i) ? HeightOf(hwnd, r, i) : r.itemHeight)};
}

void UpdateScrollBar(HWND hwnd, const ListRecord& r) {
    if (!(Style(hwnd) & WS_VSCROLL)) return;
    SCROLLINFO si{sizeof si,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  0,
                  std::max(0, Count(r) - 1),
                  static_cast<UINT>(RowsFrom(hwnd, r, r.top)),
                  r.top,
                  0};
    if (Count(r) == 0) si.nPage = 1;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    if (Style(hwnd) & WS_HSCROLL) {
        RECT rc{};
        GetClientRect(hwnd, &rc);
        SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE, 0, std::max(0, r.extent - 1), static_cast<UINT>(rc.right), 0, 0};
        SetScrollInfo(hwnd, SB_HORZ, &h, TRUE);
    }
}

void Refresh(HWND hwnd, const ListRecord& r) {
    if (!r.redraw) return;
    UpdateScrollBar(hwnd, r);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void SetTop(HWND hwnd, ListRecord& r, int top) {
    top = std::clamp(top, 0, MaxTop(hwnd, r));
    if (top == r.top) return;
    r.top = top;
    Refresh(hwnd, r);
}

void ShowRow(HWND hwnd, ListRecord& r, int i) {
    if (!Valid(r, i)) return;
    if (i < r.top) return SetTop(hwnd, r, i);
    int top = r.top;
    while (top < i && i >= top + RowsFrom(hwnd, r, top)) ++top;
    SetTop(hwnd, r, top);
}

void DrawRow(HWND hwnd, ListRecord& r, HDC dc, int i, UINT action) {
    RECT box = ItemRect(hwnd, r, i);
    const bool enabled = !(Style(hwnd) & WS_DISABLED);
    if (OwnerDraw(hwnd)) {
        UINT state = 0;
        if (Valid(r, i) && r.items[static_cast<size_t>(i)].selected) state |= ODS_SELECTED;
        if (r.focused && i == r.caret) state |= ODS_FOCUS;
        if (!enabled) state |= ODS_DISABLED;
        DRAWITEMSTRUCT dis{OwnerDrawType(r),
                           CtlId(hwnd, r),
                           static_cast<UINT>(i),
                           action,
                           state,
                           hwnd,
                           dc,
                           box,
                           Valid(r, i) ? r.items[static_cast<size_t>(i)].data : 0};
        SendMessageW(Owner(hwnd, r), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (!Valid(r, i)) {
        if (r.focused) DrawFocusRect(dc, &box);
        return;
    }
    const Item& item = r.items[static_cast<size_t>(i)];
    const COLORREF text = GetTextColor(dc);
    if (item.selected) {
        FillRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    RECT t = box;
    t.left += 2;
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextColor(dc, text);
    if (r.focused && i == r.caret) DrawFocusRect(dc, &box);
}

void Paint(HWND hwnd, ListRecord& r, HDC dc) {
    RECT rc = ClientOf(hwnd);
    HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORLISTBOX);
    if (brush) FillRect(dc, &rc, brush);
    HGDIOBJ old = SelectObject(dc, FontOr(r.font));
    SetBkMode(dc, TRANSPARENT);
    if (Count(r) == 0) {
        // An empty box shows only where the focus is.
        if (r.focused) DrawRow(hwnd, r, dc, -1, ODA_FOCUS);
    } else {
        int y = 0;
        for (int i = r.top; i < Count(r) && y < rc.bottom; ++i) {
            DrawRow(hwnd, r, dc, i, ODA_DRAWENTIRE);
            y += HeightOf(hwnd, r, i);
        }
    }
    SelectObject(dc, old);
}

void RedrawRow(HWND hwnd, ListRecord& r, int i) {
    if (!Valid(r, i) && Count(r) > 0) return;
    RECT box = ItemRect(hwnd, r, i);
    InvalidateRect(hwnd, &box, TRUE);
}

void Measure(HWND hwnd, ListRecord& r, int i) {
    Item& item = r.items[static_cast<size_t>(i)];
    MEASUREITEMSTRUCT mis{OwnerDrawType(r),
                          CtlId(hwnd, r),
                          static_cast<UINT>(i),
                          0,
                          static_cast<UINT>(r.itemHeight),
                          HasStrings(hwnd) ? reinterpret_cast<ULONG_PTR>(item.text.c_str()) : item.data};
    mis.itemWidth = static_cast<UINT>(ClientOf(hwnd).right);
    SendMessageW(Owner(hwnd, r), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    item.height = static_cast<int>(std::min<UINT>(mis.itemHeight, kMaxItemHeight));
}

// Case-insensitive (ASCII letters) comparison of item texts.
int CompareText(const std::u16string& a, const std::u16string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x -= 32;
        if (y >= u'a' && y <= u'z') y -= 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareNew(HWND hwnd, ListRecord& r, const Item& fresh, int i) {
    const Item& other = r.items[static_cast<size_t>(i)];
    if (HasStrings(hwnd)) return CompareText(fresh.text, other.text);
    // Rows without text are ordered by their owner; the new row is item 1 with index -1.
    COMPAREITEMSTRUCT cis{OwnerDrawType(r), CtlId(hwnd, r),       hwnd,       static_cast<UINT>(-1),
                          fresh.data,       static_cast<UINT>(i), other.data, 0x0400};
    return static_cast<int>(SendMessageW(Owner(hwnd), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
}

int Insert(HWND hwnd, ListRecord& r, int index, LPARAM value, bool sorted) {
    Item item;
    const bool hasStrings = HasStrings(hwnd);
    if (hasStrings) item.text = value ? reinterpret_cast<LPCWSTR>(value) : u"";
    else item.data = static_cast<ULONG_PTR>(value);
    if (sorted) {
        // After every row that does not sort after it.
        int lo = 0, hi = Count(r);
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (CompareNew(hwnd, r, item, mid) < 0) hi = mid;
            else lo = mid + 1;
        }
        index = lo;
    } else if (index == -1) {
        index = Count(r);
    } else if (index < 0 || index > Count(r)) {
        return LB_ERR;
    }
    item.height = r.itemHeight;
    r.items.insert(r.items.begin() + index, std::move(item));
    if (Count(r) > 1 && r.caret >= index) ++r.caret;
    if (Count(r) > 1 && r.anchor >= index) ++r.anchor;
    if (Variable(hwnd)) Measure(hwnd, r, index);
    Refresh(hwnd, r);
    return index;
}

void Deleted(HWND hwnd, ListRecord& r, int i) {
    const Item& item = r.items[static_cast<size_t>(i)];
    if (!OwnerDraw(hwnd) && item.data == 0) return;
    DELETEITEMSTRUCT dis{OwnerDrawType(r), CtlId(hwnd, r), static_cast<UINT>(i), hwnd, item.data};
    SendMessageW(Owner(hwnd), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

int Delete(HWND hwnd, ListRecord& r, int i) {
    if (!Valid(r, i)) return LB_ERR;
    Deleted(hwnd, r, i);
    r.items.erase(r.items.begin() + i);
    if (r.caret > i || r.caret >= Count(r)) r.caret = std::max(0, r.caret - 1);
    if (r.anchor > i || r.anchor >= Count(r)) r.anchor = std::max(0, r.anchor - 1);
    // A list at its top stays there: only a scrolled one may have to come up.
    if (r.top > 0) r.top = std::clamp(r.top, 0, MaxTop(hwnd, r));
    Refresh(hwnd, r);
    return Count(r);
}

void Reset(HWND hwnd, ListRecord& r) {
    for (int i = 0; i < Count(r); ++i) Deleted(hwnd, r, i);
    r.items.clear();
    r.top = r.caret = r.anchor = 0;
    Refresh(hwnd, r);
}

int CurSel(const ListRecord& r) {
    for (int i = 0; i < Count(r); ++i)
        if (r.items[static_cast<size_t>(i)].selected) return i;
    return LB_ERR;
}

// Selects only `i` (or nothing for -1); true when the selection changed.
bool SelectOnly(HWND hwnd, ListRecord& r, int i) {
    bool changed = false;
    for (int k = 0; k < Count(r); ++k) {
        bool want = k == i;
        if (r.items[static_cast<size_t>(k)].selected != want) {
            r.items[static_cast<size_t>(k)].selected = want;
            RedrawRow(hwnd, r, k);
            changed = true;
        }
    }
    return changed;
}

bool SelectRange(HWND hwnd, ListRecord& r, int a, int b, bool on, bool clearOthers) {
    if (a > b) std::swap(a, b);
    bool changed = false;
    for (int k = 0; k < Count(r); ++k) {
        bool inside = k >= a && k <= b;
        bool want = inside ? on : (clearOthers ? false : r.items[static_cast<size_t>(k)].selected);
        if (r.items[static_cast<size_t>(k)].selected != want) {
            r.items[static_cast<size_t>(k)].selected = want;
            RedrawRow(hwnd, r, k);
            changed = true;
        }
    }
    return changed;
}

void SetCaret(HWND hwnd, ListRecord& r, int i) {
    if (i == r.caret) return;
    RedrawRow(hwnd, r, r.caret);
    r.caret = i;
    RedrawRow(hwnd, r, r.caret);
}

int Find(HWND hwnd, const ListRecord& r, int start, LPARAM value, bool exact) {
    const int n = Count(r);
    if (n == 0) return LB_ERR;
    const std::u16string key = HasStrings(hwnd) && value ? reinterpret_cast<LPCWSTR>(value) : u"";
    // After `start`, round to the beginning and up to `start` itself.
    int from = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        const Item& item = r.items[static_cast<size_t>(i)];
        if (!HasStrings(hwnd)) {
            if (item.data == static_cast<ULONG_PTR>(value)) return i;
            continue;
        }
        if (exact ? CompareText(item.text, key) == 0
                  : item.text.size() >= key.size() && CompareText(item.text.substr(0, key.size()), key) == 0)
            return i;
    }
    return LB_ERR;
}

int ItemAt(HWND hwnd, const ListRecord& r, int y, bool* outside) {
    *outside = false;
    if (Count(r) == 0) {
        *outside = true;
        return 0;
    }
    if (y < 0) {
        *outside = true;
        return std::max(0, r.top - 1);
    }
    int at = 0;
    for (int i = r.top; i < Count(r); ++i) {
        at += HeightOf(hwnd, r, i);
        if (y < at) return i;
    }
    *outside = true;
    return Count(r) - 1;
}

// The user moved to row `i` by mouse or key (with Shift and Ctrl as they were).
void UserSelect(HWND hwnd, ListRecord& r, int i, bool shift, bool ctrl, bool toggle) {
    if (!Valid(r, i)) return;
    bool changed = false;
    switch (SelectionOf(hwnd)) {
    case Selection::None: break;
    case Selection::Single: changed = SelectOnly(hwnd, r, i); break;
    case Selection::Multiple:
        if (toggle) {
            r.items[static_cast<size_t>(i)].selected = !r.items[static_cast<size_t>(i)].selected;
            RedrawRow(hwnd, r, i);
            changed = true;
        }
        break;
    case Selection::Extended:
        if (shift) {
            changed = SelectRange(hwnd, r, r.anchor, i, true, !ctrl);
        } else if (ctrl) {
            if (toggle) {
                r.items[static_cast<size_t>(i)].selected = !r.items[static_cast<size_t>(i)].selected;
                RedrawRow(hwnd, r, i);
                changed = true;
            }
            r.anchor = i;
        } else {
            changed = SelectOnly(hwnd, r, i);
            r.anchor = i;
        }
        break;
    }
    if (SelectionOf(hwnd) != Selection::Extended || !shift) r.anchor = i;
    SetCaret(hwnd, r, i);
    ShowRow(hwnd, r, i);
    if (changed) NotifyList(hwnd, LBN_SELCHANGE);
}

void Scroll(HWND hwnd, ListRecord& r, UINT code, int thumb) {
    const int page = RowsFrom(hwnd, r, r.top);
    switch (code) {
    case SB_LINEUP: SetTop(hwnd, r, r.top - 1); break;
    case SB_LINEDOWN: SetTop(hwnd, r, r.top + 1); break;
    case SB_PAGEUP: SetTop(hwnd, r, r.top - page); break;
    case SB_PAGEDOWN: SetTop(hwnd, r, r.top + page); break;
    case SB_TOP: SetTop(hwnd, r, 0); break;
    case SB_BOTTOM: SetTop(hwnd, r, Count(r)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetTop(hwnd, r, thumb); break;
    default: break;
    }
}

void KeyDown(HWND hwnd, ListRecord& r, UINT vk) {
    if (Count(r) == 0) return;
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const int page = std::max(1, RowsFrom(hwnd, r, r.top) - 1);
    int to = r.caret;
    switch (vk) {
    case VK_UP: to = r.caret - 1; break;
    case VK_DOWN: to = r.caret + 1; break;
    case VK_PRIOR: to = r.caret - page; break;
    case VK_NEXT: to = r.caret + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(r) - 1; break;
    case VK_SPACE:
        if (SelectionOf(hwnd) == Selection::Multiple || (SelectionOf(hwnd) == Selection::Extended && ctrl))
            UserSelect(hwnd, r, r.caret, false, ctrl, true);
        return;
    default: return;
    }
    to = std::clamp(to, 0, Count(r) - 1);
    if (SelectionOf(hwnd) == Selection::Multiple || (SelectionOf(hwnd) == Selection::Extended && ctrl && !shift)) {
        SetCaret(hwnd, r, to);
        ShowRow(hwnd, r, to);
        return;
    }
    UserSelect(hwnd, r, to, shift, ctrl, false);
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        ListRecord* r = MakeRecord<ListRecord>(hwnd);
        r->comboList = IsClass(hwnd, u"ComboLBox");
        if (auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam); cs && r->comboList)
            r->combo = static_cast<HWND>(cs->lpCreateParams);
        r->itemHeight = LineHeight(nullptr);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    LookAtBox(hwnd);
    // The record from the same look.
    const BoxLook& look = t_box;
    ListRecord* rp = look.of == hwnd ? reinterpret_cast<ListRecord*>(look.facts.data0) : RecordOf<ListRecord>(hwnd);
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    ListRecord& r = *rp;
    switch (msg) {
    case WM_NCDESTROY: DropRecord<ListRecord>(hwnd); return 0;
    case WM_CREATE:
        if (Style(hwnd) & LBS_OWNERDRAWFIXED) {
            // Fixed rows are measured once.
            MEASUREITEMSTRUCT mis{OwnerDrawType(r), CtlId(hwnd, r), 0, 0, static_cast<UINT>(r.itemHeight), 0};
            SendMessageW(Owner(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
            r.itemHeight = static_cast<int>(std::clamp<UINT>(mis.itemHeight, 1, kMaxItemHeight));
        }
        UpdateScrollBar(hwnd, r);
        return 0;
    case WM_DESTROY:
        for (int i = 0; i < Count(r); ++i) Deleted(hwnd, r, i);
        r.items.clear();
        return 0;
    case WM_SIZE:
        r.top = std::clamp(r.top, 0, MaxTop(hwnd, r));
        UpdateScrollBar(hwnd, r);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETREDRAW:
        DefWindowProcW(hwnd, msg, wParam, lParam);
        r.redraw = wParam != 0;
        if (r.redraw) Refresh(hwnd, r);
        return 0;
    case WM_SETFONT:
        r.font = reinterpret_cast<HFONT>(wParam);
        if (!OwnerDraw(hwnd)) r.itemHeight = LineHeight(r.font);
        UpdateScrollBar(hwnd, r);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r.font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, r, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETFOCUS:
        r.focused = true;
        RedrawRow(hwnd, r, Count(r) ? r.caret : -1);
        NotifyList(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        r.focused = false;
        RedrawRow(hwnd, r, Count(r) ? r.caret : -1);
        NotifyList(hwnd, LBN_KILLFOCUS);
        return 0;
    case LB_ADDSTRING: return Insert(hwnd, r, -1, lParam, (Style(hwnd) & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(hwnd, r, static_cast<int>(wParam), lParam, false);
    case LB_DELETESTRING: return Delete(hwnd, r, static_cast<int>(wParam));
    case LB_RESETCONTENT: Reset(hwnd, r); return 0;
    case LB_INITSTORAGE: r.items.reserve(r.items.size() + wParam); return Count(r);
    case LB_GETCOUNT: return Count(r);
    case LB_GETTEXT: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i) || !lParam) return LB_ERR;
        const Item& item = r.items[static_cast<size_t>(i)];
        if (!HasStrings(hwnd)) {
            *reinterpret_cast<ULONG_PTR*>(lParam) = item.data;
            return sizeof(ULONG_PTR);
        }
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        std::copy(item.text.begin(), item.text.end(), out);
        out[item.text.size()] = 0;
        return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETTEXTLEN: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i)) return LB_ERR;
        return HasStrings(hwnd) ? static_cast<LRESULT>(r.items[static_cast<size_t>(i)].text.size()) : sizeof(ULONG_PTR);
    }
    case LB_GETITEMDATA: {
        const int i = static_cast<int>(wParam);
        return Valid(r, i) ? static_cast<LRESULT>(r.items[static_cast<size_t>(i)].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i)) return LB_ERR;
        r.items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    }
    case LB_SETCURSEL: {
        const int i = static_cast<int>(wParam);
        if (MultiSelect(hwnd) || SelectionOf(hwnd) == Selection::None) return LB_ERR;
        if (i == -1) {
            SelectOnly(hwnd, r, -1);
            return LB_ERR;
        }
        if (!Valid(r, i)) return LB_ERR;
        SelectOnly(hwnd, r, i);
        SetCaret(hwnd, r, i);
        r.anchor = i;
        ShowRow(hwnd, r, i);
        return i;
    }
    case LB_GETCURSEL: return MultiSelect(hwnd) ? (Count(r) ? r.caret : LB_ERR) : CurSel(r);
    case LB_SETSEL: {
        const int i = static_cast<int>(lParam);
        if (!MultiSelect(hwnd)) return LB_ERR;
        if (i == -1) {
            SelectRange(hwnd, r, 0, Count(r) - 1, wParam != 0, false);
            return 0;
        }
        if (!Valid(r, i)) return LB_ERR;
        SelectRange(hwnd, r, i, i, wParam != 0, false);
        SetCaret(hwnd, r, i);
        r.anchor = i;
        return 0;
    }
    case LB_GETSEL: {
        const int i = static_cast<int>(wParam);
        return Valid(r, i) ? (r.items[static_cast<size_t>(i)].selected ? 1 : 0) : LB_ERR;
    }
    case LB_GETSELCOUNT: {
        if (!MultiSelect(hwnd)) return LB_ERR;
        return std::count_if(r.items.begin(), r.items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!MultiSelect(hwnd) || !lParam) return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        for (int i = 0; i < Count(r) && n < static_cast<int>(wParam); ++i)
            if (r.items[static_cast<size_t>(i)].selected) out[n++] = i;
        return n;
    }
    case LB_SELITEMRANGE: {
        if (!MultiSelect(hwnd)) return LB_ERR;
        int a = LOWORD(lParam), b = HIWORD(lParam);
        if (a > b) std::swap(a, b);
        if (Count(r) == 0 || a >= Count(r)) return LB_ERR;
        SelectRange(hwnd, r, a, std::min(b, Count(r) - 1), wParam != 0, false);
        return 0;
    }
    case LB_FINDSTRING: return Find(hwnd, r, static_cast<int>(wParam), lParam, false);
    case LB_FINDSTRINGEXACT: return Find(hwnd, r, static_cast<int>(wParam), lParam, true);
    case LB_SELECTSTRING: {
        const int i = Find(hwnd, r, static_cast<int>(wParam), lParam, false);
        if (i == LB_ERR) return LB_ERR;
        if (MultiSelect(hwnd)) SelectRange(hwnd, r, i, i, true, false);
        else SelectOnly(hwnd, r, i);
        SetCaret(hwnd, r, i);
        ShowRow(hwnd, r, i);
        return i;
    }
    case LB_SETITEMHEIGHT: {
        const int i = static_cast<int>(wParam);
        const int h = static_cast<int>(LOWORD(lParam));
        if (h > kMaxItemHeight || h <= 0) return LB_ERR;
        if (Variable(hwnd)) {
            if (!Valid(r, i)) return LB_ERR;
            r.items[static_cast<size_t>(i)].height = h;
        } else {
            r.itemHeight = h;
        }
        Refresh(hwnd, r);
        return 0;
    }
    case LB_GETITEMHEIGHT: {
        const int i = static_cast<int>(wParam);
        if (Variable(hwnd)) return Valid(r, i) ? r.items[static_cast<size_t>(i)].height : LB_ERR;
        return r.itemHeight;
    }
    case LB_GETITEMRECT: {
        const int i = static_cast<int>(wParam);
        if (!lParam || (!Valid(r, i) && !(i == 0 && Count(r) == 0))) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, r, i);
        return 1;
    }
    case LB_GETTOPINDEX: return r.top;
    case LB_SETTOPINDEX: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i) && !(i == 0 && Count(r) == 0)) return LB_ERR;
        SetTop(hwnd, r, i);
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        RECT rc{};
        GetClientRect(hwnd, &rc);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool outside = false;
        int i = ItemAt(hwnd, r, p.y, &outside);
        if (!PtInRect(&rc, p)) outside = true;
        return MAKELRESULT(static_cast<WORD>(i), outside ? 1 : 0);
    }
    case LB_SETHORIZONTALEXTENT:
        r.extent = static_cast<int>(wParam);
        UpdateScrollBar(hwnd, r);
        return 0;
    case LB_GETHORIZONTALEXTENT: return r.extent;
    case LB_SETCARETINDEX: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i)) return LB_ERR;
        SetCaret(hwnd, r, i);
        ShowRow(hwnd, r, i);
        return 0;
    }
    case LB_GETCARETINDEX: return Count(r) ? r.caret : 0;
    case LB_SETANCHORINDEX: {
        const int i = static_cast<int>(wParam);
        if (!Valid(r, i)) return LB_ERR;
        r.anchor = i;
        return 0;
    }
    case LB_GETANCHORINDEX: return r.anchor;
    case WM_VSCROLL: Scroll(hwnd, r, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return 0;
    case WM_MOUSEWHEEL: {
        // Three rows a notch.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        SetTop(hwnd, r, r.top - 3 * notches);
        return 0;
    }
    case WM_KEYDOWN: KeyDown(hwnd, r, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: {
        // A letter moves to the next row that starts with it.
        const char16_t c = static_cast<char16_t>(wParam);
        if (c < 0x20 || !HasStrings(hwnd) || Count(r) == 0) return 0;
        const char16_t key[2] = {c, 0};
        const int i = Find(hwnd, r, r.caret, reinterpret_cast<LPARAM>(key), false);
        if (i != LB_ERR) UserSelect(hwnd, r, i, false, false, false);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT rc{};
        GetClientRect(hwnd, &rc);
        if (r.comboList && !PtInRect(&rc, p)) {
            SendMessageW(Owner(hwnd), kComboPick, FALSE, 0);
            return 0;
        }
        if (!r.comboList && GetFocus() != hwnd) SetFocus(hwnd);
        bool outside = false;
        const int i = ItemAt(hwnd, r, p.y, &outside);
        if (outside || !Valid(r, i)) return 0;
        if (msg == WM_LBUTTONDBLCLK && !r.comboList) {
            NotifyList(hwnd, LBN_DBLCLK);
            return 0;
        }
        UserSelect(hwnd, r, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
        r.tracking = true;
        if (!r.comboList) SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT rc{};
        GetClientRect(hwnd, &rc);
        if (!PtInRect(&rc, p)) return 0;
        bool outside = false;
        const int i = ItemAt(hwnd, r, p.y, &outside);
        // A dropped list follows the pointer; a press drags the single or extended selection.
        if ((r.comboList || (r.tracking && SelectionOf(hwnd) != Selection::Multiple)) && Valid(r, i) && i != r.caret)
            UserSelect(hwnd, r, i, SelectionOf(hwnd) == Selection::Extended && r.tracking, false, false);
        return 0;
    }
    case WM_LBUTTONUP: {
        const bool wasTracking = r.tracking;
        r.tracking = false;
        if (!r.comboList && GetCapture() == hwnd) ReleaseCapture();
        if (r.comboList && wasTracking) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT rc{};
            GetClientRect(hwnd, &rc);
            if (PtInRect(&rc, p)) SendMessageW(Owner(hwnd), kComboPick, TRUE, 0);
        }
        return 0;
    }
    case WM_CAPTURECHANGED: r.tracking = false; return 0;
    case WM_MOUSEACTIVATE:
        if (r.comboList) return MA_NOACTIVATE;
        break;
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
