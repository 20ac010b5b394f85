// The processes of this machine and the modules of a process, as the
// installer and the help view list them.
//
// A machine is its root: the snapshot lists the host processes whose
// machine root (ZUVO_ROOT, else the default root, read from their
// environment in /proc) is this process's, so one root's installer never
// sees or ends another root's programs (a parallel test's, say). A process
// whose environment this process may not read (another user's, unless this
// one is root) is not listed. The simulated machine's programs (other
// vendors' Wi-Fi managers) are not host processes: EnumProcesses and
// OpenProcess keep serving them (platform/Processes.h).
//
// OpenProcess answers a host process id too: only a process of this machine
// root that runs as this process's user (any user for root); anything else
// ERROR_ACCESS_DENIED, no such process ERROR_INVALID_PARAMETER. Its handle
// is signalled when the process ends; TerminateProcess kills it (the exit
// code given is what GetExitCodeProcess of that handle answers, since the
// host keeps only the signal); TerminateProcess of GetCurrentProcess() ends
// this process with the code's low byte as its exit status.
#pragma once

#include "platform/Processes.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

#define TH32CS_SNAPPROCESS 0x00000002u
#define ERROR_BAD_LENGTH 24u

struct PROCESSENTRY32W {
    DWORD dwSize;  // set by the caller to sizeof(PROCESSENTRY32W)
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    WCHAR szExeFile[MAX_PATH];  // the program's file name, without its folder
};
using LPPROCESSENTRY32W = PROCESSENTRY32W*;

// A snapshot of the machine's processes (TH32CS_SNAPPROCESS only; other
// kinds ERROR_INVALID_PARAMETER), each listed once even while processes
// come and go. Closed with CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// The first entry (again); ERROR_BAD_LENGTH when dwSize is too small,
// ERROR_NO_MORE_FILES for an empty snapshot.
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
// The next entry; ERROR_NO_MORE_FILES after the last.
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);

// The modules of a process (needs PROCESS_QUERY_INFORMATION and
// PROCESS_VM_READ): a module is a file the process mapped from its start,
// named by its load address; the program comes first. Fills as many as
// `bytes` holds and sets `needed` to the bytes all of them take. A process
// of another user is refused (ERROR_ACCESS_DENIED), also for root: nothing
// beyond what /proc shows that user. A program of the simulated machine has
// its one module, its program file. GetModuleBaseNameW and
// GetModuleFileNameExW take these module handles (null: the program).
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD needed);
