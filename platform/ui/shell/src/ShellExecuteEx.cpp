#include "platform/ui/ShellExecuteEx.h"

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/KernelObject.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/WinError.h"

extern char** environ;

namespace {

// The shell's code for "no program is associated" (winerror's 1155).
constexpr DWORD kErrorNoAssociation = 1155;

// A program we started, signalled when it ends (its pidfd becomes
// readable); it is reaped by a thread of its own, so it never lingers.
class HostProcess : public zuvo::kernel::Object {
public:
    explicit HostProcess(int pidfd) : m_fd(pidfd) {}
    ~HostProcess() override { ::close(m_fd); }
    int WaitFd() const override { return m_fd; }
    DWORD TryAcquire() override { return IsSignalled() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
    bool IsSignalled() override {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    int m_fd;
};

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
    std::vector<char*> argv{opener.data(), argument.data(), nullptr};
    pid_t pid;
    if (::posix_spawn(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return Fail(info, kErrorNoAssociation, SE_ERR_NOASSOC);
    // The pidfd is taken before anyone may reap the child, so it names this
    // process and no later one with the same id.
    const int pidfd = (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))
                                                              : -1;
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    if (pidfd >= 0) info->hProcess = zuvo::kernel::Insert(std::make_shared<HostProcess>(pidfd));
    info->hInstApp = reinterpret_cast<HINSTANCE>(intptr_t{42});
    return TRUE;
}
