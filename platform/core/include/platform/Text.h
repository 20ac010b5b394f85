// Text helpers of the platform: UTF-16 wide text (WCHAR), the byte-for-code-
// unit 8-bit mapping of the product's "C" locale, UTF-8 where a host API or a
// protocol needs it, and ASCII-only case folding.
#pragma once

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace zuvo::text {

// Length of a NUL-terminated wide text; 0 for null.
size_t WLen(const WCHAR* s);

// 8-bit text to wide: every byte 0-255 becomes the code unit of that value.
std::u16string Widen(std::string_view bytes);
// Wide text to 8-bit: false (out untouched) when a code unit is above 255.
bool Narrow(std::u16string_view wide, std::string& out);
// Wide text to 8-bit, with '?' for each code unit that has no 8-bit form.
std::string NarrowLossy(std::u16string_view wide);

// UTF-16 <-> UTF-8. Unpaired surrogates and malformed bytes become U+FFFD.
std::string ToUtf8(std::u16string_view wide);
std::u16string FromUtf8(std::string_view utf8);

// ASCII-only case folding: other code units are left as they are.
inline WCHAR FoldLower(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }
inline WCHAR FoldUpper(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c; }
inline char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
// Case-insensitive (ASCII) comparison: <0, 0, >0 by unsigned code units.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace zuvo::text
