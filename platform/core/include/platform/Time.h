// Clocks of the platform. GetTickCount and sleeps and wait time-outs follow
// the process's time scale (see TimeScale.h); wall-clock time is real.
#pragma once

#include "platform/WinTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);
using LPSYSTEMTIME = SYSTEMTIME*;

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);
using LPFILETIME = FILETIME*;

struct TIME_ZONE_INFORMATION {
    LONG Bias;  // minutes: UTC = local time + Bias
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;
#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

struct __timeb64 {
    __time64_t time;
    unsigned short millitm;
    short timezone;  // minutes west of UTC
    short dstflag;
};

DWORD GetTickCount();        // milliseconds since boot, 32-bit, wraps
ULONGLONG GetTickCount64();  // the same, 64-bit
void GetSystemTime(LPSYSTEMTIME st);
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTimeAsFileTime(LPFILETIME ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tz);
__time64_t _time64(__time64_t* out);
void _ftime64(__timeb64* out);

namespace zuvo::timeconv {
// Converts between seconds+nanoseconds since 1970 and FILETIME ticks.
ULONGLONG UnixToFileTime(int64_t seconds, uint32_t nanoseconds);
void FileTimeToUnix(ULONGLONG ticks, int64_t& seconds, uint32_t& nanoseconds);
}  // namespace zuvo::timeconv
