// Users' pictures.
#pragma once

#include "CZuvoString.h"
#include "CommonApi.h"

namespace NCommonSharedExports {
// Writes a user's picture as "<user's own folder>\Pics\<id>_Icon.gif"
// (icon) or "..._Large.gif" and returns that path, also when the file could
// not be written; an empty text for null data or a zero length, and when the
// user's own folder is refused (nothing is written then).
COMMON_API CZuvoString StorePic(unsigned userId, bool icon, unsigned char* data, unsigned length);
}  // namespace NCommonSharedExports
