#include "platform/ui/ShellExecuteEx.h"

#include <string>

#include "platform/KernelObject.h"
#include "platform/Shell.h"
#include "platform/ProgramStart.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

BOOL Fail(SHELLEXECUTEINFOW* info, DWORD error, intptr_t code) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(code);
    SetLastError(error);
    return FALSE;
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
        return Fail(info, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
    const std::u16string file = info->lpFile;
    std::shared_ptr<zuvo::process::ChildProcess> child;
    if (!zuvo::fs::IsOpenableUrl(file) && file.find(u"://") == std::u16string::npos && zuvo::fs::IsProgramPath(file)) {
        // A program: started with its parameters as its arguments.
        if (DWORD e = zuvo::fs::StartProgramWithParameters(file, info->lpParameters, info->lpDirectory, child,
                                                           info->nShow))
            return Fail(info, e, zuvo::fs::ShellErrorCode(e));
        if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = zuvo::kernel::Insert(child);
        info->hInstApp = reinterpret_cast<HINSTANCE>(intptr_t{42});
        return TRUE;
    }
    if (zuvo::fs::IsOpenableUrl(file)) {
        std::string opener;
        if (!zuvo::fs::FindUrlOpener(opener)) return Fail(info, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
        int error = 0;
        child = zuvo::process::Spawn(opener, {opener, zuvo::text::ToUtf8(file)}, "", error);
        if (!child) return Fail(info, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
    } else if (file.find(u"://") != std::u16string::npos) {
        return Fail(info, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED);  // only http and https addresses
    } else if (DWORD e = zuvo::fs::OpenFileWithOpener(file.c_str(), info->lpDirectory, child)) {
        return Fail(info, e, e == ERROR_FILE_NOT_FOUND ? SE_ERR_FNF : SE_ERR_NOASSOC);
    }
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = zuvo::kernel::Insert(child);
    info->hInstApp = reinterpret_cast<HINSTANCE>(intptr_t{42});
    return TRUE;
}
