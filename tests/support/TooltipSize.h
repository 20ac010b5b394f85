// The size the window system's tooltip takes for a text, as a user sees it:
// its font, its margins, and lines wrapped at the widest line it was given
// (TTM_SETMAXTIPWIDTH).
#pragma once

#include <string>

#include "platform/ui/Gdi.h"

namespace zuvo::test {

inline SIZE TooltipSizeFor(const std::u16string& text, int maxWidth) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT box{0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{box.right + 8, box.bottom + 6};
}

}  // namespace zuvo::test
