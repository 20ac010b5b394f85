/*
 * Helpers the control procedures call to reach their parent, pick colours and fonts, measure text
 * and compare class names. Notify and ControlColor send messages and return only once the parent
 * has answered, so its handler runs in the middle of the caller's work. Measuring goes through
 * FontOr, so a control without a font is measured in the default GUI font. Nothing here keeps
 * state between calls.
 */
#include "ControlCommon.h"

#include <vector>

namespace zuvo::controls {

void Notify(HWND hwnd, UINT code) {
    // The parent and the id in one look (a control notifies at each keystroke or row).
    zuvo::ui::WindowFacts facts;
    // When the single look fails, the parent and id are fetched one by one; without a parent the
    // notice is dropped.
    if (!zuvo::ui::LookAtWindow(hwnd, &facts)) {
        facts.parent = GetParent(hwnd);
        if (facts.parent) facts.id = GetDlgCtrlID(hwnd);
    }
    if (!facts.parent) return;
    SendMessageW(facts.parent, WM_COMMAND, MAKEWPARAM(facts.id, code), reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH ControlColor(HWND hwnd, HDC dc, UINT message) {
    const bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    HWND parent = GetParent(hwnd);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(
            SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(
            DefWindowProcW(hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    return brush;
}

HFONT FontOr(HFONT font) { return font ? font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int LineHeight(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOr(font));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The font must be out of the DC before the DC is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int TextWidth(HDC dc, const char16_t* text, int length) {
    if (length <= 0) return 0;
    SIZE s{};
    GetTextExtentPoint32W(dc, text, length, &s);
    return s.cx;
}

std::u16string WindowText(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    n = GetWindowTextW(hwnd, s.data(), n + 1);
    // Uses the count actually copied, which may be less than the length asked for first.
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return s;
}

bool IsClass(HWND hwnd, const char16_t* name) {
    // A name longer than 31 characters is cut here and cannot match. Case is ignored for A to Z
    // only.
    WCHAR buf[32];
    int n = GetClassNameW(hwnd, buf, 32);
    std::u16string a(buf, static_cast<size_t>(n > 0 ? n : 0)), b(name);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x += 32;
        if (y >= u'A' && y <= u'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

}  // namespace zuvo::controls
