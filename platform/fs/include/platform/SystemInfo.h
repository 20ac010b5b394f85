// The operating system's identity as the product asks for it. It comes from
// the machine profile, <root>/machine/profile.ini, section [Identity]:
//   MajorVersion=6  MinorVersion=1  BuildNumber=7601
//   ServicePack=Service Pack 1   (empty: no service pack)
//   Language=1033                (the user's default language id)
//   ProcessorName=...            (default: the host's processor name)
//   ProductType=1                (1 workstation, 2 domain controller, 3 server)
// Every key is optional; the defaults are those shown (Windows 7 SP1). The
// profile is read at every call.
#pragma once

#include <string>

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

using LANGID = WORD;

// Fills the record when its size field is set.
BOOL GetVersionExW(LPOSVERSIONINFOEXW info);
LANGID GetUserDefaultLangID();

namespace zuvo::machine {

struct Identity {
    DWORD major = 6;
    DWORD minor = 1;
    DWORD build = 7601;
    std::u16string servicePack = u"Service Pack 1";
    WORD language = 1033;
    std::u16string processorName;
    BYTE productType = 1;  // VER_NT_WORKSTATION
};

// The profile's host path, and the identity it describes.
std::string ProfilePath();
Identity LoadIdentity();

}  // namespace zuvo::machine
