// Clipboard text.
#pragma once

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

namespace NWinOnlySharedGlobals {
// Places a copy of the text on the clipboard as Unicode text (replacing its
// content). Reports nothing.
OSBRIDGE_API void CopyTextToClipBoard(const WCHAR* text);
}  // namespace NWinOnlySharedGlobals
