// Threads, interlocked counters and the operating system's version.
#pragma once

#include <cstdint>

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

namespace NSystemFunc {
// Starts func(arg) on a new thread; returns the runtime's thread handle
// value (closed by the runtime when the thread ends), -1 on failure.
OSBRIDGE_API uintptr_t BeginThread(void (*func)(void*), void* arg);
// Threads cannot be killed here: a thread that must end is asked to through
// its stop event first. This records that the thread was left running and
// detaches it.
OSBRIDGE_API void KillThread(DWORD threadId);
// 0 when the thread has ended within ms, -2 on time-out, -1 when it cannot
// be opened or the wait fails.
OSBRIDGE_API int WaitForThread(DWORD threadId, DWORD ms);
// Any (false) or all (true) of the threads: the index of the one that ended
// (0 when all ended), -2 on time-out, -1 on failure.
OSBRIDGE_API int WaitForThreads(const DWORD* threadIds, int count, DWORD ms, bool waitAll);
OSBRIDGE_API LONG InterLockedIncrement(LONG* counter);
OSBRIDGE_API LONG InterLockedDecrement(LONG* counter);
OSBRIDGE_API void GetSysInfo(DWORD& major, DWORD& minor, DWORD& build, DWORD& platformId, WCHAR (&servicePack)[128],
                             WORD& spMajor, WORD& spMinor, WORD& suiteMask, BYTE& productType, BYTE& reserved);
}  // namespace NSystemFunc
