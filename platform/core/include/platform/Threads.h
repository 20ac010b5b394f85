// Threads and processes of the runtime. Thread handles are kernel objects
// that become signalled when the thread ends. There is no way to kill a
// thread: threads end cooperatively on their stop events.
#pragma once

#include "platform/Sync.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

#define STILL_ACTIVE 259u
#define THREAD_ALL_ACCESS 0x001FFFFFu
#define CREATE_SUSPENDED 0x4u

// With CREATE_SUSPENDED the thread exists (its id is known) but runs its
// start routine only after ResumeThread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID arg, DWORD flags,
                    LPDWORD threadId);
// Lowers the suspend count of a thread created suspended and lets it run at
// 0; returns the count before the call (0: it was running), or (DWORD)-1
// for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);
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

// A thread's priority within the process's class.
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#ifndef THREAD_PRIORITY_NORMAL
#define THREAD_PRIORITY_NORMAL 0
#endif
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
// Sets a thread's priority (the calling thread's through GetCurrentThread()).
// The host does not run a lower level only when no higher one is ready: it
// shares a core by weights. So that a thread below normal still gives way
// to the normal threads beside it, each level below normal takes a weight
// far lower than theirs: below normal the host's niceness 10, lowest 19,
// idle the host's idle class. Above normal asks the host for a lower
// niceness, which it grants only to a privileged process: otherwise FALSE
// with ERROR_ACCESS_DENIED, as for a return to normal from below it. Any
// other value: ERROR_INVALID_PARAMETER; a handle that is not a running
// thread of this process: ERROR_INVALID_HANDLE.
BOOL SetThreadPriority(HANDLE thread, int priority);

// A thread cannot be ended safely from outside (it may hold a lock or be in
// the middle of a request), so a thread of this process is never killed:
// FALSE with ERROR_NOT_SUPPORTED; give the thread a stop event instead. The
// main thread handle of a program of the simulated machine ends that program.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

namespace zuvo::threads {
// Lets the area that owns a kind of thread handle end it: returns true when
// `thread` is one of its handles (and sets `result` and the last error).
using TerminateHook = bool (*)(HANDLE thread, DWORD exitCode, BOOL& result);
void SetTerminateHook(TerminateHook hook);
}  // namespace zuvo::threads
