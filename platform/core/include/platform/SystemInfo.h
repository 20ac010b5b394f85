// The operating system's identity as the product asks for it.
#pragma once

#include "platform/WinTypes.h"

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;
#define VER_PLATFORM_WIN32_NT 2u
#define VER_NT_WORKSTATION 1u

// Fills the record when its size field is set; the machine's identity
// (Windows 7 SP1, build 7601, unless the machine says otherwise).
BOOL GetVersionExW(LPOSVERSIONINFOEXW info);
