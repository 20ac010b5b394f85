// A 16-byte time record laid out as the platform's system time.
#pragma once

#include "platform/WinTypes.h"

struct SSysTime {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SSysTime) == 16);
