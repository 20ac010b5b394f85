// The shell's string helpers.
#pragma once

#include "platform/WinTypes.h"

// An optional sign and the decimal digits up to the first other character,
// as a number (wrapping as a 32-bit int does); 0 when there are no digits or
// the text is null. Leading spaces are not skipped.
int StrToIntW(LPCWSTR text);
