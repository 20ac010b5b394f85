// The record of an overlapped (asynchronous) request: the caller keeps it,
// and the buffer the request fills, until the request is complete; the
// request's event (when there is one) is set then.
#pragma once

#include "platform/WinTypes.h"

#define ERROR_OPERATION_ABORTED 995u
#define ERROR_IO_INCOMPLETE 996u
#define ERROR_IO_PENDING 997u
// The request is still running (`Internal`).
#define STATUS_PENDING 0x00000103u

struct OVERLAPPED {
    ULONG_PTR Internal;      // STATUS_PENDING while running, then the request's Windows error (0 on success)
    ULONG_PTR InternalHigh;  // the bytes transferred
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        } s;
        PVOID Pointer;
    } u;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// The result of a request: TRUE with the bytes transferred, or FALSE with
// its error; while it runs, ERROR_IO_INCOMPLETE, or with `wait` the call
// waits for its event (a request without one is waited for by polling).
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
