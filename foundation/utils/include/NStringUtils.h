// Formatting and length functions that never let a fault escape. The
// formats follow the system's one formatter.
#pragma once

#include <cstdarg>

#include "UtilsApi.h"
#include "platform/WinTypes.h"

namespace NStringUtils {
// Formats into buf, which the caller sized for the result; the characters
// written, or -1 (buf made empty) for a null buf or a failed formatting.
UTILS_API int StrUtils_sprintf(char* buf, const char* format, ...);
UTILS_API int StrUtils_wsprintf(WCHAR* buf, const WCHAR* format, ...);
// Formats into size bytes; a result that does not fit is an error: -1 and
// an empty buf, as for a null buf or a failed formatting.
UTILS_API int StrUtils_sprintf_s(char* buf, int size, const char* format, ...);
UTILS_API int StrUtils_vsprintf_s(char* buf, int size, const char* format, va_list args);
// The length; 0 for null.
UTILS_API unsigned int StrUtils_strlen(const char* text);
}  // namespace NStringUtils
