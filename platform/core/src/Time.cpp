#include "platform/Time.h"

#include <sys/time.h>
#include <time.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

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
    return zuvo::timeconv::TimeZoneInformationAt(static_cast<int64_t>(time(nullptr)), tz);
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
    zuvo::timeconv::TimebAt(ts.tv_sec, static_cast<unsigned short>(ts.tv_nsec / 1000000), out);
}

namespace zuvo::timeconv {

ZoneOffsets ZoneOffsetsAt(int64_t at) {
    tzset();
    ZoneOffsets z{};
    auto offsetAt = [](time_t when, char* name) {
        tm t{};
        localtime_r(&when, &t);
        if (name) {
            std::strncpy(name, t.tm_zone ? t.tm_zone : "", 31);
            name[31] = 0;
        }
        return static_cast<LONG>(t.tm_gmtoff / 60);
    };
    z.currentMinutes = offsetAt(static_cast<time_t>(at), nullptr);
    // The offsets over the instant's year: the 1st and the 15th of every
    // month at noon UTC; no daylight period is shorter than a fortnight.
    time_t instant = static_cast<time_t>(at);
    tm utc{};
    gmtime_r(&instant, &utc);
    bool first = true;
    for (int month = 0; month < 12; ++month) {
        for (int day : {1, 15}) {
            tm sample{};
            sample.tm_year = utc.tm_year;
            sample.tm_mon = month;
            sample.tm_mday = day;
            sample.tm_hour = 12;
            char name[32];
            LONG offset = offsetAt(timegm(&sample), name);
            if (first || offset < z.standardMinutes) {
                z.standardMinutes = offset;
                std::memcpy(z.standardName, name, sizeof name);
            }
            if (first || offset > z.daylightMinutes) {
                z.daylightMinutes = offset;
                std::memcpy(z.daylightName, name, sizeof name);
            }
            first = false;
        }
    }
    // An instant between the samples may still show an offset they missed.
    if (z.currentMinutes < z.standardMinutes) z.standardMinutes = z.currentMinutes;
    if (z.currentMinutes > z.daylightMinutes) z.daylightMinutes = z.currentMinutes;
    return z;
}

DWORD TimeZoneInformationAt(int64_t at, LPTIME_ZONE_INFORMATION tz) {
    if (!tz) return TIME_ZONE_ID_INVALID;
    std::memset(tz, 0, sizeof *tz);
    const ZoneOffsets z = ZoneOffsetsAt(at);
    // Bias: minutes to add to local standard time to get UTC.
    tz->Bias = -z.standardMinutes;
    tz->StandardBias = 0;
    tz->DaylightBias = -(z.daylightMinutes - z.standardMinutes);
    for (int i = 0; i < 31 && z.standardName[i]; ++i) tz->StandardName[i] = static_cast<uint8_t>(z.standardName[i]);
    if (z.daylightMinutes == z.standardMinutes) return TIME_ZONE_ID_UNKNOWN;
    for (int i = 0; i < 31 && z.daylightName[i]; ++i) tz->DaylightName[i] = static_cast<uint8_t>(z.daylightName[i]);
    return z.currentMinutes == z.standardMinutes ? TIME_ZONE_ID_STANDARD : TIME_ZONE_ID_DAYLIGHT;
}

void TimebAt(int64_t seconds, unsigned short milliseconds, __timeb64* out) {
    if (!out) return;
    const ZoneOffsets z = ZoneOffsetsAt(seconds);
    out->time = seconds;
    out->millitm = milliseconds;
    out->timezone = static_cast<short>(-z.standardMinutes);  // minutes west of UTC, standard time
    out->dstflag = static_cast<short>(z.currentMinutes != z.standardMinutes ? 1 : 0);
}

}  // namespace zuvo::timeconv
