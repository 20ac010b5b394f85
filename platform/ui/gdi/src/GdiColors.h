// The system colours drawing uses for edges and system-colour brushes.
#pragma once

#include "platform/ui/Gdi.h"

namespace zuvo::gdi {

// The colour of a system colour index (COLOR_3DFACE and its kin).
COLORREF EdgeColor(int index);

}  // namespace zuvo::gdi
