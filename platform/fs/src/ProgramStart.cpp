#include "platform/ProgramStart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/CommandLine.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace zuvo::fs {

namespace {

bool EndsWithNoCase(std::u16string_view s, std::u16string_view tail) {
    return s.size() >= tail.size() && text::EqualsNoCase(s.substr(s.size() - tail.size()), tail);
}

std::u16string_view NamePart(std::u16string_view path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Whether every folder from the file up to the root belongs to root or us.
bool OwnedByRootOrUs(const std::string& real) {
    const uid_t me = ::geteuid();
    std::string path = real;
    while (!path.empty()) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return false;
        if (st.st_uid != 0 && st.st_uid != me) return false;
        if (path == "/") break;
        size_t slash = path.find_last_of('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return true;
}

// The resolved path, and whether a link was followed to reach it.
bool PassesThroughLink(const std::string& host) {
    std::string prefix;
    size_t at = 0;
    while (at < host.size()) {
        size_t next = host.find('/', at + 1);
        if (next == std::string::npos) next = host.size();
        prefix = host.substr(0, next);
        struct stat st;
        if (::lstat(prefix.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return true;
        at = next;
    }
    return false;
}

}  // namespace

DWORD FindProgram(std::u16string_view program, std::string& host) {
    if (program.empty()) return ERROR_INVALID_PARAMETER;
    const std::u16string path(program);
    if (!ToHostPath(path.c_str(), host)) {
        const DWORD e = GetLastError();
        return e ? e : ERROR_PATH_NOT_FOUND;
    }
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) {
        // Programs here have no ".exe" of their own; the bare name is found
        // without regard to case, as every path is ("Zuvo.exe" is `zuvo`).
        if (EndsWithNoCase(program, u".exe") && host.size() > 4) {
            const std::u16string barePath(program.substr(0, program.size() - 4));
            std::string bare;
            if (ToHostPath(barePath.c_str(), bare) && ::stat(bare.c_str(), &st) == 0) host = bare;
            else return ERROR_FILE_NOT_FOUND;
        } else {
            return errno == ENOTDIR || errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
        }
    }
    if (!S_ISREG(st.st_mode) || !(st.st_mode & 0111) || ::access(host.c_str(), X_OK) != 0) return ERROR_ACCESS_DENIED;
    if (host.front() != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return ERROR_PATH_NOT_FOUND;
        host = std::string(cwd) + "/" + host;
    }
    if (PassesThroughLink(host)) {
        char real[PATH_MAX];
        if (!::realpath(host.c_str(), real) || !OwnedByRootOrUs(real)) return ERROR_ACCESS_DENIED;
        host = real;
    }
    return 0;
}

bool IsProgramPath(std::u16string_view file) {
    if (EndsWithNoCase(file, u".exe") || EndsWithNoCase(file, u".com")) return true;
    if (NamePart(file).find(u'.') != std::u16string_view::npos) return false;
    std::string host;
    const std::u16string path(file);
    struct stat st;
    return ToHostPath(path.c_str(), host) && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & 0111);
}

DWORD StartProgram(std::u16string_view program, const std::vector<std::u16string>& args, const WCHAR* directory,
                   std::shared_ptr<zuvo::process::ChildProcess>& started, int show, bool suspended) {
    std::string host;
    if (DWORD e = FindProgram(program, host)) return e;
    std::string cwd;
    if (directory && directory[0]) {
        struct stat st;
        if (!ToHostPath(directory, cwd) || ::stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return ERROR_DIRECTORY;
    }
    std::vector<std::string> argv;
    argv.push_back(text::ToUtf8(program));
    for (const std::u16string& a : args) argv.push_back(text::ToUtf8(a));
    int error = 0;
    started = suspended ? zuvo::process::SpawnSuspended(host, argv, cwd, error, show)
                        : zuvo::process::Spawn(host, argv, cwd, error, show);
    if (started) return 0;
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
    }
}

DWORD StartProgramWithParameters(std::u16string_view file, const WCHAR* parameters, const WCHAR* directory,
                                 std::shared_ptr<zuvo::process::ChildProcess>& started, int show) {
    std::u16string path(file);
    const bool absolute = (path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/')) ||
                          (!path.empty() && (path[0] == u'\\' || path[0] == u'/'));
    if (!absolute && directory && directory[0]) {
        path = directory;
        if (path.back() != u'\\' && path.back() != u'/') path += u'\\';
        path += file;
    }
    bool balanced = true;
    std::vector<std::u16string> args = zuvo::cmdline::SplitArguments(
        parameters ? std::u16string_view(parameters) : std::u16string_view(), &balanced);
    if (!balanced) return ERROR_INVALID_PARAMETER;
    return StartProgram(path, args, directory, started, show);
}

bool MakeProgramFile(const WCHAR* path) {
    std::string host;
    if (!path || !ToHostPath(path, host)) return false;
    const int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        SetLastError(err == ENOENT    ? ERROR_FILE_NOT_FOUND
                     : err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                      : ERROR_ACCESS_DENIED);
        return false;
    }
    struct stat st;
    struct stat root;
    const std::string rootPath = zuvo::machine::RootPath();
    const bool owner = ::fstat(fd, &st) == 0 &&
                       (st.st_uid == 0 ||
                        (!rootPath.empty() && ::stat(rootPath.c_str(), &root) == 0 && st.st_uid == root.st_uid));
    // Kind and owner are checked on what was opened, and the mode set on
    // that same file.
    const bool ok = owner && S_ISREG(st.st_mode) && ::fchmod(fd, 0750) == 0;
    ::close(fd);
    if (!ok) SetLastError(ERROR_ACCESS_DENIED);
    return ok;
}

intptr_t ShellErrorCode(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return 2;  // SE_ERR_FNF
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return 3;          // SE_ERR_PNF
    case ERROR_ACCESS_DENIED: return 5;      // SE_ERR_ACCESSDENIED
    case ERROR_NOT_ENOUGH_MEMORY: return 8;  // SE_ERR_OOM
    default: return 11;                      // ERROR_BAD_FORMAT: a program that cannot start as given
    }
}

}  // namespace zuvo::fs
