// Clocks and time stamps.
#pragma once

#include "OsBridgeApi.h"
#include "SSysTime.h"
#include "platform/Time.h"
#include "platform/WinTypes.h"

namespace NTimeMan {
// Milliseconds since the system started; wraps after about 49.7 days.
OSBRIDGE_API DWORD GetMilliSecSinceBoot();
// Milliseconds since 1970-01-01 UTC.
OSBRIDGE_API UINT64 GetMilliSecSince1970();
OSBRIDGE_API void GetTime64(__time64_t* seconds);
OSBRIDGE_API void GetTime64(__timeb64* stamp);
OSBRIDGE_API SSysTime GetUtcCurrTime();
// The file's last-write time in UTC; false when its attributes cannot be
// read or the time cannot be converted.
OSBRIDGE_API bool GetFileTime(const WCHAR* path, SSysTime& time);
// The current local time as hours:minutes:seconds into a buffer of 257 characters.
OSBRIDGE_API void GetCurrTimeAsString(WCHAR* buffer);
// The standard offset east of UTC in whole hours (truncated toward 0).
OSBRIDGE_API int GetTimeZone();
OSBRIDGE_API void ZuvoSleep(DWORD ms);
}  // namespace NTimeMan
