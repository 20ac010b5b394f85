// "Button": push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons. A press captures the mouse and the pushed state
// follows the pointer; a release inside (or the space bar) clicks.
#include <string_view>

#include "ControlCommon.h"

namespace zuvo::controls {

namespace {

// Runs the button window class: one record per window, made at WM_NCCREATE and dropped at
// WM_NCDESTROY, holds what the style bits do not. The type is read from the style on each message,
// so BM_SETSTYLE can change it at run time. Mouse and keyboard presses go through SetPushed, which
// repaints at once; check changes invalidate and wait for WM_PAINT. Both routes end in
// PaintButton. Finished presses meet in Click, which sends BM_SETCHECK back to the procedure
// before it notifies the parent.
struct ButtonRecord {
    // Written by BM_SETCHECK alone. BM_GETCHECK and BM_GETSTATE hide it for kinds without a check,
    // so a value left from before a style change does not show.
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool mousePress = false;  // the left button went down on the button and holds the capture
    // The space bar went down here and its release is awaited; a release without it is not a
    // click.
    bool spacePress = false;
    // Borrowed from the sender of WM_SETFONT; null makes PaintButton use FontOr's choice.
    HFONT font = nullptr;
    HANDLE image = nullptr;
};

// Types that draw and take input alike share a kind. Where automatic or three-state types differ,
// Click and BM_SETCHECK look at the type itself.
enum class Kind { Push, Check, Radio, Group, OwnerDraw, Unknown };

DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

Kind KindOf(DWORD type) {
    switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return Kind::Push;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return Kind::Check;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return Kind::Radio;
    case BS_GROUPBOX: return Kind::Group;
    case BS_OWNERDRAW: return Kind::OwnerDraw;
    // BS_USERBUTTON, for one, ends here: it paints nothing and takes no presses.
    default: return Kind::Unknown;
    }
}

// Whether the button takes presses (group boxes and unknown types do not).
bool Clickable(HWND hwnd) {
    Kind k = KindOf(TypeOf(hwnd));
    return k != Kind::Group && k != Kind::Unknown;
}

// State bits for the parent's WM_DRAWITEM; they combine, so a held button with the focus reports
// both ODS_SELECTED and ODS_FOCUS.
UINT ItemState(HWND hwnd, const ButtonRecord& r) {
    UINT s = 0;
    if (r.pushed) s |= ODS_SELECTED;
    if (r.focused) s |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) s |= ODS_DISABLED;
    return s;
}

