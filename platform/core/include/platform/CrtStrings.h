// The string calls of the C run time and of Windows that the desktop and the
// installer make on wide text. Only what they use is here:
// - _wcsicmp folds ASCII letters only (the product's "C" locale);
// - vswprintf_s formats with the project's one formatter (platform/Format.h,
//   the MSVC rules); output that does not fit gives an empty string and -1
//   (errno ERANGE), as the run time does once its invalid-parameter handler
//   returns; no handler is called here;
// - MultiByteToWideChar knows CP_ACP (and CP_THREAD_ACP), which is Latin-1
//   here (each byte the code unit of its value, the project's 8-bit rule),
//   and CP_UTF8; other code pages give ERROR_INVALID_PARAMETER.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/WinTypes.h"

#define CP_ACP 0u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u
#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define ERROR_NO_UNICODE_TRANSLATION 1113u

int _wcsicmp(const WCHAR* a, const WCHAR* b);

// Formats into buffer (count code units, terminator included). Returns the
// characters written; -1 with buffer[0] = 0 when the result does not fit,
// when buffer or format is null or count is 0 (EINVAL; nothing written).
int vswprintf_s(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);
template <size_t N>
int vswprintf_s(WCHAR (&buffer)[N], const WCHAR* format, va_list args) {
    return vswprintf_s(buffer, N, format, args);
}

// Converts `length` bytes (-1: up to and including the terminator) into
// `wide` (capacity `wideCount` code units). With wideCount 0 it returns the
// code units needed and writes nothing. Each malformed UTF-8 sequence (a
// stray or missing continuation, an overlong form, a surrogate, a value past
// U+10FFFF, a sequence cut by the end) becomes one U+FFFD, or, with
// MB_ERR_INVALID_CHARS, fails with ERROR_NO_UNICODE_TRANSLATION. No byte past
// `length` is read. Returns 0 on failure: ERROR_INSUFFICIENT_BUFFER when the
// result does not fit (nothing useful in `wide`), ERROR_INVALID_PARAMETER for
// a null input, a length below -1, or other flags or code pages.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* bytes, int length, WCHAR* wide, int wideCount);
