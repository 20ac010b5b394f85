// 8-bit/wide conversion and bounded copies into fixed buffers. Null sources
// or destinations are ignored; a source that does not fit leaves the
// destination empty (copies, conversions) or unchanged (append).
#pragma once

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

namespace NStrOpers {
// With size equal to the text's length, exactly that many bytes and no
// terminator are written; otherwise text and terminator must fit in size.
OSBRIDGE_API void UnicodeToAnsi(const WCHAR* source, int size, char* destination);
OSBRIDGE_API void AnsiToUnicode(const char* source, int size, WCHAR* destination);
OSBRIDGE_API void StrCpySec(WCHAR* destination, int size, const WCHAR* source);
OSBRIDGE_API void StrCpySec(char* destination, int size, const char* source);
OSBRIDGE_API void StrCatSec(WCHAR* destination, int size, const WCHAR* source);
}  // namespace NStrOpers
