/*
 * Paints a scroll bar with GDI from rectangles the caller has already laid out: the trough first,
 * then the two arrow buttons, then the thumb, each over what was painted before. An empty arrow or
 * thumb rectangle leaves that part out. Nothing is kept between calls.
 */
#include "platform/ui/ScrollBarPaint.h"

#include <algorithm>

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"

namespace zuvo::gdi {

void DrawArrowGlyph(HDC dc, const RECT& r, int direction, COLORREF color) {
    // The glyph is a triangle of `size` one-pixel strips, 1, 3, 5 and so on long: a 16 by 16
    // button gives size 4 and a base of 7. The minimum of 1 leaves a dot in tiny buttons.
    const int size = std::max(1, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    HBRUSH brush = CreateSolidBrush(color);
    for (int i = 0; i < size; ++i) {
        RECT line{};
        switch (direction) {
        case 0: line = RECT{cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1}; break;
        case 1: line = RECT{cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1}; break;
        case 2: line = RECT{cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1}; break;
        default: line = RECT{cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1}; break;
        }
        FillRect(dc, &line, brush);
    }
    DeleteObject(brush);
}

void DrawScrollBar(HDC dc, const zuvo::ui::ScrollBarParts& parts) {
    RECT bar = parts.bar;
    FillRect(dc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
    const RECT arrows[2] = {parts.arrowBack, parts.arrowForward};
    for (int i = 0; i < 2; ++i) {
        RECT a = arrows[i];
        if (IsRectEmpty(&a)) continue;
        FillRect(dc, &a, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &a, EDGE_RAISED, BF_RECT);
        // Each arrow greys alone through its own flag, or both with the whole bar.
        const bool off = !parts.enabled || (parts.disabledArrows & (i == 0 ? ESB_DISABLE_LTUP : ESB_DISABLE_RTDN));
        const int direction = parts.vertical ? (i == 0 ? 0 : 1) : (i == 0 ? 2 : 3);
        DrawArrowGlyph(dc, a, direction, GetSysColor(off ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    }
    if (!IsRectEmpty(&parts.thumb)) {
        RECT t = parts.thumb;
        FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
    }
}

}  // namespace zuvo::gdi
