#include "platform/SystemInfo.h"

#include <cstring>

#include "platform/WinError.h"

BOOL GetVersionExW(LPOSVERSIONINFOEXW info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, sizeof *info - sizeof(DWORD));
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    const char16_t sp[] = u"Service Pack 1";
    std::memcpy(info->szCSDVersion, sp, sizeof sp);
    info->wServicePackMajor = 1;
    info->wProductType = VER_NT_WORKSTATION;
    return TRUE;
}
