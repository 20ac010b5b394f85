#include "NGuiGlobals.h"

#include <algorithm>

#include "platform/Registry.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/CRect.h"
#include "platform/ui/afx/CWnd.h"

namespace NGuiGlobals {

CFrameDlg* p_gFrameDlg = nullptr;
CWnd* p_gContextMenuOwner = nullptr;
int FontQualityCache = kFontQualityNotRead;

}  // namespace NGuiGlobals

namespace {

constexpr WCHAR kEllipsis[] = u"...";
constexpr int kEllipsisLength = 3;
// "FontSmoothingType" of ClearType, and the qualities the fonts then get.
constexpr DWORD kFontSmoothingClearType = 2;
constexpr int kClearTypeQuality = 6;
constexpr int kAntialiasedQuality = ANTIALIASED_QUALITY;

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }

// The largest length of at most `length` that does not end between the two
// halves of a surrogate pair.
int WholeCharacters(const WCHAR* text, int length) {
    if (length > 0 && IsHighSurrogate(text[length - 1])) return length - 1;
    return length;
}

int TextLength(const WCHAR* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

int MeasureWidth(CDC* dc, const WCHAR* text, int length) {
    CRect r(0, 0, 0, 0);
    dc->DrawText(text, length, &r, DT_CALCRECT | DT_NOCLIP);
    return r.Width();
}

COLOR16 VertexComponent(BYTE c) { return static_cast<COLOR16>(c * 255); }

}  // namespace

namespace NGuiGlobals {

bool IsKeyDown(int virtualKey) { return (static_cast<unsigned short>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0; }

void ActivateWindow(HWND hwnd) {
    if (!hwnd) return;
    HWND foreground = GetForegroundWindow();
    if (foreground != hwnd) {
        DWORD ownThread = GetWindowThreadProcessId(hwnd, nullptr);
        DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
        if (!foreground || foregroundThread == ownThread) {
            SetForegroundWindow(hwnd);
        } else {
            AttachThreadInput(foregroundThread, ownThread, TRUE);
            SetForegroundWindow(hwnd);
            AttachThreadInput(foregroundThread, ownThread, FALSE);
        }
    }
    if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
}

RECT GetWinRect(HWND hwnd) {
    RECT r{0, 0, 0, 0};
    if (hwnd && !::GetWindowRect(hwnd, &r)) r = RECT{0, 0, 0, 0};
    return r;
}

RECT GetRect(HWND hwnd) {
    RECT r{0, 0, 0, 0};
    if (hwnd && !::GetClientRect(hwnd, &r)) r = RECT{0, 0, 0, 0};
    return r;
}

CString CutStr(const WCHAR* text, UINT maxChars) {
    if (!text) return CString();
    const int length = TextLength(text);
    if (static_cast<UINT>(length) <= maxChars) return CString(text);
    CString cut(text, WholeCharacters(text, static_cast<int>(maxChars)));
    cut += kEllipsis;
    return cut;
}

CString ShowHyphen(const WCHAR* text) {
    CString shown(text);
    shown.Replace(u"&", u"&&");
    return shown;
}

CString GetCutText(const WCHAR* text, int maxChars, CDC* dc, int maxWidth, bool ellipsis) {
    if (!text) return CString();
    const int whole = WholeCharacters(text, std::min(TextLength(text), std::max(maxChars, 0)));
    if (!dc) return CString(text, whole);
    // The longest prefix that fits, found by halving (widths grow with the
    // prefix): the prefix a character-by-character shortening stops at.
    int fits = whole;
    if (MeasureWidth(dc, text, whole) > maxWidth) {
        // Lengths that would split a pair measure as the length before it,
        // so the width still grows with the length.
        int low = 0;           // fits (the empty text always does)
        int high = whole - 1;  // the longest length still to try
        while (low < high) {
            const int mid = low + (high - low + 1) / 2;
            if (MeasureWidth(dc, text, WholeCharacters(text, mid)) <= maxWidth) low = mid;
            else high = mid - 1;
        }
        fits = WholeCharacters(text, low);
    }
    if (!ellipsis || fits >= whole) return CString(text, fits);
    if (fits < kEllipsisLength) return CString(kEllipsis);
    CString cut(text, WholeCharacters(text, fits - kEllipsisLength));
    cut += kEllipsis;
    return cut;
}

void EnableMenu(CMenu* menu, UINT commandId, bool enable) {
    if (!menu) return;
    menu->EnableMenuItem(commandId, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void DropStraySeparators(CMenu* menu) {
    if (!menu) return;
    const auto separator = [menu](UINT at) { return (menu->GetMenuState(at, MF_BYPOSITION) & MF_SEPARATOR) != 0; };
    // From the end, so that the positions not yet looked at stay put.
    for (UINT at = menu->GetMenuItemCount(); at-- > 0;) {
        if (!separator(at)) continue;
        const UINT count = menu->GetMenuItemCount();
        if (at + 1 == count || separator(at + 1)) menu->DeleteMenu(at, MF_BYPOSITION);
    }
    // Runs are one separator now: one may be left at the top.
    if (menu->GetMenuItemCount() > 0 && separator(0)) menu->DeleteMenu(0, MF_BYPOSITION);
}

void GradDraw(CDC* dc, const CRect& rect, COLORREF from, COLORREF to, bool horizontal) {
    if (!dc) return;
    TRIVERTEX v[2] = {{rect.left, rect.top, VertexComponent(GetRValue(from)), VertexComponent(GetGValue(from)),
                       VertexComponent(GetBValue(from)), 0},
                      {rect.right, rect.bottom, VertexComponent(GetRValue(to)), VertexComponent(GetGValue(to)),
                       VertexComponent(GetBValue(to)), 0}};
    GRADIENT_RECT mesh{0, 1};
    dc->GradientFill(v, 2, &mesh, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

void GradDraw(CDC* dc, const CRect& rect, int split, COLORREF first, COLORREF middle, COLORREF last, bool horizontal) {
    if (horizontal) {
        GradDraw(dc, CRect(rect.left, rect.top, rect.right, rect.top + split), first, middle, true);
        GradDraw(dc, CRect(rect.left, rect.top + split, rect.right, rect.bottom), middle, last, true);
    } else {
        GradDraw(dc, CRect(rect.left, rect.top, rect.left + split, rect.bottom), first, middle, false);
        GradDraw(dc, CRect(rect.left + split, rect.top, rect.right, rect.bottom), middle, last, false);
    }
}

void RedrawParent(CDC* dc, CWnd* ctrl) {
    if (!dc || !ctrl) return;
    CWnd* parent = ctrl->GetParent();
    if (!parent) return;
    CRect own, outer;
    ctrl->GetWindowRect(&own);
    parent->GetWindowRect(&outer);
    dc->SetViewportOrg(outer.left - own.left, outer.top - own.top);
    parent->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), 0);
    dc->SetViewportOrg(0, 0);
}

void RedrawParent(DRAWITEMSTRUCT* item) {
    if (!item) return;
    RedrawParent(CDC::FromHandle(item->hDC), CWnd::FromHandle(item->hwndItem));
}

int GetFontQuality() {
    if (FontQualityCache == kFontQualityNotRead) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD type = 0, value = 0, size = sizeof value;
            if (RegQueryValueExW(key, u"FontSmoothingType", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
                    ERROR_SUCCESS &&
                type == REG_DWORD)
                FontQualityCache = static_cast<int>(value);
            RegCloseKey(key);
        }
    }
    return FontQualityCache == static_cast<int>(kFontSmoothingClearType) ? kClearTypeQuality : kAntialiasedQuality;
}

}  // namespace NGuiGlobals
