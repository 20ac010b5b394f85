// ShellExecuteExW on the rules of ShellExecuteW (platform/Shell.h): the
// verb "open" (or none) of a program, started with lpParameters split into
// its arguments (never through a shell), or of an http or https address or
// a document that exists, handed to the desktop's opener as its one
// argument. A program shows its first top-level window as nShow says
// (SW_HIDE: hidden, SW_SHOWMINIMIZED: minimised, ...). With
// SEE_MASK_NOCLOSEPROCESS the process handle of the program or opener is
// returned (waitable, GetExitCodeProcess and TerminateProcess work on it;
// the caller closes it).
#pragma once

#include "platform/Shell.h"
#include "platform/ui/UiTypes.h"

#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_NOASYNC 0x00000100u
#define SEE_MASK_FLAG_NO_UI 0x00000400u

struct SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;  // above 32 on success, else an SE_ERR_ code
    void* lpIDList;
    LPCWSTR lpClass;
    void* hkeyClass;
    DWORD dwHotKey;
    union {
        HANDLE hIcon;
        HANDLE hMonitor;
    };
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// FALSE with the last error and hInstApp set: ERROR_FILE_NOT_FOUND for a
// missing file, ERROR_NO_ASSOCIATION for another verb or no opener,
// ERROR_ACCESS_DENIED for an address of another scheme, a program that is
// not executable or is reached through a link into another user's folder,
// ERROR_INVALID_PARAMETER (hInstApp 11) for parameters with a quote left
// open; nothing is started then.
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);
