// Whether the font configuration can draw a text.
#pragma once

#include <string>

#include "platform/ui/GdiBase.h"

namespace zuvo::gdi {

// For tests: how many characters of `text`, drawn with the font selected in
// the DC, no font of the font configuration has a glyph for (they would show
// as boxes).
int UnknownGlyphs(HDC hdc, const std::u16string& text);

}  // namespace zuvo::gdi
