// printf-style formatting with the rules of the compiler the product was
// written for, the one formatter of the whole code base:
// - in a wide format %s and %c are wide and %S and %C narrow; in a narrow
//   format the reverse; %hs/%hc are always narrow, %ls/%lc/%ws/%wc wide;
// - %I64d/%I64u/%I64x and %lld are 64-bit, %I32 and %l 32-bit, %I pointer-sized;
// - exponents print with at least three digits ("1.5e+003");
// - a null string argument prints "(null)";
// - %n writes nothing.
// Narrow text maps each byte to the code unit of the same value; a wide code
// unit above 255 printed into narrow output becomes '?'.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

// Formats into buf (capacity cap code units, terminator included). Output
// that does not fit is cut, and the buffer is always terminated when cap > 0.
// Returns the length the whole result has (terminator excluded), as C99's
// vsnprintf does, so a result >= cap means the output was cut.
int ZuvoVFormatW(WCHAR* buf, size_t cap, const WCHAR* fmt, va_list args);
int ZuvoVFormatA(char* buf, size_t cap, const char* fmt, va_list args);
int ZuvoFormatW(WCHAR* buf, size_t cap, const WCHAR* fmt, ...);
int ZuvoFormatA(char* buf, size_t cap, const char* fmt, ...);

// Formats into a new string of any length.
std::u16string ZuvoVStrFormatW(const WCHAR* fmt, va_list args);
std::string ZuvoVStrFormatA(const char* fmt, va_list args);
std::u16string ZuvoStrFormatW(const WCHAR* fmt, ...);
std::string ZuvoStrFormatA(const char* fmt, ...);
