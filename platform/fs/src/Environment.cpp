#include "platform/Environment.h"

#include <cstdlib>

#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

// The user's profile folder, as the shell's known folder names it.
std::u16string ProfileFolder() {
    WCHAR path[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return u"C:\\Users\\user";
    return path;
}

// The machine's own variables: its folders for this user. `own` tells
// whether the name is one of them (then the process's environment is not
// asked, also when the machine has no value).
std::optional<std::u16string> MachineVariable(std::u16string_view name, bool& own) {
    own = true;
    using zuvo::text::EqualsNoCase;
    const std::u16string profile = ProfileFolder();
    if (EqualsNoCase(name, u"USERPROFILE")) return profile;
    if (EqualsNoCase(name, u"ALLUSERSPROFILE")) return u"C:\\ProgramData";
    if (EqualsNoCase(name, u"PUBLIC")) {
        // Windows names the public profile from Vista on only.
        OSVERSIONINFOEXW version{};
        version.dwOSVersionInfoSize = sizeof version;
        if (GetVersionExW(&version) && version.dwMajorVersion < 6) return std::nullopt;
        return u"C:\\Users\\Public";
    }
    if (EqualsNoCase(name, u"APPDATA")) return profile + u"\\AppData\\Roaming";
    if (EqualsNoCase(name, u"LOCALAPPDATA")) return profile + u"\\AppData\\Local";
    if (EqualsNoCase(name, u"TEMP") || EqualsNoCase(name, u"TMP")) return profile + u"\\AppData\\Local\\Temp";
    if (EqualsNoCase(name, u"SystemDrive")) return u"C:";
    if (EqualsNoCase(name, u"SystemRoot") || EqualsNoCase(name, u"windir")) return u"C:\\Windows";
    if (EqualsNoCase(name, u"ProgramFiles")) return u"C:\\Program Files";
    own = false;
    return std::nullopt;
}

}  // namespace

namespace zuvo::fs {

std::optional<std::u16string> EnvironmentValue(std::u16string_view name) {
    if (name.empty() || name.find(u'=') != std::u16string_view::npos) return std::nullopt;
    bool own = false;
    std::optional<std::u16string> value = MachineVariable(name, own);
    if (own) return value;
    const std::string narrow = zuvo::text::ToUtf8(std::u16string(name));
    const char* host = std::getenv(narrow.c_str());
    if (!host) return std::nullopt;
    return zuvo::text::FromUtf8(host);
}

}  // namespace zuvo::fs

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<std::u16string> value = zuvo::fs::EnvironmentValue(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const DWORD needed = static_cast<DWORD>(value->size() + 1);
    if (!buffer || size < needed) return needed;
    std::char_traits<char16_t>::copy(buffer, value->c_str(), needed);
    SetLastError(ERROR_SUCCESS);
    return needed - 1;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string_view in(source);
    std::u16string out;
    size_t i = 0;
    while (i < in.size()) {
        const size_t open = in.find(u'%', i);
        if (open == std::u16string_view::npos) {
            out.append(in.substr(i));
            break;
        }
        out.append(in.substr(i, open - i));
        const size_t close = in.find(u'%', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(in.substr(open));
            break;
        }
        const std::u16string_view name = in.substr(open + 1, close - open - 1);
        if (std::optional<std::u16string> value = zuvo::fs::EnvironmentValue(name)) {
            out.append(*value);
            i = close + 1;
        } else {
            // Unknown: the first '%' stays, and the second may open the next name.
            out.push_back(u'%');
            out.append(name);
            i = close;
        }
    }
    const DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (destination && size >= needed) std::char_traits<char16_t>::copy(destination, out.c_str(), needed);
    return needed;
}
