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

// The host's time zone (TZ) as the time-zone functions report it at the
// instant `at` (seconds since 1970). The standard and daylight offsets are
// the smallest and the largest offset the zone has over that instant's
// year, whatever the zone data calls daylight time (some zones keep their
// "daylight" time in winter, below standard time); a zone with one offset
// all year has no daylight time.
struct ZoneOffsets {
    LONG standardMinutes;  // east of UTC
    LONG daylightMinutes;  // east of UTC; equal to standardMinutes without daylight time
    LONG currentMinutes;   // east of UTC, at `at`
    char standardName[32];
    char daylightName[32];
};
ZoneOffsets ZoneOffsetsAt(int64_t at);
// GetTimeZoneInformation and _ftime64 at the instant `at`.
DWORD TimeZoneInformationAt(int64_t at, LPTIME_ZONE_INFORMATION tz);
void TimebAt(int64_t seconds, unsigned short milliseconds, __timeb64* out);
}  // namespace zuvo::timeconv
