// The dialog manager's keys and the calls on dialog items.
#include <cstdlib>
#include <string>

#include "DialogState.h"
#include "platform/WinError.h"
#include "platform/ui/User.h"

using namespace zuvo::ui::dlg;

namespace {

UINT CodeOf(HWND control, const MSG* msg) {
    return control ? static_cast<UINT>(
                         SendMessageW(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)))
                   : 0;
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The letter a control's text marks with '&' ("&&" is a plain '&'), or 0.
char16_t Mnemonic(HWND control) {
    WCHAR text[256];
    int n = GetWindowTextW(control, text, 256);
    for (int i = 0; i + 1 < n; ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return Upper(text[i + 1]);
    }
    return 0;
}

// Presses the push button of `id` (or sends its command when it has no button).
void Press(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Every control of the dialog in tab order, inside forms too.
void Collect(HWND parent, std::vector<HWND>& out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            if (IsWindowVisible(c) && IsWindowEnabled(c)) Collect(c, out);
        } else {
            out.push_back(c);
        }
    }
}

// The control whose mnemonic is `ch`, searching after the focus first.
bool ActivateMnemonic(HWND dialog, char16_t ch) {
    ch = Upper(ch);
    if (!ch) return false;
    std::vector<HWND> all;
    Collect(dialog, all);
    HWND focus = GetFocus();
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == focus) start = i + 1;
    for (size_t k = 0; k < all.size(); ++k) {
        HWND c = all[(start + k) % all.size()];
        if (!IsWindowVisible(c) || Mnemonic(c) != ch) continue;
        UINT code = CodeOf(c, nullptr);
        if (code & DLGC_STATIC) {
            // A label gives its mnemonic to the next control that takes the focus.
            HWND next = GetNextDlgTabItem(dialog, c, FALSE);
            if (next) SetFocusTo(dialog, next);
            return true;
        }
        if (!IsWindowEnabled(c)) continue;
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            SendMessageW(c, BM_CLICK, 0, 0);
        } else if (code & (DLGC_BUTTON | DLGC_RADIOBUTTON)) {
            SetFocusTo(dialog, c);
            SendMessageW(c, BM_CLICK, 0, 0);
        } else {
            SetFocusTo(dialog, c);
        }
        return true;
    }
    return false;
}

}  // namespace

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
    if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    HWND focus = msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        UINT code = CodeOf(focus, msg);
        if (code & DLGC_WANTALLKEYS) break;
        switch (msg->wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) break;
            HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0);
            if (next) SetFocusTo(dialog, next);
            return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(GetParent(focus) ? GetParent(focus) : dialog, focus, back);
            if (next && next != focus) {
                SetFocusTo(dialog, next);
                // An automatic radio button is chosen as the focus reaches it.
                if (CodeOf(next, nullptr) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            int id = IDOK;
            if (focus != dialog && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                id = GetDlgCtrlID(focus);
            } else {
                LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
            }
            Press(dialog, id);
            return TRUE;
        }
        case VK_ESCAPE: Press(dialog, IDCANCEL); return TRUE;
        default: break;
        }
        break;
    }
    case WM_CHAR: {
        UINT code = CodeOf(focus, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
        char16_t ch = static_cast<char16_t>(msg->wParam);
        if (ch == u'\t' || ch == u'\r' || ch == 0x1b) return TRUE;
        ActivateMnemonic(dialog, ch);
        return TRUE;
    }
    case WM_SYSCHAR:
        if (ActivateMnemonic(dialog, static_cast<char16_t>(msg->wParam))) return TRUE;
        break;
    default: break;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        if (text && size > 0) text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(c, text, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    std::u16string t;
    long long v = isSigned ? static_cast<long long>(static_cast<int>(value)) : static_cast<long long>(value);
    for (char c : std::to_string(v)) t.push_back(static_cast<char16_t>(c));
    return SetDlgItemTextW(dialog, id, t.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    WCHAR text[64];
    if (!GetDlgItem(dialog, id)) return 0;
    int n = static_cast<int>(GetDlgItemTextW(dialog, id, text, 64));
    int i = 0;
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (isSigned && i < n && text[i] == u'-') {
        negative = true;
        ++i;
    }
    long long v = 0;
    int digits = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        v = v * 10 + (text[i] - u'0');
        if (v > 0xffffffffLL) return 0;
    }
    while (i < n && text[i] == u' ') ++i;
    if (digits == 0 || i != n) return 0;
    if (negative) v = -v;
    if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : v > 0xffffffffLL) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    bool any = false;
    for (int id = first; id <= last; ++id) {
        if (HWND c = GetDlgItem(dialog, id)) {
            SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
            any = true;
        }
    }
    return any ? TRUE : FALSE;
}
