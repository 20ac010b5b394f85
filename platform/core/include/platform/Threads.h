// Threads and processes of the runtime. Thread handles are kernel objects
// that become signalled when the thread ends. There is no way to kill a
// thread: threads end cooperatively on their stop events.
#pragma once

#include "platform/Sync.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

#define STILL_ACTIVE 259u
#define THREAD_ALL_ACCESS 0x001FFFFFu
#define CREATE_SUSPENDED 0x4u

HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID arg, DWORD flags,
                    LPDWORD threadId);
// The runtime's thread start: the handle is closed when the thread ends.
// Returns the handle value, or -1 (as uintptr_t) when no thread was started.
uintptr_t _beginthread(void (*start)(void*), unsigned stack, void* arg);
// Returns a handle the caller closes, or 0 when no thread was started.
uintptr_t _beginthreadex(void* sa, unsigned stack, unsigned (*start)(void*), void* arg, unsigned flags,
                         unsigned* threadId);
// Opens a thread of this process by id; null (ERROR_INVALID_PARAMETER) when
// no thread object with that id exists any more.
HANDLE OpenThread(DWORD access, BOOL inherit, DWORD threadId);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD code);
DWORD GetThreadId(HANDLE thread);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
HANDLE GetCurrentThread();   // pseudo handle
HANDLE GetCurrentProcess();  // pseudo handle

// Thread names (for traces, debuggers and the host's thread list).
HRESULT SetThreadDescription(HANDLE thread, PCWSTR name);
// The name given to the calling thread, or empty.
const WCHAR* ZuvoCurrentThreadName();

void Sleep(DWORD ms);
