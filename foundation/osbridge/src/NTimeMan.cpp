#include "NTimeMan.h"

#include <ctime>
#include <cstring>

#include "platform/FileApi.h"
#include "platform/Format.h"
#include "platform/Threads.h"

DWORD NTimeMan::GetMilliSecSinceBoot() { return GetTickCount(); }

UINT64 NTimeMan::GetMilliSecSince1970() {
    // The wall clock alone: no time-zone work, since every trace record
    // reads it.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
    zuvo::timeconv::FileTimeToUnix((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, seconds,
                                   nanoseconds);
    return static_cast<UINT64>(seconds) * 1000u + nanoseconds / 1000000u;
}

void NTimeMan::GetTime64(__time64_t* seconds) {
    if (seconds) _time64(seconds);
}

void NTimeMan::GetTime64(__timeb64* stamp) {
    if (stamp) _ftime64(stamp);
}

SSysTime NTimeMan::GetUtcCurrTime() {
    SYSTEMTIME st;
    GetSystemTime(&st);
    SSysTime out;
    static_assert(sizeof out == sizeof st);
    std::memcpy(&out, &st, sizeof out);
    return out;
}

bool NTimeMan::GetFileTime(const WCHAR* path, SSysTime& time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
    SYSTEMTIME st;
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &st)) return false;
    static_assert(sizeof time == sizeof st);
    std::memcpy(&time, &st, sizeof time);
    return true;
}

void NTimeMan::GetCurrTimeAsString(WCHAR* buffer) {
    if (!buffer) return;
    std::memset(buffer, 0, 128 * sizeof(WCHAR));
    SYSTEMTIME st;
    GetLocalTime(&st);
    // The default locale's time form.
    ZuvoFormatW(buffer, 257, u"%02u:%02u:%02u", st.wHour, st.wMinute, st.wSecond);
}

int NTimeMan::GetTimeZone() {
    TIME_ZONE_INFORMATION tz;
    if (GetTimeZoneInformation(&tz) == TIME_ZONE_ID_INVALID) return 0;
    return tz.Bias / -60;
}

void NTimeMan::ZuvoSleep(DWORD ms) { Sleep(ms); }
