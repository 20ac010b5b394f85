#include "platform/ui/ShellExecuteEx.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/KernelObject.h"
#include "platform/Paths.h"
#include "platform/ProgramStart.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

// The shell's code for "no program is associated" (winerror's 1155).
constexpr DWORD kErrorNoAssociation = 1155;

// The desktop's opener, as ShellExecuteW finds it: ZUVO_URL_OPENER, else
// xdg-open on the PATH.
bool FindOpener(std::string& opener) {
    if (const char* o = std::getenv("ZUVO_URL_OPENER"); o && *o) {
        opener = o;
        return ::access(o, X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t i = 0;
    while (i <= dirs.size()) {
        size_t j = dirs.find(':', i);
        if (j == std::string::npos) j = dirs.size();
        if (j > i) {
            std::string candidate = dirs.substr(i, j - i) + "/xdg-open";
            if (::access(candidate.c_str(), X_OK) == 0) {
                opener = candidate;
                return true;
            }
        }
        i = j + 1;
    }
    return false;
}

BOOL Fail(SHELLEXECUTEINFOW* info, DWORD error, intptr_t code) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(code);
    SetLastError(error);
    return FALSE;
}

bool IsAbsolute(const std::u16string& path) {
    return (path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/')) ||
           (!path.empty() && (path[0] == u'\\' || path[0] == u'/'));
}

}  // namespace

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    if (!info->lpFile || !info->lpFile[0]) return Fail(info, ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
    if (info->lpVerb && info->lpVerb[0] && !zuvo::text::EqualsNoCase(info->lpVerb, u"open"))
        return Fail(info, kErrorNoAssociation, SE_ERR_NOASSOC);
    std::string argument;
    const std::u16string file = info->lpFile;
    std::shared_ptr<zuvo::process::ChildProcess> child;
    if (!zuvo::fs::IsOpenableUrl(file) && file.find(u"://") == std::u16string::npos && zuvo::fs::IsProgramPath(file)) {
        // A program: started with its parameters as its arguments.
        if (DWORD e = zuvo::fs::StartProgramWithParameters(file, info->lpParameters, info->lpDirectory, child))
            return Fail(info, e, zuvo::fs::ShellErrorCode(e));
        if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = zuvo::kernel::Insert(child);
        info->hInstApp = reinterpret_cast<HINSTANCE>(intptr_t{42});
        return TRUE;
    }
    if (zuvo::fs::IsOpenableUrl(file)) {
        argument = zuvo::text::ToUtf8(file);
    } else if (file.find(u"://") != std::u16string::npos) {
        return Fail(info, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED);  // only http and https addresses
    } else {
        std::u16string path = file;
        if (!IsAbsolute(path) && info->lpDirectory && info->lpDirectory[0]) {
            path = info->lpDirectory;
            if (path.back() != u'\\' && path.back() != u'/') path += u'\\';
            path += file;
        }
        struct stat st;
        if (!zuvo::fs::ToHostPath(path.c_str(), argument) || ::stat(argument.c_str(), &st) != 0)
            return Fail(info, ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
        if (argument.front() != '/') {
            // The opener's own folder is not ours: hand it an absolute path.
            char cwd[4096];
            if (!::getcwd(cwd, sizeof cwd)) return Fail(info, ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
            argument = std::string(cwd) + "/" + argument;
        }
    }
    std::string opener;
    if (!FindOpener(opener)) return Fail(info, kErrorNoAssociation, SE_ERR_NOASSOC);
    int error = 0;
    child = zuvo::process::Spawn(opener, {opener, argument}, "", error);
    if (!child) return Fail(info, kErrorNoAssociation, SE_ERR_NOASSOC);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = zuvo::kernel::Insert(child);
    info->hInstApp = reinterpret_cast<HINSTANCE>(intptr_t{42});
    return TRUE;
}
