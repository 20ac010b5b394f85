// FindFirstFileExW, GetLongPathNameW and GetDriveTypeW over the plain find and path calls.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/FileApi.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/WinError.h"

HANDLE FindFirstFileExW(LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID findData, FINDEX_SEARCH_OPS search,
                        LPVOID searchFilter, DWORD flags) {
    if ((level != FindExInfoStandard && level != FindExInfoBasic) ||
        (search != FindExSearchNameMatch && search != FindExSearchLimitToDirectories) || searchFilter ||
        (flags & ~(FIND_FIRST_EX_CASE_SENSITIVE | FIND_FIRST_EX_LARGE_FETCH))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return FindFirstFileW(pattern, static_cast<LPWIN32_FIND_DATAW>(findData));
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size) {
    if (!shortPath || !*shortPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string host;
    if (!zuvo::fs::ToHostPath(shortPath, host)) return 0;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        int err = errno;
        SetLastError(err == ENOENT    ? ERROR_FILE_NOT_FOUND
                     : err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                      : ERROR_ACCESS_DENIED);
        if (err == ENOENT) {
            // A missing folder on the way is a missing path, not a missing file.
            std::string folder = host.substr(0, host.find_last_of('/'));
            struct stat parent;
            if (!folder.empty() && stat(folder.c_str(), &parent) != 0) SetLastError(ERROR_PATH_NOT_FOUND);
        }
        return 0;
    }
    std::u16string path(shortPath);
    if (!longPath || size <= path.size()) return static_cast<DWORD>(path.size() + 1);
    std::char_traits<char16_t>::copy(longPath, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

UINT GetDriveTypeW(LPCWSTR rootPath) {
    if (!rootPath) return DRIVE_NO_ROOT_DIR;
    const std::u16string root(rootPath);
    const bool letter = root.size() >= 2 &&
                        ((root[0] >= u'A' && root[0] <= u'Z') || (root[0] >= u'a' && root[0] <= u'z')) &&
                        root[1] == u':';
    if (!letter || root.size() > 3 || (root.size() == 3 && root[2] != u'\\' && root[2] != u'/'))
        return DRIVE_NO_ROOT_DIR;
    if (root[0] == u'Z' || root[0] == u'z') return DRIVE_REMOTE;
    // Looked at, never made: mapping a path onto a drive would make its folder.
    const std::string machineRoot = zuvo::machine::RootPath();
    if (machineRoot.empty()) return DRIVE_NO_ROOT_DIR;
    const char drive = static_cast<char>(root[0] | 0x20);
    // The system drive is always there, as every path of the product starts on it.
    if (drive == 'c') return DRIVE_FIXED;
    struct stat st;
    if (lstat((machineRoot + "/" + drive).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
    return DRIVE_FIXED;
}
