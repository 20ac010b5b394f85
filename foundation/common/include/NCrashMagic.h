// How a program learns that its previous run did not end cleanly: a marker in
// the user hive, set while the program runs and cleared at a clean exit. The
// answer decides whether the logger keeps the previous logs under the crash
// names (CLogger::Config).
#pragma once

#include "CommonApi.h"
#include "platform/WinTypes.h"

namespace NCrashMagic {
// User hive, application key, DWORD.
COMMON_API extern const WCHAR* const CRASH_MAGIC_VAL;  // "Crash Magic Number"
// The marker's value while a run is in progress.
COMMON_API extern const DWORD CRASH_MAGIC_NUMBER;  // 0x5A5A5A5A

// At start: true when the marker is still set (the previous run crashed);
// otherwise sets it and returns false.
COMMON_API bool StartRun();
// At a clean exit: clears the marker.
COMMON_API void EndRunCleanly();
}  // namespace NCrashMagic
