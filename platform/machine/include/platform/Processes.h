// The process calls of the other-Wi-Fi-managers handling, over the simulated
// machine's process table (the other vendors' programs that fight for the
// adapter exist only there). Process handles are kernel handles: CloseHandle
// closes them and a wait on one ends when the process has ended.
#pragma once

#include "platform/WinTypes.h"

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

// The ids of the running processes; `bytesReturned` is the bytes filled.
BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned);
// Null with ERROR_INVALID_PARAMETER when no process has that id.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD pid);
// The executable's name ("WiFiManager.exe") or full path; `module` must be
// null (the first module). Returns the characters copied, 0 on failure.
DWORD GetModuleBaseNameW(HANDLE process, void* module, LPWSTR name, DWORD size);
DWORD GetModuleFileNameExW(HANDLE process, void* module, LPWSTR name, DWORD size);
// Ends the process (needs PROCESS_TERMINATE); FALSE with ERROR_ACCESS_DENIED
// without the right, ERROR_INVALID_HANDLE when it has already ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
