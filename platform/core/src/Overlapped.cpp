/*
 * Reports how an overlapped operation ended, polling or blocking on the status word in its
 * OVERLAPPED; the handle argument is not used.
 */
#include "platform/Overlapped.h"

#include <sched.h>
#include <time.h>

#include "platform/Sync.h"
#include "platform/WinError.h"

BOOL GetOverlappedResult(HANDLE, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
    if (!overlapped || !transferred) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The completing side stores the byte count first and the status last.
    while (__atomic_load_n(&overlapped->Internal, __ATOMIC_ACQUIRE) == STATUS_PENDING) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // Waking up is not proof of completion; the loop reads the status again before leaving.
        if (overlapped->hEvent) {
            if (WaitForSingleObject(overlapped->hEvent, INFINITE) == WAIT_FAILED) return FALSE;
        } else {
            // Without an event to wait on, the status is looked at about every millisecond
            // (1,000,000 ns).
            timespec ts{0, 1000 * 1000};
            nanosleep(&ts, nullptr);
        }
    }
    *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    auto status = static_cast<DWORD>(__atomic_load_n(&overlapped->Internal, __ATOMIC_ACQUIRE));
    // The byte count is already stored, so a failed operation still reports it.
    if (status != 0) {
        SetLastError(status);
        return FALSE;
    }
    return TRUE;
}
