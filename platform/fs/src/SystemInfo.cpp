#include "platform/SystemInfo.h"

#include <cstring>
#include <fstream>

#include "platform/MachineRoot.h"
#include "platform/PrivateProfile.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::machine {

namespace {

// The host's processor name, as the platform's hardware description gives it.
std::u16string HostProcessorName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 10, "model name") == 0) {
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                size_t start = line.find_first_not_of(" \t", colon + 1);
                if (start != std::string::npos) return text::Widen(line.substr(start));
            }
        }
    }
    return u"Unknown processor";
}

DWORD Number(const std::string& path, std::u16string_view key, DWORD fallback) {
    std::u16string value;
    if (!fs::ReadProfileValue(path, u"Identity", key, value) || value.empty()) return fallback;
    DWORD n = 0;
    for (WCHAR c : value) {
        if (c < u'0' || c > u'9') return fallback;
        n = n * 10 + static_cast<DWORD>(c - u'0');
    }
    return n;
}

}  // namespace

std::string ProfilePath() {
    std::string root = RootPath();
    return root.empty() ? std::string() : root + "/machine/profile.ini";
}

Identity LoadIdentity() {
    Identity id;
    std::string path = ProfilePath();
    id.major = Number(path, u"MajorVersion", id.major);
    id.minor = Number(path, u"MinorVersion", id.minor);
    id.build = Number(path, u"BuildNumber", id.build);
    id.language = static_cast<WORD>(Number(path, u"Language", id.language));
    // Only the three kinds of the version record; anything else reads as a workstation.
    const DWORD type = Number(path, u"ProductType", id.productType);
    id.productType = type >= 1 && type <= 3 ? static_cast<BYTE>(type) : 1;
    std::u16string value;
    if (fs::ReadProfileValue(path, u"Identity", u"ServicePack", value)) id.servicePack = value.substr(0, 127);
    if (!fs::ReadProfileValue(path, u"Identity", u"ProcessorName", value) || value.empty()) value = HostProcessorName();
    id.processorName = value;
    return id;
}

}  // namespace zuvo::machine

BOOL GetVersionExW(LPOSVERSIONINFOEXW info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    zuvo::machine::Identity id = zuvo::machine::LoadIdentity();
    std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, sizeof *info - sizeof(DWORD));
    info->dwMajorVersion = id.major;
    info->dwMinorVersion = id.minor;
    info->dwBuildNumber = id.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::char_traits<char16_t>::copy(info->szCSDVersion, id.servicePack.c_str(), id.servicePack.size() + 1);
    // "Service Pack N" gives the service pack's major number.
    std::u16string_view sp = id.servicePack;
    std::u16string_view prefix = u"Service Pack ";
    if (sp.size() > prefix.size() && sp.substr(0, prefix.size()) == prefix) {
        WORD n = 0;
        for (WCHAR c : sp.substr(prefix.size())) {
            if (c < u'0' || c > u'9') break;
            n = static_cast<WORD>(n * 10 + (c - u'0'));
        }
        info->wServicePackMajor = n;
    }
    info->wProductType = id.productType;
    return TRUE;
}

LANGID GetUserDefaultLangID() { return zuvo::machine::LoadIdentity().language; }