void DrawCheckMark(HDC dc, const RECT& box, COLORREF color) {
    // Two strokes at fixed offsets in the 13 pixel box. For a box at 0, 3 they run from 3, 9 to 5,
    // 12 and up to 10, 6.
    HPEN pen = CreatePen(PS_SOLID, 2, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
    LineTo(dc, box.left + 5, box.top + 9);
    LineTo(dc, box.left + 10, box.top + 3);
    // The pen must leave the DC before it is deleted, as GDI does not delete a selected pen.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The round glyph of a radio button, 12 by 12 pixels, row by row: a ring
// sunken into the page (shadow and dark shadow on its upper left, highlight
// and light on its lower right) around the face; '.' is left as it is.
constexpr const char* kRadioGlyph[12] = {
    "....SSSS....", "..SSDDDDSS..", ".SDDFFFFLLH.", ".SDFFFFFFLH.", "SDFFFFFFFFLH", "SDFFFFFFFFLH",
    "SDFFFFFFFFLH", "SDFFFFFFFFLH", ".SDFFFFFFLH.", ".SLLFFFFLLH.", "..HHLLLLHH..", "....HHHH....",
};
// The dot of a chosen radio button, on the glyph's middle: 4 by 4 without
// its corners.
constexpr const char* kRadioDot[12] = {
    "", "", "", "", ".....XX", "....XXXX", "....XXXX", ".....XX", "", "", "", "",
};

// Fills each run of `glyph`'s character `c` with `brush`, the glyph's
// top left at `x`, `y`.
void FillGlyphRuns(HDC dc, const char* const* glyph, int rows, char c, int x, int y, HBRUSH brush) {
    // Each run becomes one rectangle a pixel high. For 'S' in the row "....SSSS...." col stops at
    // 4 and end at 8, giving x + 4 to x + 8 with the right edge excluded. Both scans stop at the
    // terminator, so a row may be shorter than the glyph.
    for (int row = 0; row < rows; ++row) {
        const char* line = glyph[row];
        for (int col = 0; line[col];) {
            if (line[col] != c) {
                ++col;
                continue;
            }
            int end = col;
            while (line[end] == c) ++end;
            RECT run{x + col, y + row, x + end, y + row + 1};
            FillRect(dc, &run, brush);
            col = end;
        }
    }
}

void DrawRadioGlyph(HDC dc, const RECT& box, bool faceGrey, bool chosen, COLORREF mark) {
    const struct {
        char c;
        int color;
    } parts[] = {{'S', COLOR_BTNSHADOW},
                 {'D', COLOR_3DDKSHADOW},
                 {'H', COLOR_BTNHIGHLIGHT},
                 {'L', COLOR_3DLIGHT},
                 {'F', faceGrey ? COLOR_BTNFACE : COLOR_WINDOW}};
    // One pass over the glyph per colour. The system owns these brushes, so they are not deleted,
    // unlike the solid one made for the dot.
    for (const auto& part : parts)
        FillGlyphRuns(dc, kRadioGlyph, 12, part.c, box.left, box.top, GetSysColorBrush(part.color));
    if (!chosen) return;
    HBRUSH b = CreateSolidBrush(mark);
    FillGlyphRuns(dc, kRadioDot, 12, 'X', box.left, box.top, b);
    DeleteObject(b);
}

void PaintButton(HWND hwnd, HDC dc, UINT action) {
    ButtonRecord* r = RecordOf<ButtonRecord>(hwnd);
    if (!r) return;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    const DWORD style = StyleOf(hwnd);
    const Kind kind = KindOf(style & BS_TYPEMASK);
    if (kind == Kind::Unknown) return;  // unknown types draw nothing
    if (kind == Kind::OwnerDraw) {
        // The parent draws the whole item. The send returns only when it is done, so the record
        // may live on the stack, and leaving here means no font has been selected yet.
        DRAWITEMSTRUCT dis{
            ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, action, ItemState(hwnd, *r), hwnd, dc, rc, 0};
        SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HGDIOBJ oldFont = SelectObject(dc, FontOr(r->font));
    HBRUSH brush = ControlColor(hwnd, dc, kind == Kind::Push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    // Read after ControlColor, so a text colour which that call leaves in the DC is used; a
    // disabled button is grey regardless.
    const COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    std::u16string text = WindowText(hwnd);
    const int n = static_cast<int>(text.size());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColor);
    switch (kind) {
    case Kind::Push: {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = rc;
        // The default button's dark frame takes the outermost pixel, and the edge moves in by one
        // so that it is not drawn over it.
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&edge, -1, -1);
        }
        if (r->pushed) {
            FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
        } else {
            DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        }
        RECT t = rc;
        // The label moves a pixel right and down with the press; the face was filled first, so
        // nothing of its old place remains.
        if (r->pushed) OffsetRect(&t, 1, 1);
        DrawTextW(dc, text.c_str(), n, &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        if (r->focused) {
            RECT f = rc;
            InflateRect(&f, -4, -4);
            DrawFocusRect(dc, &f);
        }
        break;
    }
    case Kind::Check:
    case Kind::Radio: {
        FillRect(dc, &rc, brush);
        const int size = 13;
        // Centred vertically: in a client area 20 high the top is (20 - 13) / 2 = 3 and the bottom
        // 16. With BS_LEFTTEXT and a width of 100 the box moves to 87 through 100.
        RECT box{rc.left, (rc.top + rc.bottom - size) / 2, rc.left + size, (rc.top + rc.bottom - size) / 2 + size};
        if (style & BS_LEFTTEXT) OffsetRect(&box, rc.right - size, 0);
        const COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        if (kind == Kind::Radio) {
            // Round, as a user tells a choice of one from a box of its own.
            DrawRadioGlyph(dc, box, r->pushed || !enabled, r->check == BST_CHECKED, mark);
        } else {
            FillRect(dc, &box, GetSysColorBrush(r->pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
            RECT edge = box;
            DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
            if (r->check == BST_CHECKED) DrawCheckMark(dc, box, mark);
            if (r->check == BST_INDETERMINATE) {
                // Four pixels off each side of 13 leave a grey square of 5 by 5.
                RECT dot{box.left + 4, box.top + 4, box.right - 4, box.bottom - 4};
                FillRect(dc, &dot, GetSysColorBrush(COLOR_GRAYTEXT));
            }
        }
        RECT t = rc;
        // The glyph and a gap take 17 pixels on its side: at a width of 100 the text gets 17 to
        // 100, or 0 to 83 with BS_LEFTTEXT.
        if (style & BS_LEFTTEXT) t.right -= size + 4;
        else t.left += size + 4;
        // DT_CALCRECT changes the rectangle it is given, so the measuring works on a copy. Only
        // its size is used; the focus rectangle is centred again from it. A text 16 high in 20
        // gives 1 to 19, with the pixel of margin.
        RECT measured = t;
        DrawTextW(dc, text.c_str(), n, &measured, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
        DrawTextW(dc, text.c_str(), n, &t, DT_SINGLELINE | DT_VCENTER);
        if (r->focused && n > 0) {
            const int h = measured.bottom - measured.top;
            RECT f{t.left - 1, (rc.top + rc.bottom - h) / 2 - 1, t.left + (measured.right - measured.left) + 1,
                   (rc.top + rc.bottom + h) / 2 + 1};
            DrawFocusRect(dc, &f);
        }
        break;
    }
    case Kind::Group: {
        if ((style & BS_TYPEMASK) != BS_GROUPBOX) break;
        if (brush) FillRect(dc, &rc, brush);
        RECT measured = rc;
        DrawTextW(dc, text.c_str(), n, &measured, DT_SINGLELINE | DT_CALCRECT);
        const int h = measured.bottom - measured.top;
        // The frame starts half a text height down, so its top line runs through the middle of the
        // caption.
        RECT frame{rc.left, rc.top + h / 2, rc.right, rc.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (n > 0) {
            // Erases the frame line behind the caption with two pixels to spare on each side: a
            // text 50 wide clears 8 to 62 and is drawn from 10.
            RECT t{rc.left + 8, rc.top, rc.left + 8 + (measured.right - measured.left) + 4, rc.top + h};
            FillRect(dc, &t, brush);
            OffsetRect(&t, 2, 0);
            DrawTextW(dc, text.c_str(), n, &t, DT_SINGLELINE);
        }
        break;
    }
    default: break;
    }
    SelectObject(dc, oldFont);
}

void Redraw(HWND hwnd, UINT action) {
    // A hidden button is painted by WM_PAINT once it is shown. A visible one is drawn directly,
    // without waiting for the queue, and an owner drawing it learns from the action what changed.
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetDC(hwnd);
    PaintButton(hwnd, dc, action);
    ReleaseDC(hwnd, dc);
}

void SetPushed(HWND hwnd, ButtonRecord* r, bool pushed) {
    // Mouse moves repeat the same state many times; only a change is drawn.
    if (r->pushed == pushed) return;
    r->pushed = pushed;
    Redraw(hwnd, ODA_SELECT);
}

// A click: automatic kinds change their check first, then the parent hears BN_CLICKED.
void Click(HWND hwnd) {
    // Callers finish with the record before they call this, since the parent's handler for
    // BN_CLICKED may destroy the button.
    const DWORD type = TypeOf(hwnd);
    ButtonRecord* r = RecordOf<ButtonRecord>(hwnd);
    if (!r) return;
    if (type == BS_AUTOCHECKBOX) {
        SendMessageW(hwnd, BM_SETCHECK, r->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTO3STATE) {
        // Cycles unchecked 0, checked 1, indeterminate 2 and back to 0.
        SendMessageW(hwnd, BM_SETCHECK, (r->check + 1) % 3, 0);
    } else if (type == BS_AUTORADIOBUTTON) {
        // The others of the group are unchecked.
        HWND parent = GetParent(hwnd);
        // Walks the group until it comes round to this button. Manual radio buttons are cleared
        // too; the class test keeps BM_SETCHECK from reaching other controls, whose style bits
        // mean something else.
        for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c && c != hwnd;
             c = GetNextDlgGroupItem(parent, c, FALSE))
            if (IsClass(c, u"Button") && (TypeOf(c) == BS_AUTORADIOBUTTON || TypeOf(c) == BS_RADIOBUTTON))
                SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    }
    Notify(hwnd, BN_CLICKED);
}

void EndMousePress(HWND hwnd, ButtonRecord* r) {
    // Cleared first, so that giving up the capture afterwards does not end the press a second
    // time.
    r->mousePress = false;
    SetPushed(hwnd, r, false);
}

// A dialog's push button that has the focus is its default for as long as
// it keeps it (drawn so, and pressed by Enter); when the focus leaves the
// push buttons, the dialog's own default (DM_GETDEFID) is drawn again.
bool InDialog(HWND parent) {
    // A longer class name is cut to 15 characters, which still cannot equal this short one.
    WCHAR cls[16];
    return parent && GetClassNameW(parent, cls, 16) > 0 && std::u16string_view(cls) == u"#32770";
}

bool IsPushButton(HWND hwnd) {
    // Asks the control rather than checking its class, so any control answering one of these codes
    // counts.
    return hwnd && (SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void FollowFocus(HWND button, bool gained, HWND other) {
    const DWORD type = TypeOf(button);
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) return;
    HWND dialog = GetParent(button);
    if (!InDialog(dialog)) return;
    if (gained) {
        // Other defaults are demoted before this button is promoted, so two are not drawn as
        // default together.
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (c != button && (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
                SendMessageW(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (type == BS_PUSHBUTTON) SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return;
    }
    // Another push button of the dialog takes the default over itself.
    if (other && GetParent(other) == dialog && IsPushButton(other)) return;
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    // The high word says whether there is a default and the low word holds its id. With OK as the
    // dialog's default, moving from Cancel to an edit makes Cancel plain here and OK the default
    // again.
    HWND own = HIWORD(def) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(def)) : nullptr;
    if (own != button && type == BS_DEFPUSHBUTTON) SendMessageW(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (own && own != button && (SendMessageW(own, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessageW(own, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Must come before the lookup below. Creation then carries on to DefWindowProcW at the end.
    if (msg == WM_NCCREATE) {
        MakeRecord<ButtonRecord>(hwnd);
        // A group box frames its siblings: they show through it.
        if (TypeOf(hwnd) == BS_GROUPBOX)
            SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_TRANSPARENT));
    }
    ButtonRecord* r = RecordOf<ButtonRecord>(hwnd);
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no record.
    if (!r) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const DWORD type = TypeOf(hwnd);
    const Kind kind = KindOf(type);
    switch (msg) {
    case WM_NCDESTROY: DropRecord<ButtonRecord>(hwnd); return 0;
    // Dialogs and FollowFocus tell the push buttons apart by these answers. Owner-drawn buttons
    // give the plain code, so they take no part in moving the default.
    case WM_GETDLGCODE:
        switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
        }
    case WM_NCHITTEST:
        // Lets the mouse reach the controls that the box surrounds.
        if (kind == Kind::Group) return HTTRANSPARENT;
        break;
    // Reports the background as erased, because painting fills it; erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        PaintButton(hwnd, dc, ODA_DRAWENTIRE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETFONT:
        r->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(r->font);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case BM_GETCHECK: return kind == Kind::Check || kind == Kind::Radio ? r->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        // Only check boxes and radio buttons hold a check.
        if (kind != Kind::Check && kind != Kind::Radio) return 0;
        // Keeps two bits: 5 becomes 1. A two-state type turns indeterminate into checked, and the
        // leftover 3 counts as checked too.
        UINT check = static_cast<UINT>(wParam) & 3u;
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
        if (check == 3u) check = BST_CHECKED;
        if (check != r->check) {
            r->check = check;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case BM_GETSTATE: {
        // The check sits in the low two bits, under the flags: checked, pushed and focused give 1
        // + 4 + 8 = 13.
        LRESULT s = kind == Kind::Check || kind == Kind::Radio ? r->check : 0;
        if (r->pushed) s |= BST_PUSHED;
        if (r->focused) s |= BST_FOCUS;
        return s;
    }
    // Changes the look only; there is no capture, and no click follows.
    case BM_SETSTATE: SetPushed(hwnd, r, wParam != 0); return 0;
    case BM_SETSTYLE: {
        DWORD style = StyleOf(hwnd);
        // Only the type bits are replaced. BS_LEFTTEXT, BS_NOTIFY and the window styles stay,
        // whatever wParam holds for them.
        SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(r->image);
    case BM_SETIMAGE: {
        HANDLE old = r->image;
        r->image = reinterpret_cast<HANDLE>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        // The previous handle goes back to the caller, as it is not freed here.
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_CLICK:
        // As the user would: a press and a release inside the button.
        if (!IsWindowEnabled(hwnd) || !Clickable(hwnd)) return 0;
        // Both messages carry the point 0, 0, which is inside unless the client area is empty.
        // They are sent, so the click is over on return, and the button takes the focus on the
        // way.
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        if ((kind == Kind::Radio || kind == Kind::OwnerDraw || (StyleOf(hwnd) & BS_NOTIFY)) && Clickable(hwnd)) {
            // No press starts here, so the release that follows finds mousePress unset and does
            // not click. Other buttons treat the second press as an ordinary one, so fast clicks
            // each count.
            Notify(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (!Clickable(hwnd)) return 0;
        SetCapture(hwnd);
        if (GetFocus() != hwnd) SetFocus(hwnd);
        r->mousePress = true;
        SetPushed(hwnd, r, true);
        return 0;
    case WM_MOUSEMOVE:
        if (r->mousePress && GetCapture() == hwnd) {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            // Captured moves arrive from outside as well, so the coordinates are signed: 5 pixels
            // left of the button is -5. The right and bottom edges are excluded; in a button 80
            // wide, x = 80 is outside.
            SetPushed(hwnd, r, PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!r->mousePress) return 0;
        RECT rc{};
        GetClientRect(hwnd, &rc);
        const bool inside = PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
        // Cleared before the capture is released, because that sends WM_CAPTURECHANGED, which
        // would otherwise treat the press as broken off. The click comes last, when the button is
        // already up and the mouse free.
        r->mousePress = false;
        SetPushed(hwnd, r, false);
        if (GetCapture() == hwnd) ReleaseCapture();
        if (inside) Click(hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture: the press ends without a click. If this button is named
        // as the new holder, the press goes on.
        if (r->mousePress && reinterpret_cast<HWND>(lParam) != hwnd) EndMousePress(hwnd, r);
        return 0;
    case WM_KEYDOWN:
        // The flags skip the key's auto-repeat and a space bar struck while the mouse holds the
        // button.
        if (wParam == VK_SPACE && Clickable(hwnd) && IsWindowEnabled(hwnd) && !r->mousePress && !r->spacePress) {
            r->spacePress = true;
            SetPushed(hwnd, r, true);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && r->spacePress) {
            r->spacePress = false;
            SetPushed(hwnd, r, false);
            Click(hwnd);
            return 0;
        }
        break;  // the menu key's release still asks for a context menu
    case WM_CHAR: return 0;
    case WM_SETFOCUS:
        r->focused = true;
        // Before the redraw, so that it already shows the frame of the new default.
        FollowFocus(hwnd, true, reinterpret_cast<HWND>(wParam));
        Redraw(hwnd, ODA_FOCUS);
        if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        r->focused = false;
        // Losing the focus ends a press without a click.
        r->spacePress = false;
        if (r->mousePress) {
            // Ended before the release, so that the capture message finds no press left to end.
            EndMousePress(hwnd, r);
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        // Lifts a press begun with the space bar; after EndMousePress it changes nothing.
        SetPushed(hwnd, r, false);
        FollowFocus(hwnd, false, reinterpret_cast<HWND>(wParam));
        Redraw(hwnd, ODA_FOCUS);
        if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_SETTEXT: {
        // The default handling stores the text, so it has to run before the repaint is asked for.
        LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return result;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zuvo::controls
