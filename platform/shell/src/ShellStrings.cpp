/*
 * Converts decimal text to an int and compares strings by code unit, both accepting null pointers.
 */
#include "platform/ShellStrings.h"

#include <cstdint>

int StrToIntW(LPCWSTR text) {
    if (!text) return 0;
    bool negative = false;
    if (*text == u'-' || *text == u'+') {
        negative = *text == u'-';
        ++text;
    }
    // Unsigned arithmetic wraps where a signed overflow would be undefined.
    uint32_t value = 0;
    // Stops at the first other character, so "12ab" gives 12 and a leading blank gives 0.
    for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - u'0');
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

int StrCmpW(LPCWSTR a, LPCWSTR b) {
    // Null sorts before any string.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    for (; *a && *a == *b; ++a, ++b) {
    }
    if (*a == *b) return 0;
    return *a < *b ? -1 : 1;
}
