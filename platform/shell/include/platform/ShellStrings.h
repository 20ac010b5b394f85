// The shell's string helpers.
#pragma once

#include "platform/WinTypes.h"

// An optional sign and the decimal digits up to the first other character,
// as a number (wrapping as a 32-bit int does); 0 when there are no digits or
// the text is null. Leading spaces are not skipped.
int StrToIntW(LPCWSTR text);

// Compares two texts code unit by code unit, case-sensitively: below 0 when
// `a` sorts first, 0 when equal, above 0 when `b` does. A null text sorts
// before every other, two nulls are equal.
int StrCmpW(LPCWSTR a, LPCWSTR b);
