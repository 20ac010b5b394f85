// Unhandled exceptions: the fatal signals of a fault (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL) and SIGABRT, and exceptions raised by RaiseException,
// reach the process's unhandled-exception filter as Windows exceptions.
//
// How the filter runs: a fault is caught by a signal handler on an
// alternate signal stack (set up for the thread that installs the filter and
// for every thread started through CreateThread/_beginthread(ex)). The
// handler only records the exception in static storage and wakes the crash
// thread, a thread started when the first filter is installed; the filter
// runs there, as ordinary code (it may allocate, format and open files),
// while the faulting thread waits in its handler. So GetCurrentThreadId()
// inside the filter is the crash thread's id; the faulting thread's id is
// zuvo::crash::FaultingThreadId(). If the filter has not answered within a
// minute (the faulting thread held a lock the filter needs) the default
// action runs.
//
// The filter's answer: EXCEPTION_EXECUTE_HANDLER ends the process at once
// with zuvo::crash::ExitStatusOf(code) as its exit status (the host keeps
// 8 bits of it: the code's low byte, 255 for a code whose low byte is 0, so
// never 0). EXCEPTION_CONTINUE_SEARCH, no filter, or a second fault while
// the filter runs (in the filter itself, too) run the default action: the
// signal's own (the process ends by the signal), or for a raised exception
// the end of the process with its exit status. EXCEPTION_CONTINUE_EXECUTION
// resumes a continuable raised exception; for a fault it counts as
// EXCEPTION_CONTINUE_SEARCH (the faulting instruction would only fault again).
#pragma once

#include "platform/WinTypes.h"

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002u
#define EXCEPTION_BREAKPOINT 0x80000003u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_NONCONTINUABLE_EXCEPTION 0xC0000025u
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_STACK_CHECK 0xC0000092u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
// SIGABRT (abort(), a failed assertion) has no Windows exception; it
// arrives as the code of a program that asked to be ended.
#define STATUS_FATAL_APP_EXIT 0x40000015u

#define EXCEPTION_NONCONTINUABLE 0x1u
#define EXCEPTION_MAXIMUM_PARAMETERS 15

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    PVOID ExceptionAddress;  // the instruction pointer of the fault
    DWORD NumberParameters;
    // For an access violation or in-page error: [0] 0 read, 1 write, 8
    // execute; [1] the faulting address.
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
using PEXCEPTION_RECORD = EXCEPTION_RECORD*;

// The registers of the faulting thread. The product was written for 32-bit
// x86 and reads the fields by their x86 names; here they hold the x86-64
// registers of the same role (Eax is rax, Eip is rip, Esp is rsp, ...),
// pointer-sized, and R8-R15 follow.
#define CONTEXT_AMD64 0x00100000u
#define CONTEXT_CONTROL (CONTEXT_AMD64 | 0x1u)
#define CONTEXT_INTEGER (CONTEXT_AMD64 | 0x2u)
#define CONTEXT_SEGMENTS (CONTEXT_AMD64 | 0x4u)
#define CONTEXT_FULL (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS)
struct CONTEXT {
    DWORD ContextFlags;
    DWORD SegCs;
    DWORD SegSs;
    DWORD EFlags;
    ULONG_PTR Edi, Esi, Ebx, Edx, Ecx, Eax;
    ULONG_PTR Ebp, Eip, Esp;
    ULONG_PTR R8, R9, R10, R11, R12, R13, R14, R15;
};
using PCONTEXT = CONTEXT*;

struct EXCEPTION_POINTERS {
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;
using LPEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* pointers);

// Installs the filter (null removes it) and returns the previous one. The
// first call installs the signal handlers and starts the crash thread.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// Raises a software exception: the filter sees it with the caller's
// registers and up to EXCEPTION_MAXIMUM_PARAMETERS arguments. It returns
// only when the filter answers EXCEPTION_CONTINUE_EXECUTION to a
// continuable exception.
void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments);
// Whether a tracer (a debugger) is attached: the TracerPid of /proc/self/status.
BOOL IsDebuggerPresent();

namespace zuvo::crash {
// The id of the thread whose exception the filter is handling (0 outside the filter).
DWORD FaultingThreadId();
// The exit status the host keeps for an exception code.
int ExitStatusOf(DWORD code);
// Gives the calling thread an alternate signal stack (once per thread), so
// that a stack overflow still reaches the filter. Threads the platform
// starts do it themselves.
void PrepareThread();
}  // namespace zuvo::crash
