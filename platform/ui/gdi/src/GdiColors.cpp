// The system colours of drawing are the window system's.
#include "GdiColors.h"

namespace zuvo::gdi {

COLORREF EdgeColor(int index) { return GetSysColor(index); }

}  // namespace zuvo::gdi
