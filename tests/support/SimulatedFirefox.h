// Firefox as the desktop's toolbar finds it on the test's machine: its App
// Paths entry in the machine hive and a default profile ("x.default") with
// an extensions folder in the user's application-data folder.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

namespace zuvo::test {

// The profiles folder ("...\Mozilla\Firefox\Profiles") as a host path; empty
// when the application-data folder cannot be had.
inline std::filesystem::path FirefoxProfiles() {
    WCHAR appData[MAX_PATH] = {};
    std::string host;
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData) != S_OK || !zuvo::fs::ToHostPath(appData, host))
        return {};
    return std::filesystem::path(host) / "Mozilla" / "Firefox" / "Profiles";
}

// Makes Firefox present with an empty extensions folder; false when a step failed.
inline bool SimulateFirefox() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\firefox.exe", 0,
                        nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::u16string path = u"C:\\Program Files\\Mozilla Firefox\\firefox.exe";
    const bool set = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                    static_cast<DWORD>((path.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    const std::filesystem::path profiles = FirefoxProfiles();
    if (!set || profiles.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(profiles / "x.default" / "extensions", error);
    return !error;
}

}  // namespace zuvo::test
