#include "platform/Time.h"

#include <sys/time.h>
#include <time.h>

#include <cmath>
#include <cstring>

#include "platform/TimeScale.h"

namespace zuvo::timeconv {

// FILETIME counts 100 ns from 1601-01-01; the host counts from 1970-01-01.
constexpr ULONGLONG kEpochDelta = 116444736000000000ull;

ULONGLONG UnixToFileTime(int64_t seconds, uint32_t nanoseconds) {
    return static_cast<ULONGLONG>(seconds * 10000000 + nanoseconds / 100) + kEpochDelta;
}

void FileTimeToUnix(ULONGLONG ticks, int64_t& seconds, uint32_t& nanoseconds) {
    int64_t rel = static_cast<int64_t>(ticks - kEpochDelta);
    seconds = rel / 10000000;
    int64_t rest = rel % 10000000;
    if (rest < 0) rest += 10000000, --seconds;
    nanoseconds = static_cast<uint32_t>(rest * 100);
}

}  // namespace zuvo::timeconv

namespace {

void ToSystemTime(const tm& t, unsigned ms, SYSTEMTIME* st) {
    st->wYear = static_cast<WORD>(t.tm_year + 1900);
    st->wMonth = static_cast<WORD>(t.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st->wDay = static_cast<WORD>(t.tm_mday);
    st->wHour = static_cast<WORD>(t.tm_hour);
    st->wMinute = static_cast<WORD>(t.tm_min);
    st->wSecond = static_cast<WORD>(t.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ms);
}

}  // namespace

ULONGLONG GetTickCount64() {
    timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    double ms = static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
    return static_cast<ULONGLONG>(ms * zuvo::timescale::Scale()) + zuvo::timescale::UptimeBias();
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void GetSystemTime(LPSYSTEMTIME st) {
    if (!st) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t;
    gmtime_r(&ts.tv_sec, &t);
    ToSystemTime(t, static_cast<unsigned>(ts.tv_nsec / 1000000), st);
}

void GetLocalTime(LPSYSTEMTIME st) {
    if (!st) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t;
    localtime_r(&ts.tv_sec, &t);
    ToSystemTime(t, static_cast<unsigned>(ts.tv_nsec / 1000000), st);
}

void GetSystemTimeAsFileTime(LPFILETIME ft) {
    if (!ft) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    ULONGLONG v = zuvo::timeconv::UnixToFileTime(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec));
    ft->dwLowDateTime = static_cast<DWORD>(v);
    ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    if (!ft || !st) return FALSE;
    ULONGLONG v = (static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    if (v >= 0x8000000000000000ull) return FALSE;
    int64_t sec;
    uint32_t ns;
    zuvo::timeconv::FileTimeToUnix(v, sec, ns);
    time_t t = static_cast<time_t>(sec);
    tm parts;
    if (!gmtime_r(&t, &parts)) return FALSE;
    ToSystemTime(parts, ns / 1000000, st);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    if (!st || !ft || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wDay > 31 || st->wHour > 23 ||
        st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999 || st->wYear < 1601)
        return FALSE;
    tm parts{};
    parts.tm_year = st->wYear - 1900;
    parts.tm_mon = st->wMonth - 1;
    parts.tm_mday = st->wDay;
    parts.tm_hour = st->wHour;
    parts.tm_min = st->wMinute;
    parts.tm_sec = st->wSecond;
    time_t t = timegm(&parts);
    ULONGLONG v = zuvo::timeconv::UnixToFileTime(t, static_cast<uint32_t>(st->wMilliseconds) * 1000000u);
    ft->dwLowDateTime = static_cast<DWORD>(v);
    ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
    return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tz) {
    if (!tz) return TIME_ZONE_ID_INVALID;
    std::memset(tz, 0, sizeof *tz);
    tzset();
    // glibc's `timezone` is the standard offset in seconds west of UTC.
    tz->Bias = static_cast<LONG>(timezone / 60);
    tz->StandardBias = 0;
    tz->DaylightBias = daylight ? -60 : 0;
    for (int i = 0; i < 31 && tzname[0] && tzname[0][i]; ++i) tz->StandardName[i] = static_cast<uint8_t>(tzname[0][i]);
    for (int i = 0; i < 31 && tzname[1] && tzname[1][i]; ++i) tz->DaylightName[i] = static_cast<uint8_t>(tzname[1][i]);
    if (!daylight) return TIME_ZONE_ID_UNKNOWN;
    time_t now = time(nullptr);
    tm t;
    localtime_r(&now, &t);
    return t.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

__time64_t _time64(__time64_t* out) {
    __time64_t t = static_cast<__time64_t>(time(nullptr));
    if (out) *out = t;
    return t;
}

void _ftime64(__timeb64* out) {
    if (!out) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tzset();
    tm t;
    localtime_r(&ts.tv_sec, &t);
    out->time = ts.tv_sec;
    out->millitm = static_cast<unsigned short>(ts.tv_nsec / 1000000);
    out->timezone = static_cast<short>(timezone / 60);
    out->dstflag = static_cast<short>(t.tm_isdst > 0 ? 1 : 0);
}
