// "ComboBox": a drop-down (an edit, id 1001, and a button) or a drop-down
// list (the chosen item shown in the box), with a "ComboLBox" popup list
// that F4, Alt+Down or a press on the button opens.
#include <algorithm>

#include "ControlCommon.h"
#include "platform/ui/ScrollBarPaint.h"

namespace zuvo::controls {

namespace {

// The items and the current selection live in the list window, not here, so the code asks the list
// each time it needs them. `edit` stays null in a drop-down list, which is how many handlers tell
// the two kinds apart. `dropped` changes only in Drop and CloseUp.
struct ComboRecord {
    HWND edit = nullptr;
    HWND list = nullptr;
    HFONT font = nullptr;
    bool dropped = false;
    bool focused = false;
    int droppedHeight = 100;  // the height given at creation: the box and its list
    int fieldHeight = 20;
    int startSel = -1;  // the selection when the list dropped
};

// The kind is a number in the low two bits, not a flag: CBS_DROPDOWNLIST is 3, so testing it as a
// mask would also match CBS_SIMPLE (1) and CBS_DROPDOWN (2).
bool DropList(HWND hwnd) { return (StyleOf(hwnd) & 3u) == CBS_DROPDOWNLIST; }

// The 8 covers the 3 pixels the edit is inset above and below, and the edit's own 1-pixel margin
// twice: a 13-pixel line gives a field of 21 and an edit of 15.
int FieldHeight(HFONT font) { return LineHeight(font) + 8; }

// In client coordinates, inside the 2-pixel sunken edge. With a client width of 200 and a scroll
// bar 17 wide it spans 181 to 198; the edit, at 3 with width 181 - 4, ends at 180, just short of
// it.
RECT ButtonRect(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return RECT{rc.right - GetSystemMetrics(SM_CXVSCROLL) - 2, rc.top + 2, rc.right - 2, rc.bottom - 2};
}

LRESULT ToList(ComboRecord& r, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(r.list, msg, wParam, lParam);
}

// Gives an empty string for an index the list refuses. The buffer has one unit more than the
// length because LB_GETTEXT writes a terminator, which the last resize takes off again.
std::u16string ItemText(ComboRecord& r, int i) {
    const LRESULT n = ToList(r, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n < 0) return u"";
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    ToList(r, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

// The box (or its edit) shows the selected item.
void ShowSelection(HWND hwnd, ComboRecord& r) {
    const int sel = static_cast<int>(ToList(r, LB_GETCURSEL, 0, 0));
    if (r.edit) {
        std::u16string text = sel >= 0 ? ItemText(r, sel) : u"";
        SendMessageW(r.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Selects the whole text, so the next typed character replaces it.
        SendMessageW(r.edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Opens the list under the box; does nothing when it is already open.
void Drop(HWND hwnd, ComboRecord& r) {
    if (r.dropped) return;
    // Sent before the selection is read and the list is placed, so a parent that fills the list on
    // this notice sees its items and selection taken into account.
    Notify(hwnd, CBN_DROPDOWN);
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    // The dropped height counts the box too: 100 with a box of 21 leaves 79 for the list. However
    // small the given height, one line and 2 pixels remain.
    const int height = std::max(r.droppedHeight - (wr.bottom - wr.top), LineHeight(r.font) + 2);
    r.startSel = static_cast<int>(ToList(r, LB_GETCURSEL, 0, 0));
    r.dropped = true;
    SetWindowPos(r.list, HWND_TOPMOST, wr.left, wr.bottom, wr.right - wr.left, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (r.startSel >= 0) ToList(r, LB_SETTOPINDEX, static_cast<WPARAM>(r.startSel), 0);
    // With the capture the list also gets mouse messages from outside its window while it is open.
    SetCapture(r.list);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Ends a drop; `ok` says whether the selection made meanwhile stands. Does nothing when the list
// is closed, so callers such as the Enter key and the loss of focus need not test first.
void CloseUp(HWND hwnd, ComboRecord& r, bool ok) {
    if (!r.dropped) return;
    // Cleared before the capture is released and the list hidden: should either lead back into
    // this function, the second call returns at the test above and the notices go out once.
    r.dropped = false;
    if (GetCapture() == r.list) ReleaseCapture();
    ShowWindow(r.list, SW_HIDE);
    if (!ok) {
        // A cancelled drop leaves the selection as it was.
        const int now = static_cast<int>(ToList(r, LB_GETCURSEL, 0, 0));
        if (now != r.startSel) {
            // A `startSel` of -1 clears the selection again. The parent gets no CBN_SELCHANGE for
            // this step back, only CBN_SELENDCANCEL below.
            ToList(r, LB_SETCURSEL, static_cast<WPARAM>(r.startSel), 0);
            ShowSelection(hwnd, r);
        }
    }
    Notify(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(hwnd, CBN_CLOSEUP);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Moves the selection by `delta` rows, or with `toEnd` to the first or last item by the sign of
// `delta`. With nothing selected, a step either way picks item 0. The result is kept in range:
// from item 3 of 5, a delta of 8 gives 11, cut to 4. No notice is sent when the selection stays
// where it was.
void Move(HWND hwnd, ComboRecord& r, int delta, bool toEnd) {
    const int count = static_cast<int>(ToList(r, LB_GETCOUNT, 0, 0));
    if (count == 0) return;
    const int sel = static_cast<int>(ToList(r, LB_GETCURSEL, 0, 0));
    int to = toEnd ? (delta < 0 ? 0 : count - 1) : (sel < 0 ? 0 : sel + delta);
    to = std::clamp(to, 0, count - 1);
    if (to == sel) return;
    ToList(r, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    ShowSelection(hwnd, r);
    // LB_SETCURSEL makes the list send no LBN_SELCHANGE, so the parent has to be told here.
    Notify(hwnd, CBN_SELCHANGE);
}

// Handles keys from both sources: the box's own WM_KEYDOWN and WM_SYSKEYDOWN, and kComboKey from
// the edit, which holds the focus when there is one. F4 and Alt with an arrow toggle the list, and
// closing it this way accepts the selection.
void Key(HWND hwnd, ComboRecord& r, UINT vk, bool alt) {
    if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
        if (r.dropped) CloseUp(hwnd, r, true);
        else Drop(hwnd, r);
        return;
    }
    switch (vk) {
    case VK_UP: Move(hwnd, r, -1, false); return;
    case VK_DOWN: Move(hwnd, r, 1, false); return;
    case VK_PRIOR: Move(hwnd, r, -8, false); return;
    case VK_NEXT: Move(hwnd, r, 8, false); return;
    case VK_HOME:
        // With an edit, Home and End belong to the caret in the text and leave the selection
        // alone.
        if (!r.edit) Move(hwnd, r, -1, true);
        return;
    case VK_END:
        if (!r.edit) Move(hwnd, r, 1, true);
        return;
    case VK_RETURN: CloseUp(hwnd, r, true); return;
    case VK_ESCAPE: CloseUp(hwnd, r, false); return;
    default: return;
    }
}

void Paint(HWND hwnd, ComboRecord& r, HDC dc) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = rc;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    RECT field{rc.left + 2, rc.top + 2, ButtonRect(hwnd).left, rc.bottom - 2};
    // Called before the text is drawn because it also sets the text colour on `dc`, which the
    // parent may change while answering.
    HBRUSH brush = ControlColor(hwnd, dc, DropList(hwnd) ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
    if (brush) FillRect(dc, &field, brush);
    if (DropList(hwnd)) {
        const int sel = static_cast<int>(ToList(r, LB_GETCURSEL, 0, 0));
        std::u16string text = sel >= 0 ? ItemText(r, sel) : u"";
        HGDIOBJ old = SelectObject(dc, FontOr(r.font));
        SetBkMode(dc, TRANSPARENT);
        RECT t = field;
        // The highlight marks the focus only while the list is closed; an open list leaves the
        // field in its plain colours.
        if (r.focused && !r.dropped) {
            InflateRect(&t, -1, -1);
            FillRect(dc, &t, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            DrawFocusRect(dc, &t);
        } else if (!IsWindowEnabled(hwnd)) {
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        }
        t.left += 2;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    RECT button = ButtonRect(hwnd);
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    RECT be = button;
    DrawEdge(dc, &be, r.dropped ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    zuvo::gdi::DrawArrowGlyph(dc, button, 1, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        MakeRecord<ComboRecord>(hwnd);
        // Scroll-bar styles are the list's, not the box's.
        const DWORD style = StyleOf(hwnd);
        // Taken off the box before it is created, so that it gets no scroll bars of its own; the
        // list is given WS_VSCROLL in WM_CREATE.
        if (style & (WS_VSCROLL | WS_HSCROLL))
            SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    ComboRecord* rp = RecordOf<ComboRecord>(hwnd);
    // Messages can arrive before WM_NCCREATE has made the record and after WM_NCDESTROY has
    // deleted it.
    if (!rp) return DefWindowProcW(hwnd, msg, wParam, lParam);
    ComboRecord& r = *rp;
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        const DWORD style = StyleOf(hwnd);
        r.droppedHeight = cs->cy;
        r.fieldHeight = FieldHeight(nullptr);
        // LBS_NOTIFY makes the list report a user's choice as LBN_SELCHANGE, which WM_COMMAND
        // below relies on. Without WS_VISIBLE it stays hidden, and its height of 10 holds only
        // until Drop sizes it.
        DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
        if (style & CBS_SORT) listStyle |= LBS_SORT;
        r.list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", u"", listStyle, 0, 0, cs->cx, 10, hwnd,
                                 nullptr, cs->hInstance, hwnd);
        // Returning -1 makes the creation of the box fail; the later code counts on having a list.
        if (!r.list) return -1;
        // The box itself is as high as its field; the rest was the list's.
        SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, r.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!DropList(hwnd)) {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0u);
            // The id matters: the edit checks for IDC_COMBOEDIT and a parent of class "ComboBox"
            // before it passes keys on with kComboKey. The window's name becomes the first text,
            // unless it is a resource number rather than a string.
            r.edit = CreateWindowExW(0, u"Edit", cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : u"",
                                     editStyle, 3, 3, ButtonRect(hwnd).left - 4, rc.bottom - 6, hwnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_COMBOEDIT)), cs->hInstance,
                                     nullptr);
            if (!r.edit) return -1;
        }
        return 0;
    }
    case WM_DESTROY:
        // The list is a popup owned by the box, not a child. Clearing the handle makes later
        // handlers that test it skip the list.
        if (r.list) DestroyWindow(r.list);
        r.list = nullptr;
        return 0;
    case WM_NCDESTROY: DropRecord<ComboRecord>(hwnd); return 0;
    case WM_WINDOWPOSCHANGING: {
        // A new height is the dropped height; the box keeps its field's.
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        // For example, with a field of 21, a resize to 120 stores 120 and goes on as 21. A height
        // equal to the field's leaves the dropped height alone, which lets WM_CREATE and
        // WM_SETFONT set the box's height without losing it.
        if (wp && !(wp->flags & SWP_NOSIZE) && wp->cy != r.fieldHeight && r.list) {
            r.droppedHeight = wp->cy;
            wp->cy = r.fieldHeight;
        }
        return 0;
    }
    case WM_SIZE:
        if (r.edit) {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            MoveWindow(r.edit, 3, 3, ButtonRect(hwnd).left - 4, rc.bottom - 6, TRUE);
        }
        return 0;
    case WM_SETFONT:
        r.font = reinterpret_cast<HFONT>(wParam);
        if (r.edit) SendMessageW(r.edit, WM_SETFONT, wParam, lParam);
        if (r.list) SendMessageW(r.list, WM_SETFONT, wParam, lParam);
        // Must be set before the SetWindowPos below: WM_WINDOWPOSCHANGING forces the height to
        // `fieldHeight`, so with the old value the box would not follow the new font.
        r.fieldHeight = FieldHeight(r.font);
        {
            RECT wr{};
            GetWindowRect(hwnd, &wr);
            const int keep = r.droppedHeight;
            SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, r.fieldHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            r.droppedHeight = keep;
        }
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r.font);
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, r, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE:
        if (r.edit) EnableWindow(r.edit, wParam != 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // While the list is open the box claims all keys, so that Enter and Escape close the list
    // instead of going to the dialog's buttons.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (r.dropped ? DLGC_WANTALLKEYS : 0u);
    case WM_SETFOCUS:
        // The edit takes the focus, and its EN_SETFOCUS then sets `focused` and sends
        // CBN_SETFOCUS; doing it here too would notify the parent twice.
        if (r.edit) {
            SetFocus(r.edit);
            return 0;
        }
        r.focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Here the focus has usually just gone to the box's own edit. Its EN_KILLFOCUS reports
        // when the focus really leaves.
        if (r.edit) return 0;
        r.focused = false;
        CloseUp(hwnd, r, false);
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: Key(hwnd, r, static_cast<UINT>(wParam), false); return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP) {
            Key(hwnd, r, static_cast<UINT>(wParam), true);
            return 0;
        }
        break;
    case WM_CHAR:
        if (DropList(hwnd) && wParam >= 0x20) {
            // A letter selects the next item that starts with it.
            const char16_t key[2] = {static_cast<char16_t>(wParam), 0};
            const int from = static_cast<int>(ToList(r, LB_GETCURSEL, 0, 0));
            // The search starts after the selected item and wraps round, so repeating a letter
            // steps through its matches. When the selected item is the only match, nothing changes
            // and no notice is sent.
            const int i = static_cast<int>(
                ToList(r, LB_FINDSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(key)));
            if (i >= 0 && i != from) {
                ToList(r, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                ShowSelection(hwnd, r);
                Notify(hwnd, CBN_SELCHANGE);
            }
        }
        return 0;
    case kComboKey: Key(hwnd, r, static_cast<UINT>(wParam), lParam != 0); return 0;
    case kComboDropped: return r.dropped ? TRUE : FALSE;
    case kComboPick: CloseUp(hwnd, r, wParam != 0); return 0;
    case WM_LBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT button = ButtonRect(hwnd);
        // Focus already in the edit is left there: moving it to the box and back would send
        // EN_KILLFOCUS, which cancels an open drop and notifies the parent.
        if (GetFocus() != hwnd && GetFocus() != r.edit) SetFocus(hwnd);
        // A drop-down list opens from a press anywhere in it, a box with an edit only from its
        // button.
        if (DropList(hwnd) || PtInRect(&button, p)) {
            if (r.dropped) CloseUp(hwnd, r, true);
            else Drop(hwnd, r);
        }
        return 0;
    }
    case WM_COMMAND: {
        const auto from = reinterpret_cast<HWND>(lParam);
        const UINT code = HIWORD(wParam);
        // Turns the parts' notices into the combo box's own, sent with its id and handle, so the
        // parent does not deal with the edit or the list.
        if (from == r.edit) {
            if (code == EN_CHANGE) Notify(hwnd, CBN_EDITCHANGE);
            else if (code == EN_UPDATE) Notify(hwnd, CBN_EDITUPDATE);
            else if (code == EN_SETFOCUS) r.focused = true, Notify(hwnd, CBN_SETFOCUS);
            else if (code == EN_KILLFOCUS) r.focused = false, CloseUp(hwnd, r, false), Notify(hwnd, CBN_KILLFOCUS);
        } else if (from == r.list && code == LBN_SELCHANGE) {
            ShowSelection(hwnd, r);
            Notify(hwnd, CBN_SELCHANGE);
        }
        return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        // The parts' colours come from the combo box's parent.
        if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, msg, wParam, lParam);
        break;
    case WM_SETTEXT: {
        if (r.edit) return SendMessageW(r.edit, WM_SETTEXT, wParam, lParam);
        // A drop-down list shows only its items: the text must name one.
        const int i = static_cast<int>(ToList(r, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam));
        if (i < 0) return CB_ERR;
        ToList(r, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        ShowSelection(hwnd, r);
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (r.edit) return SendMessageW(r.edit, msg, wParam, lParam);
        const int sel = static_cast<int>(ToList(r, LB_GETCURSEL, 0, 0));
        std::u16string text = sel >= 0 ? ItemText(r, sel) : u"";
        if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        if (!out || wParam == 0) return 0;
        // `wParam` counts the terminator: room for 4 gives "Hel" of "Hello" and returns 3. The
        // test for 0 above keeps the subtraction from wrapping round.
        size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
        std::copy_n(text.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
        if (r.edit) return SendMessageW(r.edit, msg, wParam, lParam);
        return 0;
    case CB_ADDSTRING: return ToList(r, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return ToList(r, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        // Read before the deletion, since afterwards the list can no longer tell whether the
        // deleted item was the selected one.
        const int sel = static_cast<int>(ToList(r, LB_GETCURSEL, 0, 0));
        LRESULT left = ToList(r, LB_DELETESTRING, wParam, lParam);
        if (left >= 0 && static_cast<int>(wParam) == sel) ShowSelection(hwnd, r);
        return left;
    }
    case CB_RESETCONTENT:
        ToList(r, LB_RESETCONTENT, 0, 0);
        if (r.edit) SendMessageW(r.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT: return ToList(r, LB_GETCOUNT, 0, 0);
    case CB_FINDSTRING: return ToList(r, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(r, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETLBTEXT: return ToList(r, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(r, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return ToList(r, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return ToList(r, LB_SETITEMDATA, wParam, lParam);
    // Index -1 means the field rather than a list row. Its height follows from the font, so
    // CB_SETITEMHEIGHT refuses to change it.
    case CB_GETITEMHEIGHT: return static_cast<int>(wParam) == -1 ? r.fieldHeight : ToList(r, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETITEMHEIGHT: return static_cast<int>(wParam) == -1 ? CB_ERR : ToList(r, LB_SETITEMHEIGHT, 0, lParam);
    case CB_GETCURSEL: return ToList(r, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
        const int i = static_cast<int>(wParam);
        const int count = static_cast<int>(ToList(r, LB_GETCOUNT, 0, 0));
        // With 3 items, -1 to 2 pass and 3 is refused. -1 clears the selection and also returns
        // CB_ERR, so that result alone does not mean failure.
        if (i != -1 && (i < 0 || i >= count)) return CB_ERR;
        ToList(r, LB_SETCURSEL, wParam, 0);
        ShowSelection(hwnd, r);
        return i == -1 ? CB_ERR : i;
    }
    case CB_SELECTSTRING: {
        const LRESULT i = ToList(r, LB_SELECTSTRING, wParam, lParam);
        if (i >= 0) ShowSelection(hwnd, r);
        return i;
    }
    case CB_SHOWDROPDOWN:
        if (wParam) Drop(hwnd, r);
        else CloseUp(hwnd, r, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return r.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        // The answer is in screen coordinates and covers the box and its list together, whether or
        // not the list is open.
        if (!lParam) return CB_ERR;
        RECT wr{};
        GetWindowRect(hwnd, &wr);
        *reinterpret_cast<RECT*>(lParam) = RECT{wr.left, wr.top, wr.right, wr.top + r.droppedHeight};
        return TRUE;
    }
    case CB_LIMITTEXT:
        if (r.edit) SendMessageW(r.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_SETEDITSEL:
        if (!r.edit) return CB_ERR;
        // The halves are sign-extended so that 0xFFFF reaches the edit as -1: as the end it means
        // the end of the text, as the start it removes the selection.
        SendMessageW(r.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                     static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lParam))));
        return TRUE;
    case CB_GETEDITSEL:
        if (!r.edit) return CB_ERR;
        return SendMessageW(r.edit, EM_GETSEL, wParam, lParam);
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
