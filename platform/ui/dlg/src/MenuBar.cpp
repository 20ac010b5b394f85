// The menu bar of a top-level window: its items drawn left to right in the
// band the frame leaves for it, and a press on an item opening its popup.
#include <vector>

#include "MenuData.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/PaintRegion.h"
#include "platform/ui/User.h"

using namespace zuvo::ui::menu;

namespace {

constexpr int kItemPadding = 12;

struct BarItem {
    std::u16string text;
    UINT id;
    HMENU sub;
    bool grayed;
    RECT rect;  // window coordinates
};

HFONT MenuFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMenuFont);
}

std::vector<BarItem> Lay(HMENU menu, HDC dc, const RECT& band) {
    std::vector<BarItem> items;
    {
        std::lock_guard<std::mutex> g(Lock());
        if (Menu* m = Find(menu))
            for (const Item& it : m->items)
                if (!(it.type & MFT_SEPARATOR))
                    items.push_back(BarItem{it.text, it.id, it.sub, (it.state & (MF_GRAYED | MF_DISABLED)) != 0, {}});
    }
    int x = band.left;
    for (BarItem& b : items) {
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, b.text.c_str(), static_cast<int>(b.text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
        b.rect = RECT{x, band.top, x + r.right + kItemPadding, band.bottom};
        x = b.rect.right;
    }
    return items;
}

void PaintBar(HWND, HMENU menu, HDC dc, const RECT& band) {
    HFONT font = MenuFont();
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    for (BarItem& b : Lay(menu, dc, band)) {
        SetTextColor(dc, GetSysColor(b.grayed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        DrawTextW(dc, b.text.c_str(), static_cast<int>(b.text.size()), &b.rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

char16_t BarUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

char16_t BarMnemonicOf(const std::u16string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return BarUpper(text[i + 1]);
    }
    return 0;
}

// The bar's items laid out in window coordinates.
std::vector<BarItem> LayWindow(HWND hwnd, HMENU menu, RECT& wr) {
    RECT cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    const int height = GetSystemMetrics(SM_CYMENU);
    const int edge = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 2 : 0;
    RECT band{client.x - wr.left - edge, client.y - wr.top - edge - height, client.x - wr.left + cr.right + edge,
              client.y - wr.top - edge};
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MenuFont();
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<BarItem> items = Lay(menu, dc, band);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return items;
}

void Open(HWND hwnd, HMENU menu, const BarItem& b, const RECT& wr, bool fromKeyboard) {
    if (!b.sub) {
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(b.id, 0), 0);
        return;
    }
    SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    const int x = wr.left + b.rect.left, y = wr.top + b.rect.bottom;
    // From the keyboard the first item is chosen at once, so Enter takes it.
    if (fromKeyboard) TrackFromKeyboard(b.sub, TPM_LEFTALIGN | TPM_TOPALIGN, x, y, hwnd);
    else TrackPopupMenu(b.sub, TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, hwnd, nullptr);
}

bool KeyBar(HWND hwnd, HMENU menu, WCHAR ch) {
    RECT wr;
    for (const BarItem& b : LayWindow(hwnd, menu, wr)) {
        if (b.grayed || (ch != 0 && BarMnemonicOf(b.text) != BarUpper(ch))) continue;
        Open(hwnd, menu, b, wr, true);
        return true;
    }
    return false;
}

void PressBar(HWND hwnd, HMENU menu, POINT screen) {
    RECT wr;
    std::vector<BarItem> items = LayWindow(hwnd, menu, wr);
    POINT at{screen.x - wr.left, screen.y - wr.top};
    for (const BarItem& b : items) {
        if (!PtInRect(&b.rect, at) || b.grayed) continue;
        Open(hwnd, menu, b, wr, false);
        return;
    }
}

const bool g_installed = [] {
    zuvo::ui::MenuBarHooks hooks;
    hooks.paint = &PaintBar;
    hooks.press = &PressBar;
    hooks.key = &KeyBar;
    zuvo::ui::SetMenuBarHooks(hooks);
    return true;
}();

}  // namespace
