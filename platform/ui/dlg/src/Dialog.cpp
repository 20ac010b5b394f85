// Dialogs from templates: creation, the "#32770" class's procedure, the
// modal loop and EndDialog.
#include <climits>
#include <map>
#include <tuple>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "DialogState.h"
#include "platform/WinError.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/User.h"

namespace zuvo::ui::dlg {

namespace {

std::mutex& DialogLock() {
    static auto* m = new std::mutex;  // lives until the process ends
    return *m;
}
std::unordered_map<HWND, std::shared_ptr<DialogState>>& Dialogs() {
    static auto* d = new std::unordered_map<HWND, std::shared_ptr<DialogState>>;
    return *d;
}

// Base units of a font: the average width of the 52 letters as Windows
// rounds it, and the font's height.
void BaseUnits(HFONT font, int& x, int& y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SIZE s{};
    GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &s);
    SelectObject(dc, old);
    DeleteDC(dc);
    x = (s.cx / 26 + 1) / 2;
    y = tm.tmHeight;
    if (x <= 0) x = 1;
    if (y <= 0) y = 1;
}

// Base units of a template's font, measured once per face, size, weight and
// slant (text measuring is the slow part of making a dialog).
void FontBaseUnits(const DialogLayout& t, HFONT font, int& x, int& y) {
    static std::mutex lock;
    static std::map<std::tuple<std::u16string, WORD, WORD, bool>, std::pair<int, int>> known;
    auto key = std::make_tuple(t.face, t.pointSize, t.weight, t.italic);
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = known.find(key);
        if (it != known.end()) {
            x = it->second.first;
            y = it->second.second;
            return;
        }
    }
    BaseUnits(font, x, y);
    std::lock_guard<std::mutex> g(lock);
    known[key] = {x, y};
}

}  // namespace

std::shared_ptr<DialogState> StateOf(HWND hwnd) {
    std::lock_guard<std::mutex> g(DialogLock());
    auto it = Dialogs().find(hwnd);
    return it == Dialogs().end() ? nullptr : it->second;
}

void SystemBaseUnits(int& x, int& y) {
    static int bx = 0, by = 0;
    static std::once_flag once;
    std::call_once(once, [] { BaseUnits(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), bx, by); });
    x = bx;
    y = by;
}

bool EnsureDialogClass() {
    static bool ok = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = &DefDlgProcW;
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = kDialogClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return ok;
}

