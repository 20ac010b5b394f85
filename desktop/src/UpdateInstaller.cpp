// The update installer the engine downloaded: started only when it is a
// regular file (not a link) inside the data folder's "Update" folder whose
// signature the platform's trust check accepts at this moment.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "CConductorDatabase.h"
#include "CLogger.h"
#include "CZuvoApp.h"
#include "NFileOpers.h"
#include "platform/Paths.h"
#include "platform/Sync.h"
#include "platform/Trust.h"
#include "platform/WinError.h"
#include "platform/ui/ShellExecuteEx.h"

namespace {

constexpr unsigned kUpdateInstallerFileId = 303;
constexpr unsigned kTraceInstallerRefused = 778;
constexpr unsigned kTraceInstallerStarted = 788;

void Trace(LogTraceDebugLevel level, unsigned line, unsigned id, int reason, int detail) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled())
        log.LogTrace(LOG_MODULE_GENERAL, kUpdateInstallerFileId, line, level, id, "%d|%d|", reason, detail);
}

std::string RealFolder(const std::string& host) {
    char buffer[PATH_MAX] = {};
    return ::realpath(host.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The file the path names: "X.exe" names the file "X" when only that exists
// (programs here carry no ".exe").
bool ResolveProgram(const std::u16string& path, std::u16string& windows, std::string& host) {
    windows = path;
    if (!zuvo::fs::ToHostPath(windows.c_str(), host)) return false;
    struct stat st {};
    if (::lstat(host.c_str(), &st) == 0) return true;
    const std::u16string suffix = u".exe";
    if (windows.size() <= suffix.size()) return false;
    std::u16string tail = windows.substr(windows.size() - suffix.size());
    for (auto& c : tail)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (tail != suffix) return false;
    windows.resize(windows.size() - suffix.size());
    return zuvo::fs::ToHostPath(windows.c_str(), host) && ::lstat(host.c_str(), &st) == 0;
}

}  // namespace

bool CZuvoApp::RunUpdateInstaller(bool extra) {
    const std::u16string path = CConductorDatabase::GetInstance().GetInstallerPath().c_str();
    if (path.empty()) return false;
    std::u16string windows;
    std::string host;
    if (!ResolveProgram(path, windows, host)) {
        Trace(LOG_LEVEL_WARNING, __LINE__, kTraceInstallerRefused, 1, 0);
        return false;
    }
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Trace(LOG_LEVEL_WARNING, __LINE__, kTraceInstallerRefused, 2, 0);
        return false;
    }
    std::string updateHost;
    const WCHAR* update = NFileOpers::GetFullPath(u"Update");
    const std::string updateFolder = update && zuvo::fs::ToHostPath(update, updateHost) ? RealFolder(updateHost)
                                                                                        : std::string();
    const size_t slash = host.find_last_of('/');
    const std::string fileFolder = slash == std::string::npos ? std::string() : RealFolder(host.substr(0, slash));
    if (updateFolder.empty() || fileFolder != updateFolder) {
        Trace(LOG_LEVEL_WARNING, __LINE__, kTraceInstallerRefused, 3, 0);
        return false;
    }
    const LONG trust = zuvo::shell::VerifyDetachedSignature(windows.c_str());
    if (trust != 0) {
        Trace(LOG_LEVEL_WARNING, __LINE__, kTraceInstallerRefused, 4, static_cast<int>(trust));
        return false;
    }

    std::u16string parameters = u"/S ";
    if (extra) parameters += u"/G";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = windows.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        Trace(LOG_LEVEL_ERROR, __LINE__, kTraceInstallerRefused, 5, static_cast<int>(GetLastError()));
        return false;
    }
    if (info.hProcess) ::CloseHandle(info.hProcess);
    Trace(LOG_LEVEL_TRACE, __LINE__, kTraceInstallerStarted, extra ? 1 : 0, 0);
    return true;
}
