#include "platform/Shell.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

std::u16string UserName() {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[1024];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name[0])
        return zuvo::text::FromUtf8(found->pw_name);
    return u"user";
}

bool KnownFolder(int csidl, std::u16string& path) {
    switch (csidl) {
    case CSIDL_COMMON_APPDATA: path = u"C:\\ProgramData"; return true;
    case CSIDL_PROGRAM_FILES: path = u"C:\\Program Files"; return true;
    case CSIDL_WINDOWS: path = u"C:\\Windows"; return true;
    case CSIDL_SYSTEM: path = u"C:\\Windows\\System32"; return true;
    case CSIDL_APPDATA: path = u"C:\\Users\\" + UserName() + u"\\AppData\\Roaming"; return true;
    case CSIDL_LOCAL_APPDATA: path = u"C:\\Users\\" + UserName() + u"\\AppData\\Local"; return true;
    case CSIDL_PROFILE: path = u"C:\\Users\\" + UserName(); return true;
    case CSIDL_COMMON_STARTMENU: path = u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu"; return true;
    case CSIDL_INTERNET_CACHE:
        path = u"C:\\Users\\" + UserName() + u"\\AppData\\Local\\Temporary Internet Files";
        return true;
    default: return false;
    }
}

void MakeDirs(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos)
        if (pos == path.size() || path[pos] == '/') mkdir(path.substr(0, pos).c_str(), 0750);
}

HINSTANCE Code(intptr_t v) { return reinterpret_cast<HINSTANCE>(v); }

}  // namespace

namespace zuvo::fs {

bool IsOpenableUrl(std::u16string_view url) {
    auto startsWith = [&](std::u16string_view prefix) {
        return url.size() > prefix.size() && text::EqualsNoCase(url.substr(0, prefix.size()), prefix);
    };
    if (!startsWith(u"http://") && !startsWith(u"https://")) return false;
    for (WCHAR c : url)
        if (c < 0x20 || c == 0x7F || c == u'"' || c == u'\'') return false;
    return true;
}

bool FindUrlOpener(std::string& opener) {
    if (const char* o = std::getenv("ZUVO_URL_OPENER"); o && *o) {
        opener = o;
        return access(o, X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t i = 0;
    while (i <= dirs.size()) {
        size_t j = dirs.find(':', i);
        if (j == std::string::npos) j = dirs.size();
        std::string candidate = dirs.substr(i, j - i);
        if (!candidate.empty()) {
            candidate += "/xdg-open";
            if (access(candidate.c_str(), X_OK) == 0) {
                opener = candidate;
                return true;
            }
        }
        i = j + 1;
    }
    return false;
}

DWORD OpenFileWithOpener(const WCHAR* path, const WCHAR* directory,
                         std::shared_ptr<zuvo::process::ChildProcess>& started) {
    started.reset();
    if (!path || !path[0]) return ERROR_FILE_NOT_FOUND;
    std::u16string full = path;
    const bool absolute = (full.size() >= 3 && full[1] == u':' && (full[2] == u'\\' || full[2] == u'/')) ||
                          full[0] == u'\\' || full[0] == u'/';
    if (!absolute && directory && directory[0]) {
        full = directory;
        if (full.back() != u'\\' && full.back() != u'/') full += u'\\';
        full += path;
    }
    std::string argument;
    struct stat st;
    if (!ToHostPath(full.c_str(), argument) || ::stat(argument.c_str(), &st) != 0) return ERROR_FILE_NOT_FOUND;
    if (argument.front() != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return ERROR_FILE_NOT_FOUND;
        argument = std::string(cwd) + "/" + argument;
    }
    std::string opener;
    if (!FindUrlOpener(opener)) return ERROR_NO_ASSOCIATION;
    int error = 0;
    started = zuvo::process::Spawn(opener, {opener, argument}, "", error);
    return started ? 0 : ERROR_NO_ASSOCIATION;
}

}  // namespace zuvo::fs

HRESULT SHGetFolderPathW(void*, int csidl, HANDLE, DWORD flags, LPWSTR path) {
    std::u16string folder;
    if (!path || (flags != SHGFP_TYPE_CURRENT && flags != SHGFP_TYPE_DEFAULT) ||
        !KnownFolder(csidl & ~CSIDL_FLAG_CREATE, folder))
        return E_INVALIDARG;
    std::string host;
    // A refused machine root has no known folders: the caller gets an empty
    // path with the failure.
    path[0] = 0;
    if (!zuvo::fs::ToHostPath(folder.c_str(), host)) return E_FAIL;
    MakeDirs(host);
    std::char_traits<char16_t>::copy(path, folder.c_str(), folder.size() + 1);
    return S_OK;
}

HINSTANCE FindExecutableW(LPCWSTR file, LPCWSTR, LPWSTR result) {
    if (!result) return Code(SE_ERR_FNF);
    result[0] = 0;
    std::string host;
    struct stat st;
    if (!file || !zuvo::fs::ToHostPath(file, host) || stat(host.c_str(), &st) != 0) return Code(SE_ERR_FNF);
    std::string opener;
    if (!zuvo::fs::FindUrlOpener(opener)) return Code(SE_ERR_NOASSOC);
    std::u16string win = zuvo::fs::ToWindowsPath(opener);
    if (win.size() >= MAX_PATH) return Code(SE_ERR_NOASSOC);
    std::char_traits<char16_t>::copy(result, win.c_str(), win.size() + 1);
    return Code(42);
}

HINSTANCE ShellExecuteW(void*, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show) {
    if (!file || !file[0]) return Code(SE_ERR_FNF);
    if (verb && verb[0] && !zuvo::text::EqualsNoCase(verb, u"open")) return Code(SE_ERR_NOASSOC);
    std::string opener;
    // Without an opener only programs can start.
    if (!zuvo::fs::FindUrlOpener(opener)) opener.clear();
    if (opener.empty() && zuvo::fs::IsOpenableUrl(file)) return Code(SE_ERR_NOASSOC);
    std::u16string url;
    if (zuvo::fs::IsOpenableUrl(file)) {
        url = file;
    } else {
        // The opener itself, handed the address as its parameter text.
        std::string host;
        const bool isOpener = zuvo::fs::ToHostPath(file, host) && host == opener;
        if (!isOpener && zuvo::fs::IsProgramPath(file)) {
            // A program: started with its parameters as its arguments.
            std::shared_ptr<zuvo::process::ChildProcess> child;
            if (DWORD e = zuvo::fs::StartProgramWithParameters(file, parameters, directory, child, show)) {
                SetLastError(e);
                return Code(zuvo::fs::ShellErrorCode(e));
            }
            return Code(42);
        }
        if (opener.empty()) return Code(SE_ERR_NOASSOC);
        if (!isOpener || !parameters) {
            SetLastError(ERROR_ACCESS_DENIED);
            return Code(SE_ERR_ACCESSDENIED);
        }
        url = parameters;
        if (url.size() >= 2 && url.front() == u'"' && url.back() == u'"') url = url.substr(1, url.size() - 2);
    }
    if (!zuvo::fs::IsOpenableUrl(url)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return Code(SE_ERR_ACCESSDENIED);
    }
    // The opener is not waited for by the caller; it is reaped when it ends.
    int error = 0;
    if (!zuvo::process::Spawn(opener, {opener, zuvo::text::ToUtf8(url)}, "", error)) return Code(SE_ERR_NOASSOC);
    return Code(42);
}