HWND Create(HINSTANCE instance, const DialogLayout& t, HWND parent, DLGPROC proc, LPARAM param, bool modal) {
    if (!EnsureDialogClass()) return nullptr;
    auto state = std::make_shared<DialogState>();
    state->modal = modal;
    if (t.style & DS_SETFONT) {
        int height = -MulDiv(t.pointSize, 96, 72);
        state->font = CreateFontW(height, 0, 0, 0, t.weight, t.italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                  t.face.c_str());
        state->ownFont = state->font != nullptr;
    }
    if (state->ownFont) FontBaseUnits(t, state->font, state->baseX, state->baseY);
    else {
        state->font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        SystemBaseUnits(state->baseX, state->baseY);
    }

    DWORD style = t.style, ex = t.exStyle;
    const bool child = (style & WS_CHILD) != 0;
    if (t.style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
    if (t.style & DS_CONTROL) {
        ex |= WS_EX_CONTROLPARENT;
        if (child) style &= ~(WS_CAPTION | WS_SYSMENU);
    }
    HWND owner = parent;
    if (!child && parent) owner = GetAncestor(parent, GA_ROOT);
    state->owner = child ? nullptr : owner;

    RECT client{0, 0, MulDiv(t.cx, state->baseX, 4), MulDiv(t.cy, state->baseY, 8)};
    HMENU menu = nullptr;
    if (!child && (t.menuOrdinal || !t.menuName.empty()))
        menu = LoadMenuW(instance, t.menuOrdinal ? MAKEINTRESOURCEW(t.menuOrdinal) : t.menuName.c_str());
    RECT frame = client;
    AdjustWindowRectEx(&frame, style, menu != nullptr, ex);
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    POINT at{MulDiv(t.x, state->baseX, 4), MulDiv(t.y, state->baseY, 8)};
    if (!child) {
        if (t.style & DS_CENTER) {
            RECT work{};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            at = POINT{work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2};
        } else {
            // A popup's place is counted from its owner's client area.
            if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &at);
            at.x += frame.left;
            at.y += frame.top;
            // As Windows does, a top-level dialog is moved onto the work
            // area, so that its frame and caption are never off the screen.
            RECT work{};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            if (at.x + w > work.right) at.x = work.right - w;
            if (at.y + h > work.bottom) at.y = work.bottom - h;
            if (at.x < work.left) at.x = work.left;
            if (at.y < work.top) at.y = work.top;
        }
    }
    const std::u16string& cls = t.className.empty() ? std::u16string(kDialogClass) : t.className;
    HWND dlg = CreateWindowExW(ex, cls.c_str(), t.caption.c_str(), style & ~WS_VISIBLE, at.x, at.y, w, h,
                               child ? parent : owner, menu, instance, nullptr);
    if (!dlg) {
        if (menu) DestroyMenu(menu);
        if (state->ownFont) DeleteObject(state->font);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(DialogLock());
        Dialogs()[dlg] = state;
    }
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (t.style & DS_SETFONT) SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    for (const DialogItem& item : t.items) {
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        r.left = MulDiv(r.left, state->baseX, 4);
        r.right = MulDiv(r.right, state->baseX, 4);
        r.top = MulDiv(r.top, state->baseY, 8);
        r.bottom = MulDiv(r.bottom, state->baseY, 8);
        // A resource number in place of the text (a picture static's picture)
        // reaches the control as Windows hands it over: 0xFFFF, the number.
        const WCHAR ordinalName[3] = {0xFFFF, item.textOrdinal, 0};
        HWND c = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(),
                                 item.textOrdinal ? ordinalName : item.text.c_str(), item.style | WS_CHILD, r.left,
                                 r.top, r.right - r.left, r.bottom - r.top, dlg,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance,
                                 const_cast<BYTE*>(item.data));
        if (!c) {
            if (t.style & DS_NOFAILCREATE) continue;
            DWORD error = GetLastError();
            DestroyWindow(dlg);
            SetLastError(error ? error : ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    }
    // The template's default button stays the dialog's default while the
    // focus lends the default look to other push buttons.
    for (HWND c = GetWindow(dlg, GW_CHILD); c && !state->defId; c = GetWindow(c, GW_HWNDNEXT))
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            state->defId = static_cast<WORD>(GetDlgCtrlID(c));
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    LRESULT focus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dlg)) return nullptr;
    // A handler that asks for the first control may have hidden, disabled or
    // added controls: the first tab stop is looked for again.
    if (focus != 0) first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    state->focusFirst = focus != 0 && first != nullptr;
    state->first = first;
    if (!modal && !state->ended) {
        if (t.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOWNORMAL);
        if (state->focusFirst) SetFocusTo(dlg, first);
    }
    return dlg;
}

