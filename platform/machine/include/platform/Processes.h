// The process calls of the other-Wi-Fi-managers handling, over the simulated
// machine's process table (the other vendors' programs that fight for the
// adapter exist only there). Process handles are kernel handles: CloseHandle
// closes them and a wait on one ends when the process has ended.
#pragma once

#include "platform/Sync.h"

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

#define CREATE_DEFAULT_ERROR_MODE 0x04000000u
#define CREATE_NO_WINDOW 0x08000000u

// Starting programs, never through a shell. A program is found by its path
// (or, when `application` is null, by the first word of `commandLine`, split
// by the command-line rules of platform/CommandLine.h) first among the
// simulated machine's programs:
// - the network repair commands "arp", "nbtstat" and "ipconfig" (with or
//   without ".exe" and a folder) run at once against the machine (arp -d
//   clears the ARP table, ipconfig /release and /renew act on the leases)
//   and end with their exit code;
// - the installed programs of other Wi-Fi managers start as a new entry of
//   the process table and run until they are ended.
// Any other program is a host program file (platform/ProgramStart.h: the
// whole first word names it, a missing ".exe" is allowed), started with the
// rest of the command line split into its arguments, in `currentDirectory`
// when given, inheriting no descriptor beyond the standard three (the
// inherit flag is not looked at). Refused with nothing started: a quote
// left open (except one left open only by an escaped final quote, `\"` at
// the line's end, which ends the last argument as on Windows) or an empty
// program (ERROR_INVALID_PARAMETER), a missing file
// (ERROR_FILE_NOT_FOUND), a file that is not an executable program or a
// link into another user's folder (ERROR_ACCESS_DENIED), a missing folder
// (ERROR_DIRECTORY). With CREATE_SUSPENDED a host program exists at once
// but runs nothing of its program before ResumeThread of the returned
// thread handle; closing both handles without a resume ends it (a program
// of the simulated machine cannot be started suspended:
// ERROR_INVALID_PARAMETER). Other creation flags than CREATE_NO_WINDOW and
// CREATE_DEFAULT_ERROR_MODE (which need nothing here), and an environment
// block, give ERROR_INVALID_PARAMETER. With STARTF_USESHOWWINDOW in the
// start-up information, wShowWindow is how a host program shows its first
// top-level window (hidden, minimised, shown, ...: the window system of the
// started program takes it); no other start-up field is looked at. Both
// returned handles are signalled when the process has ended; the caller
// closes them. TerminateProcess and GetExitCodeProcess work on them too (a
// host program's exit code is its own, or 128 plus the signal that ended it).
#define STARTF_USESHOWWINDOW 0x00000001u

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
// STILL_ACTIVE while the process runs; its exit code once it has ended
// (the code given to TerminateProcess, 0 when it left the table otherwise).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
