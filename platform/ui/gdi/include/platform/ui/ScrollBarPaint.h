// Drawing a scroll bar in the plain classic look, for the non-client bars
// and the "ScrollBar" control.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/ScrollBar.h"

namespace zuvo::gdi {

void DrawScrollBar(HDC dc, const zuvo::ui::ScrollBarParts& parts);
// A small filled triangle pointing up, down, left or right (0..3) centred in `r`.
void DrawArrowGlyph(HDC dc, const RECT& r, int direction, COLORREF color);

}  // namespace zuvo::gdi