INT_PTR RunModal(HWND dlg) {
    auto state = StateOf(dlg);
    if (!state) return -1;
    HWND owner = state->owner;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        state->ownerDisabled = true;
    }
    if (!state->ended) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        SetActiveWindow(dlg);
        if (state->focusFirst && IsWindow(state->first)) SetFocusTo(dlg, state->first);
    }
    const bool idleMessages = !(GetWindowLongPtrW(dlg, GWL_STYLE) & DS_NOIDLEMSG);
    while (!state->ended && IsWindow(dlg)) {
        MSG msg;
        if (owner && idleMessages && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
            SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The loop outside ends too: the quit goes on to it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            state->result = -1;
            break;
        }
        if (got < 0) break;
        if (!IsDialogMessageW(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    INT_PTR result = state->result;
    if (state->ownerDisabled) {
        EnableWindow(owner, TRUE);
        state->ownerDisabled = false;
    }
    if (IsWindow(dlg)) DestroyWindow(dlg);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

void Forget(HWND dlg) {
    std::shared_ptr<DialogState> state;
    {
        std::lock_guard<std::mutex> g(DialogLock());
        auto it = Dialogs().find(dlg);
        if (it == Dialogs().end()) return;
        state = it->second;
        Dialogs().erase(it);
    }
    state->ended = true;
    if (state->ownFont) DeleteObject(state->font);
    state->ownFont = false;
}

void SetFocusTo(HWND dlg, HWND control) {
    if (!control) return;
    (void)dlg;
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

}  // namespace zuvo::ui::dlg

using namespace zuvo::ui::dlg;

namespace {

const void* TemplateBytes(HINSTANCE instance, LPCWSTR name, DWORD* size) {
    HRSRC r = FindResourceW(instance, name, RT_DIALOG);
    if (!r) return nullptr;
    *size = SizeofResource(instance, r);
    return LockResource(LoadResource(instance, r));
}

// Callers of the indirect forms give no size: their template is read until
// it ends, as Windows does.
constexpr size_t kUnboundedTemplate = size_t(1) << 24;

}  // namespace

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent, DLGPROC proc,
                                LPARAM param) {
    zuvo::ui::DialogLayout layout;
    if (!zuvo::ui::ReadDialogTemplate(dlgTemplate, kUnboundedTemplate, layout)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return Create(instance, layout, parent, proc, param, false);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    DWORD size = 0;
    const void* bytes = TemplateBytes(instance, name, &size);
    zuvo::ui::DialogLayout layout;
    if (!bytes) return nullptr;
    if (!zuvo::ui::ReadDialogTemplate(bytes, size, layout)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return Create(instance, layout, parent, proc, param, false);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent, DLGPROC proc,
                                LPARAM param) {
    zuvo::ui::DialogLayout layout;
    if (!zuvo::ui::ReadDialogTemplate(dlgTemplate, kUnboundedTemplate, layout)) {
        SetLastError(ERROR_INVALID_DATA);
        return -1;
    }
    HWND dlg = Create(instance, layout, parent, proc, param, true);
    return dlg ? RunModal(dlg) : -1;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    DWORD size = 0;
    const void* bytes = TemplateBytes(instance, name, &size);
    zuvo::ui::DialogLayout layout;
    if (!bytes) return -1;
    if (!zuvo::ui::ReadDialogTemplate(bytes, size, layout)) {
        SetLastError(ERROR_INVALID_DATA);
        return -1;
    }
    HWND dlg = Create(instance, layout, parent, proc, param, true);
    return dlg ? RunModal(dlg) : -1;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    auto state = StateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->result = result;
    state->ended = true;
    if (state->ownerDisabled && state->owner) {
        EnableWindow(state->owner, TRUE);
        state->ownerDisabled = false;
    }
    ShowWindow(dialog, SW_HIDE);
    // Wakes the dialog's loop when it waits for a message.
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (proc) {
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(dialog, msg, wParam, lParam);
        if (r) {
            switch (msg) {
            // These answer with the procedure's own value.
            case WM_INITDIALOG:
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC:
            case WM_QUERYDRAGICON: return r;
            default: return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
            }
        }
        if (!IsWindow(dialog)) return 0;
    }
    auto state = StateOf(dialog);
    switch (msg) {
    case WM_INITDIALOG: return 0;
    case WM_CLOSE: {
        // As the Cancel button would (when there is none, or it is enabled).
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID: {
        if (state && state->defId) return MAKELRESULT(state->defId, DC_HASDEFID);
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                return MAKELRESULT(GetDlgCtrlID(c), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID: {
        if (!state) return FALSE;
        WORD previous = state->defId;
        if (!previous)
            if (LRESULT d = SendMessageW(dialog, DM_GETDEFID, 0, 0)) previous = LOWORD(d);
        state->defId = static_cast<WORD>(wParam);
        if (HWND old = previous && previous != wParam ? GetDlgItem(dialog, previous) : nullptr)
            if (SendMessageW(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (HWND now = GetDlgItem(dialog, static_cast<int>(wParam)))
            if (SendMessageW(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)
                SendMessageW(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                     : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
        SetFocusTo(dialog, target);
        return 0;
    }
    case WM_SETFOCUS: {
        HWND to = state && state->lastFocus && IsChild(dialog, state->lastFocus)
                      ? state->lastFocus
                      : GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (to) SetFocusTo(dialog, to);
        return 0;
    }
    case WM_ACTIVATE:
        if (state && LOWORD(wParam) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(dialog, f)) state->lastFocus = f;
        } else if (state && state->lastFocus && IsChild(dialog, state->lastFocus)) {
            SetFocusTo(dialog, state->lastFocus);
        } else {
            DefWindowProcW(dialog, msg, wParam, lParam);
        }
        return 0;
    case WM_ERASEBKGND: {
        // The background is the brush the dialog (its procedure, or the
        // framework object over it) answers for WM_CTLCOLORDLG; the default
        // answer is the button-face brush.
        HDC dc = reinterpret_cast<HDC>(wParam);
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
        RECT area{};
        GetClientRect(dialog, &area);
        FillRect(dc, &area, brush);
        return 1;
    }
    case WM_SETFONT: return 0;
    case WM_GETFONT: return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    case WM_NCDESTROY: Forget(dialog); return DefWindowProcW(dialog, msg, wParam, lParam);
    default: return DefWindowProcW(dialog, msg, wParam, lParam);
    }
}

LONG GetDialogBaseUnits() {
    int x = 0, y = 0;
    SystemBaseUnits(x, y);
    return static_cast<LONG>(MAKELONG(x, y));
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    auto state = StateOf(dialog);
    if (!state || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    rect->left = MulDiv(rect->left, state->baseX, 4);
    rect->right = MulDiv(rect->right, state->baseX, 4);
    rect->top = MulDiv(rect->top, state->baseY, 8);
    rect->bottom = MulDiv(rect->bottom, state->baseY, 8);
    return TRUE;
}
