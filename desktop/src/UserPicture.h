// The picture a user-message dialog shows beside the text: its own copy of
// the bitmap it was given, so that the dialog never draws a handle that the
// users list freed with its row (a record's pictures go with the record).
#pragma once

#include "platform/ui/Gdi.h"

namespace NUserPicture {

// A new bitmap with the pixels of `source` (the caller deletes it); null for
// a null or unreadable source.
HBITMAP Copy(HBITMAP source);

}  // namespace NUserPicture
