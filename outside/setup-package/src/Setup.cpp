// Setup: the product's installer package. It checks the package and the
// plug-in against their signatures, extracts the package's program folder
// into the destination and runs the package's script, which calls the
// plug-in. Every change is journaled first, so a failed or killed run is
// undone and leaves the machine as it was.
//
//   Setup /S /P=<folder>   install into the folder (the wizard's line)
//   Setup /S /U            remove what was installed into the runner's folder
//   Setup /S /R /P=<folder> only roll back an unfinished run there
//   Setup /S /W            download a fresh set-up program and run it
//
// The exit codes are listed in ExitCode below.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BuiltInKey.h"
#include "Deb.h"
#include "PackageLibrary.h"
#include "Journal.h"
#include "PreinstallerWindow.h"
#include "SetupProgram.h"
#include "platform/CommandLine.h"
#include "platform/EventLog.h"
#include "platform/MachineRoot.h"
#include "platform/Messages.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SafeOpen.h"
#include "platform/Threads.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/TimeScale.h"
#include "platform/Trust.h"

extern char** environ;

namespace {

using zuvo::setup::Journal;
using zuvo::text::FromUtf8;
using zuvo::text::ToUtf8;

enum ExitCode : int {
    kDone = 0,
    kBadUsage = 1,
    kAnotherRun = 2,       // another run holds the lock
    kRefused = 3,          // not root or the machine root's owner
    kNotTrusted = 4,       // the package or the plug-in failed its signature check
    kUnsafeFolder = 5,     // the package's folder or files may be changed by others
    kBadDestination = 6,   // a link, drive Z:, another user's folder, or not writable
    kBadPackage = 7,       // the package's content is not what it must be (rolled back)
    kStepFailed = 8,       // a step of the script failed (rolled back)
    kWriteFailed = 9,      // writing failed, a full disk for one (rolled back)
    kRollBackFailed = 10,  // an unfinished run could not be undone (its journal stays)
    kDownloadFailed = 11,  // /W: no whole, signed set-up program could be downloaded
};

constexpr const char16_t* kService = u"Warden";
constexpr const char16_t* kUninstallKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zuvo";
constexpr const char16_t* kAppKey = u"Software\\Telvora\\Zuvo";
constexpr const char16_t* kVersionValue = u"ZuvoVersion";  // the wizard's, in the machine's kAppKey
constexpr const char16_t* kEnvironmentKey = u"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* kInstallScript = "install.script";
constexpr const char* kRemoveScript = "uninstall.script";
constexpr const char* kDownloadScript = "download.script";
constexpr const char* kFileList = "Zuvo.md5sums";
constexpr const char* kBootUnit = "zuvo-boot.service";
constexpr const char* kRunnerName = "Setup";
// A program a step runs gets this long (product time) before the run fails.
constexpr uint64_t kRunLimitMs = 10 * 60 * 1000;
// The registry keys "warden -Service" and "-UnregServer" write, under HKLM.
const char16_t* const kWardenKeys[] = {
    u"SYSTEM\\CurrentControlSet\\Services\\Warden", u"Software\\Classes\\AppID\\{8A5D35FE-CA4F-4EEA-A113-04711AC32E44}",
    u"Software\\Classes\\AppID\\Warden.EXE",        u"Software\\Classes\\Warden.ZuvoEng.1",
    u"Software\\Classes\\Warden.ZuvoEng",           u"Software\\Classes\\CLSID\\{F4F730A7-8BAD-4368-A446-C20B58270834}",
};

// The values the plug-in's exports write or remove, each journaled before
// the export runs and again as it left them: a roll-back puts back these
// values only, never the rest of a key that the user's programs write too.
struct ExportValues {
    const char* name;
    bool machine;  // HKLM, else HKCU
    const char16_t* key;
    std::vector<std::u16string> values;
};
const ExportValues kExportValues[] = {
    {"ParseFileName",
     false,
     kAppKey,
     {u"Channel ID", u"Campaign ID", u"Silent Flag", u"Register Flag", u"Toolbar Flag"}},
    {"ReadCookies",
     false,
     kAppKey,
     {u"Channel ID", u"Campaign ID", u"Keyword ID", u"Creative ID", u"Landing Page ID", u"Download Date",
      u"Referring URL", u"Action ID"}},
    {"CloseZuvoBrutally", false, kAppKey, {u"RemovalStatus"}},
    {"RegisterZuvoPath", true, kEnvironmentKey, {u"Path"}},
    {"UnRegisterZuvoPath", true, kEnvironmentKey, {u"Path"}},
};

void Log(const std::string& line) { std::fprintf(stderr, "Setup: %s\n", line.c_str()); }

struct Failure {
    int code;
    std::string why;
};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool MayInstall() { return geteuid() == 0 || geteuid() == zuvo::safeopen::RootOwner(); }

bool TrustedOwner(uid_t uid) { return uid == 0 || uid == geteuid(); }

// Starts `image` with `args` (args[0] the program's name as it is shown) and
// its standard input from /dev/null, and waits for its end at most the run
// limit (then it is killed). The exit code, 128 + the signal for a signal,
// goes to `code`; a failure names the program.
std::optional<Failure> RunAndWait(const std::string& image, std::vector<std::string> args, int& code) {
    const std::string& program = args[0];
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, image.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return Failure{kStepFailed, program + " cannot be started: " + std::strerror(rc)};
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(zuvo::timescale::ToReal(kRunLimitMs));
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return Failure{kStepFailed, "lost " + program};
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return Failure{kStepFailed, program + " did not end within 10 minutes"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return std::nullopt;
}

// The folder of this program (its real path).
std::string OwnFolder() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// A folder no one but the caller and root owns or may write, reached without
// a link: what is read from it is what was checked.
bool SafeFolder(const std::string& folder, std::string& why) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = "the package's folder " + folder + " is not a folder";
        return false;
    }
    if (!TrustedOwner(st.st_uid) || (st.st_mode & 022)) {
        why = "the package's folder " + folder + " may be changed by another user (owner, group or others may write)";
        return false;
    }
    return true;
}

// Opens a file of the package's folder that is neither a link nor writable
// by others, its status in `st`; -1 with `why` otherwise.
int OpenSafeFile(const std::string& path, struct stat& st, std::string& why, bool& missing) {
    missing = false;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        why = path + (missing ? " is missing" : " cannot be read (a link, or no access)");
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !TrustedOwner(st.st_uid) || (st.st_mode & 022)) {
        close(fd);
        why = path + " is not a file of the caller's or root's that only they may write";
        return -1;
    }
    return fd;
}

// Reads from `fd` into `into` (at most `size` bytes); the bytes read, or -1.
ssize_t ReadInto(int fd, char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Reads a file of the package's folder that is neither a link nor writable
// by others; nullopt with `why` otherwise.
std::optional<std::string> ReadSafeFile(const std::string& path, std::string& why, bool& missing) {
    struct stat st {};
    const int fd = OpenSafeFile(path, st, why, missing);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
    close(fd);
    if (n < 0) {
        why = path + " cannot be read";
        return std::nullopt;
    }
    return bytes;
}

// The same read straight into the package's memory, for the package itself:
// a file that grew since its status was read is not taken.
std::optional<std::string_view> ReadSafeFileInto(const std::string& path, zuvo::setup::PackageMemory& memory,
                                                 std::string& why, bool& missing, bool& tooBig) {
    struct stat st {};
    tooBig = false;
    const int fd = OpenSafeFile(path, st, why, missing);
    if (fd < 0) return std::nullopt;
    const size_t size = static_cast<size_t>(st.st_size);
    // Bigger than any package of ours may be unpacked: not ours, whoever
    // signed it, and refused before a byte of it is read.
    if (size >= memory.Left()) {
        close(fd);
        tooBig = true;
        why = path + " is too big for a package (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    char* into = memory.Take(size + 1);
    const ssize_t n = into ? ReadInto(fd, into, size + 1) : -1;
    close(fd);
    if (n < 0 || static_cast<size_t>(n) != size) {
        why = path + (into ? " cannot be read whole" : " is too big");
        return std::nullopt;
    }
    return std::string_view(into, size);
}

// The key the package must be signed with: the machine's "Publisher Key"
// when set, else the one built into this program. Never a file beside the
// program: a download folder is not the publisher's.
std::string TrustedKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, zuvo::shell::kPublisherKeyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = 0;
        std::string pem;
        if (RegQueryValueExW(key, zuvo::shell::kPublisherKeyValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
            std::u16string text(size / 2 + 1, u'\0');
            if (RegQueryValueExW(key, zuvo::shell::kPublisherKeyValue, nullptr, &type,
                                 reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
                text.resize(size / 2);
                while (!text.empty() && text.back() == u'\0') text.pop_back();
                pem = ToUtf8(text);
            }
        }
        RegCloseKey(key);
        if (!pem.empty()) return pem;
    }
    return zuvo::setup::kBuiltInPublisherKey;
}

// The runner's library of the package's checks, loaded by the first check
// or read of a file and kept to the end (the package's contents may lie in
// memory it made); its functions are null when it cannot be loaded, the
// reason in `error`.
struct PackageChecks {
    ZuvoReadPackageFn readPackage = nullptr;
    ZuvoVerifySignatureFn verifySignature = nullptr;
    ZuvoReadVersionRecordFn readVersionRecord = nullptr;
    std::string error;
};

const PackageChecks& Checks() {
    static const PackageChecks loaded = [] {
        PackageChecks l;
        void* library = dlopen(ZUVO_PACKAGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library) {
            l.readPackage = reinterpret_cast<ZuvoReadPackageFn>(dlsym(library, "ZuvoReadPackage"));
            l.verifySignature = reinterpret_cast<ZuvoVerifySignatureFn>(dlsym(library, "ZuvoVerifySignature"));
            l.readVersionRecord = reinterpret_cast<ZuvoReadVersionRecordFn>(dlsym(library, "ZuvoReadVersionRecord"));
        }
        if (!l.readPackage || !l.verifySignature || !l.readVersionRecord) {
            const char* error = dlerror();
            l = {};
            l.error = std::string("the runner's library ") + ZUVO_PACKAGE_LIBRARY +
                      " cannot be loaded: " + (error ? error : "unknown error");
        }
        return l;
    }();
    return loaded;
}

// Checks the content of `name` of the folder against "<name>.sig".
bool SignedByPublisher(const std::string& folder, const std::string& name, std::string_view content,
                       const std::string& pem, Failure& failure) {
    std::string why;
    bool missing = false;
    std::optional<std::string> signature = ReadSafeFile(folder + "/" + name + ".sig", why, missing);
    if (!signature) {
        failure = {missing ? kNotTrusted : kUnsafeFolder, why};
        return false;
    }
    if (!Checks().verifySignature) {
        failure = {kStepFailed, name + " cannot be checked: " + Checks().error};
        return false;
    }
    const long rc = Checks().verifySignature(content.data(), content.size(), signature->data(), signature->size(),
                                             pem.c_str());
    if (rc != 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(rc));
        failure = {kNotTrusted, name + " fails its signature check (" + code + "): it is not the publisher's"};
        return false;
    }
    return true;
}

// Reads `name` of the folder and checks it against "<name>.sig".
std::optional<std::string> ReadSigned(const std::string& folder, const std::string& name, const std::string& pem,
                                      Failure& failure) {
    std::string why;
    bool missing = false;
    std::optional<std::string> content = ReadSafeFile(folder + "/" + name, why, missing);
    if (!content) {
        failure = {missing ? kNotTrusted : kUnsafeFolder, why};
        return std::nullopt;
    }
    if (!SignedByPublisher(folder, name, *content, pem, failure)) return std::nullopt;
    return content;
}

// The same for the package, read into its own memory.
std::optional<std::string_view> ReadSignedInto(const std::string& folder, const std::string& name,
                                               const std::string& pem, zuvo::setup::PackageMemory& memory,
                                               Failure& failure) {
    std::string why;
    bool missing = false, tooBig = false;
    std::optional<std::string_view> content = ReadSafeFileInto(folder + "/" + name, memory, why, missing, tooBig);
    if (!content) {
        failure = {tooBig ? kBadPackage : missing ? kNotTrusted : kUnsafeFolder, why};
        return std::nullopt;
    }
    if (!SignedByPublisher(folder, name, *content, pem, failure)) return std::nullopt;
    return content;
}

// "/P=" as the wizard writes it: "C:\Program Files\Zuvo\" arrives as
// `C:\Program Files\Zuvo"` (the backslash escaped the closing quote). One
// trailing quote goes; the folder ends in "\".
std::u16string DestinationSwitch(const std::string& arg) {
    std::u16string folder = FromUtf8(arg.substr(3));
    if (!folder.empty() && folder.back() == u'"') folder.pop_back();
    if (!folder.empty() && folder.front() == u'"') folder.erase(0, 1);
    if (!folder.empty() && folder.back() != u'\\') folder.push_back(u'\\');
    return folder;
}

// The destination's host path when it lies on a drive of the machine root
// and every part of it that exists is a real folder of the caller's or
// root's; the parts that are missing, outermost first, in `missing`.
bool CheckDestination(const std::u16string& windows, std::string& host, std::vector<std::string>& missing,
                      std::string& why) {
    const bool drive = windows.size() >= 3 && windows[1] == u':' && windows[2] == u'\\' &&
                       ((windows[0] >= u'A' && windows[0] <= u'Z') || (windows[0] >= u'a' && windows[0] <= u'z'));
    if (!drive) {
        why = "the destination must be a folder on a drive, as C:\\Program Files\\Zuvo\\";
        return false;
    }
    if (windows[0] == u'Z' || windows[0] == u'z') {
        why = "the destination lies on Z:, the host's own tree, outside the machine root";
        return false;
    }
    std::u16string trimmed = windows;
    while (trimmed.size() > 3 && trimmed.back() == u'\\') trimmed.pop_back();
    if (!zuvo::fs::ToHostPath(trimmed.c_str(), host) || host.empty() || host[0] != '/') {
        why = "the destination is not a folder of the machine root";
        return false;
    }
    std::string so_far;
    size_t i = 1;
    while (i <= host.size()) {
        size_t slash = host.find('/', i);
        if (slash == std::string::npos) slash = host.size();
        const std::string part = host.substr(i, slash - i);
        i = slash + 1;
        if (part.empty()) continue;
        if (part == "." || part == "..") {
            why = "the destination may not name \".\" or \"..\"";
            return false;
        }
        so_far += "/" + part;
        struct stat st {};
        if (!missing.empty() || lstat(so_far.c_str(), &st) != 0) {
            if (missing.empty() && errno != ENOENT) {
                why = "the destination's folder " + so_far + " cannot be read";
                return false;
            }
            missing.push_back(so_far);
            continue;
        }
        if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
            why = "the destination's part " + so_far + " is a link or not a folder";
            return false;
        }
        if (!TrustedOwner(st.st_uid)) {
            why = "the destination's folder " + so_far + " belongs to another user";
            return false;
        }
    }
    if (missing.empty() && access(host.c_str(), W_OK) != 0) {
        why = "the destination " + host + " cannot be written";
        return false;
    }
    return true;
}

// A start under way gets this long to end (it reports running, or stops)
// before the run counts it as failed.
constexpr int kStartSettleLooks = 6000;  // of 10 ms each: a minute

// The service's status once a start under way has ended; a service that is
// not there reads as stopped.
SERVICE_STATUS SettledStatus(const std::u16string& name) {
    SERVICE_STATUS st{};
    for (int i = 0; i < kStartSettleLooks; ++i) {
        st = SERVICE_STATUS{};
        SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE svc = scm ? OpenServiceW(scm, name.c_str(), SERVICE_QUERY_STATUS) : nullptr;
        if (!svc || !QueryServiceStatus(svc, &st)) st.dwCurrentState = SERVICE_STOPPED;
        if (svc) CloseServiceHandle(svc);
        if (scm) CloseServiceHandle(scm);
        if (st.dwCurrentState != SERVICE_START_PENDING) break;
        usleep(10000);
    }
    return st;
}

// How a stopped service ended, for a person: its exit code, and its own
// code when the exit code (1066, a service-specific error) says it has one.
constexpr DWORD kServiceSpecificError = 1066;
std::string ExitCodes(const SERVICE_STATUS& st) {
    char own[16];
    std::snprintf(own, sizeof own, "0x%08X", static_cast<unsigned>(st.dwServiceSpecificExitCode));
    return "exit code " + std::to_string(st.dwWin32ExitCode) +
           (st.dwWin32ExitCode == kServiceSpecificError ? std::string(", its own code ") + own : std::string());
}

// The text of the last error the service wrote to the machine's event log
// (its reason for stopping, when it stopped as failed; its "Service
// stopped" follows it), else of its last line; empty when none.
std::string LastEventOf(const std::string& source) {
    constexpr off_t kTail = 64 * 1024;  // the log's end: the service's last lines
    const int fd = open(zuvo::eventlog::LogPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t from = st.st_size > kTail ? st.st_size - kTail : 0;
        text.resize(static_cast<size_t>(st.st_size - from));
        const ssize_t n = pread(fd, text.data(), text.size(), from);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    close(fd);
    std::string last, error;
    size_t i = 0;
    while (i < text.size()) {
        size_t nl = text.find('\n', i);
        if (nl == std::string::npos) nl = text.size();
        // "time<TAB>source<TAB>type<TAB>text"
        const std::string line = text.substr(i, nl - i);
        i = nl + 1;
        const size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1),
                     c = b == std::string::npos ? b : line.find('\t', b + 1);
        if (c == std::string::npos || line.compare(a + 1, b - a - 1, source) != 0) continue;
        last = line.substr(c + 1);
        if (line.compare(b + 1, c - b - 1, "error") == 0) error = last;
    }
    return error.empty() ? last : error;
}

DWORD ServiceState(const std::u16string& name, DWORD* startType = nullptr) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE svc = scm ? OpenServiceW(scm, name.c_str(), SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG) : nullptr;
    SERVICE_STATUS st{};
    const DWORD state = svc && QueryServiceStatus(svc, &st) ? st.dwCurrentState : 0;
    if (svc && startType) {
        DWORD needed = 0;
        QueryServiceConfigW(svc, nullptr, 0, &needed);
        std::vector<unsigned char> buf(needed ? needed : 1);
        auto* cfg = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buf.data());
        *startType = QueryServiceConfigW(svc, cfg, needed, &needed) ? cfg->dwStartType : 0;
    }
    if (svc) CloseServiceHandle(svc);
    if (scm) CloseServiceHandle(scm);
    return state;
}

bool SetStartType(const std::u16string& name, DWORD startType) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE svc = scm ? OpenServiceW(scm, name.c_str(), SERVICE_CHANGE_CONFIG) : nullptr;
    const bool ok = svc && ChangeServiceConfigW(svc, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
    if (svc) CloseServiceHandle(svc);
    if (scm) CloseServiceHandle(scm);
    return ok;
}

std::string AutostartEntry() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder = config && config[0] == '/'
                             ? config
                             : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config";
    return folder + "/autostart/ZuvoStartup.desktop";
}

// A folder (not a link) with nothing in it.
bool EmptyFolder(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    bool empty = true;
    while (const dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
    closedir(dir);
    return empty;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool ReadDword(HKEY hive, const char16_t* path, const char16_t* value, DWORD& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof out;
    const bool ok = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&out), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD;
    RegCloseKey(key);
    return ok;
}

// The files this process has mapped: its program and the libraries it runs on.
std::set<std::string> MappedFiles() {
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos) files.insert(line.substr(slash));
    }
    return files;
}

// Text for a systemd unit's value: quoted, with its escapes and specifiers
// taken literally.
std::string UnitQuoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        if (c == '%') out.push_back('%');
        out.push_back(c);
    }
    return out + "\"";
}

// The pre-installer window: hidden, titled "ZuvoPreinstaller", owned by a
// thread of its own that logs what the plug-in posts to it. Only the
// plug-in looks for it, so only a run whose script calls the plug-in makes
// it, before the first step; its library (and the window system's) is
// loaded then. The library stays loaded to the end.
class PreinstallerWindow {
public:
    PreinstallerWindow() {
        void* library = dlopen(ZUVO_PREINSTALLER_WINDOW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        auto open = library
                        ? reinterpret_cast<ZuvoOpenPreinstallerWindowFn>(dlsym(library, "ZuvoOpenPreinstallerWindow"))
                        : nullptr;
        m_close = library
                      ? reinterpret_cast<ZuvoClosePreinstallerWindowFn>(dlsym(library, "ZuvoClosePreinstallerWindow"))
                      : nullptr;
        if (!open || !m_close) {
            const char* error = dlerror();
            Log(std::string("the pre-installer window could not be made: ") + (error ? error : "no library"));
            return;
        }
        m_window = open();
    }
    ~PreinstallerWindow() {
        if (m_window) m_close(m_window);
    }
    PreinstallerWindow(const PreinstallerWindow&) = delete;
    PreinstallerWindow& operator=(const PreinstallerWindow&) = delete;

private:
    void* m_window = nullptr;
    ZuvoClosePreinstallerWindowFn m_close = nullptr;
};

// One run: the destination, its journal and the package.
class Run {
public:
    Run(std::u16string destination, std::string host, Journal& journal)
        : m_destWindows(std::move(destination)), m_dest(std::move(host)), m_journal(journal) {}

    void SetPackage(zuvo::setup::Package* package, HMODULE plugin) {
        m_package = package;
        m_plugin = plugin;
    }

    // Runs the script's lines; the failure of the first step that fails.
    std::optional<Failure> Script(const std::string& text) {
        size_t i = 0;
        int number = 0;
        while (i < text.size()) {
            size_t nl = text.find('\n', i);
            if (nl == std::string::npos) nl = text.size();
            std::string line = text.substr(i, nl - i);
            i = nl + 1;
            ++number;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            bool balanced = true;
            std::vector<std::u16string> words = zuvo::cmdline::SplitArguments(FromUtf8(line), &balanced);
            if (!balanced || words.empty())
                return Failure{kStepFailed, "the script's line " + std::to_string(number) + " cannot be read"};
            std::vector<std::string> args;
            for (auto& w : words) args.push_back(ToUtf8(w));
            Log("step: " + line);
            // For tests that kill a run half way: it stops itself before the
            // first step of this verb, its journal written so far.
            if (const char* stop = std::getenv("ZUVO_SETUP_STOP_BEFORE"); stop && args[0] == stop) raise(SIGSTOP);
            zuvo::setup::BeforeChange();
            if (std::optional<Failure> f = Step(args)) {
                f->why = "step '" + line + "' failed: " + f->why;
                return f;
            }
            if (m_keepStartType && args[0] != "keep-start-type") RestoreStartType();
        }
        return std::nullopt;
    }

private:
    std::optional<Failure> Step(const std::vector<std::string>& a) {
        const std::string& verb = a[0];
        if (verb == "call" && a.size() >= 2) return Call(a);
        if (verb == "run" && a.size() >= 2) return RunProgram(a);
        if (verb == "extract" && a.size() == 1) return Extract();
        if (verb == "keep-start-type" && a.size() == 2) {
            // Only Warden: a roll-back puts back no other service's entry.
            if (FromUtf8(a[1]) != kService) return Failure{kStepFailed, "only Warden's start type can be kept"};
            m_keepName = FromUtf8(a[1]);
            DWORD start = 0;
            m_keepStartType = ServiceState(m_keepName, &start) != 0 && start != 0;
            m_keepStart = start;
            return std::nullopt;
        }
        if (verb == "boot-unit" && a.size() == 1) return BootUnit();
        if (verb == "uninstall-entry" && a.size() == 1) return UninstallEntry();
        if (verb == "remove-uninstall-entry" && a.size() == 1) return RemoveUninstallEntry();
        if (verb == "remove-files" && a.size() == 1) return RemoveFiles();
        return Failure{kStepFailed, "unknown step or wrong number of arguments"};
    }

    void RestoreStartType() {
        DWORD now = 0;
        if (ServiceState(m_keepName, &now) != 0 && now != m_keepStart) {
            m_journal.Key(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\" + m_keepName);
            zuvo::setup::BeforeChange();
            if (SetStartType(m_keepName, m_keepStart))
                Log("the start type of " + ToUtf8(m_keepName) + " is kept: " + std::to_string(m_keepStart));
            else Log("the start type of " + ToUtf8(m_keepName) + " could not be set back");
        }
        m_keepStartType = false;
    }

    std::optional<Failure> Journaled(bool ok) {
        if (ok) return std::nullopt;
        return Failure{kWriteFailed, "cannot write the journal"};
    }

    // Warden's state before a step that may start or stop it: a roll-back
    // stops whatever the run left running and, once the files and keys are
    // back, starts Warden again when it ran before the run.
    std::optional<Failure> JournalService() {
        const DWORD state = ServiceState(kService);
        if (state == 0) return std::nullopt;  // not registered: nothing to start or stop
        const bool running = state != SERVICE_STOPPED && state != SERVICE_STOP_PENDING;
        return Journaled(running ? m_journal.ServiceWasRunning(kService) : m_journal.ServiceWasStopped(kService));
    }

    std::optional<Failure> Call(const std::vector<std::string>& a) {
        const std::string& name = a[1];
        if (!m_plugin) return Failure{kStepFailed, "no plug-in is loaded"};
        FARPROC proc = GetProcAddress(m_plugin, name.c_str());
        if (!proc) return Failure{kStepFailed, "the plug-in has no export " + name};
        // What the export may change, journaled before it runs.
        if (name == "CloseZuvoGracefully" || name == "StopZuvoService" || name == "StartZuvoService") {
            if (auto f = JournalService()) return f;
        }
        const ExportValues* writes = nullptr;
        for (const ExportValues& e : kExportValues)
            if (name == e.name) writes = &e;
        const HKEY writesHive = writes && writes->machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        if (writes) {
            if (auto f = Journaled(m_journal.Values(writesHive, writes->key, writes->values))) return f;
        }
        if (name == "AddStartupTask" || name == "RemoveStartupTask") {
            if (auto f = Journaled(m_journal.OutsideFile(AutostartEntry()))) return f;
        }
        if (name == "AddStartupTask") {
            if (auto f = NameTheDestinationForTheLogonTask()) return f;
        }
        long result = 0;
        if (name == "ExecuteProcess" || name == "ExecuteProcessEx" || name == "ExecuteProcessRepair") {
            if (a.size() != 5) return Failure{kStepFailed, name + " takes a file, parameters and a show mode"};
            auto fn = reinterpret_cast<int (*)(const char*, const char*, int)>(proc);
            result = fn(a[2].c_str(), a[3].c_str(), std::atoi(a[4].c_str()));
        } else {
            if (a.size() != 2) return Failure{kStepFailed, name + " takes no arguments"};
            // Each export is called through its own type: the plug-in's
            // functions answer nothing, a truth value or a number.
            static const char* const kAnswerNothing[] = {"RunZuvo",           "RefreshDesktop", "AddStartupTask",
                                                         "RemoveStartupTask", "ReadCookies",    "LaunchURLifConnected",
                                                         "SendUinstallHit"};
            static const char* const kAnswerTruth[] = {"IsConnectedToInternet", "SendUrl", "SendUrlBeforeDownload",
                                                       "SendUrlAfterDownload"};
            auto among = [&name](const auto& names) {
                return std::find(std::begin(names), std::end(names), name) != std::end(names);
            };
            if (among(kAnswerNothing)) {
                reinterpret_cast<void (*)()>(proc)();
                result = 1;
            } else if (among(kAnswerTruth)) {
                result = reinterpret_cast<bool (*)()>(proc)() ? 1 : 0;
            } else {
                result = reinterpret_cast<int (*)()>(proc)();
            }
        }
        if (writes) {
            if (auto f = Journaled(m_journal.ValuesLeft(writesHive, writes->key, writes->values))) return f;
        }
        // The exports report through their log; what the run relies on is
        // checked here.
        if ((name == "HidePreinstaller" || name == "FinishPreinstaller") && result == 0)
            return Failure{kStepFailed, "the message did not reach the pre-installer window"};
        if (name == "StartZuvoService") {
            // Warden may stop as it starts (its class cannot be served): an
            // installation whose engine does not run has failed.
            const SERVICE_STATUS st = SettledStatus(kService);
            if (st.dwCurrentState == SERVICE_START_PENDING)
                return Failure{kStepFailed, "Warden did not end its start within a minute"};
            if (st.dwCurrentState == SERVICE_STOPPED || st.dwCurrentState == SERVICE_STOP_PENDING) {
                const std::string reason = LastEventOf(ToUtf8(kService));
                return Failure{kStepFailed, "Warden stopped as it started (" + ExitCodes(st) + "): " +
                                                (reason.empty() ? "no reason in the machine's event log" : reason)};
            }
        }
        if (name == "StopZuvoService" && ServiceState(kService) != SERVICE_STOPPED && ServiceState(kService) != 0)
            return Failure{kStepFailed, "Warden did not stop"};
        if (name == "AddStartupTask" && !FileExists(AutostartEntry()))
            return Failure{kStepFailed, "no logon task was made"};
        if (name == "RemoveStartupTask" && FileExists(AutostartEntry()))
            return Failure{kStepFailed, "the logon task is still there"};
        if (name == "RemoveStartupTask") {
            // The logon tasks' folder the installation made goes with its
            // task once nothing else is in it.
            const std::string folder = AutostartEntry().substr(0, AutostartEntry().rfind('/'));
            if (EmptyFolder(folder)) {
                if (auto f = Journaled(m_journal.OutsideFolderRemoved(folder))) return f;
                zuvo::setup::BeforeChange();
                rmdir(folder.c_str());
            }
        }
        if (name == "CloseZuvoBrutally") {
            DWORD status = 0;
            if (!ReadDword(HKEY_CURRENT_USER, kAppKey, u"RemovalStatus", status))
                return Failure{kStepFailed, "the programs' removal status was not written"};
            if (status != 1)
                Log("a program of the product could not be ended (removal status " + std::to_string(status) + ")");
        }
        return std::nullopt;
    }

    // The logon task runs the program of the user's "DestFolder", which the
    // wizard writes before it runs the package. A run of the package alone
    // (Setup /S /P=...) names its own destination there, journaled, so that
    // the task it makes starts this installation.
    std::optional<Failure> NameTheDestinationForTheLogonTask() {
        constexpr const char16_t* kDestFolder = u"DestFolder";
        std::u16string named;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kAppKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD type = 0, size = 0;
            if (RegQueryValueExW(key, kDestFolder, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
                size > 0 && size < 65536) {
                std::u16string text(size / 2 + 1, u'\0');
                if (RegQueryValueExW(key, kDestFolder, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
                    ERROR_SUCCESS)
                    named = text.c_str();
            }
            RegCloseKey(key);
        }
        if (zuvo::text::EqualsNoCase(named, m_destWindows)) return std::nullopt;
        if (auto f = Journaled(m_journal.Values(HKEY_CURRENT_USER, kAppKey, {kDestFolder}))) return f;
        LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kAppKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        if (rc == ERROR_SUCCESS) {
            std::u16string data = m_destWindows;
            data.push_back(u'\0');
            rc = RegSetValueExW(key, kDestFolder, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                                static_cast<DWORD>(data.size() * 2));
            RegCloseKey(key);
        }
        if (rc != ERROR_SUCCESS)
            return Failure{kStepFailed, "the logon task's folder cannot be written (error " + std::to_string(rc) + ")"};
        if (auto f = Journaled(m_journal.ValuesLeft(HKEY_CURRENT_USER, kAppKey, {kDestFolder}))) return f;
        Log("the logon task's folder is the destination");
        return std::nullopt;
    }

    std::optional<Failure> RunProgram(const std::vector<std::string>& a) {
        const std::string& name = a[1];
        if (name.find('/') != std::string::npos || name == "." || name == "..")
            return Failure{kStepFailed, "a step runs only a program of the destination"};
        const std::string program = m_dest + "/" + name;
        struct stat st {};
        if (lstat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & 0100))
            return Failure{kStepFailed, program + " is not a program"};
        if (name == "warden") {
            // Registering stops a running Warden before it writes the entry anew.
            if (auto f = JournalService()) return f;
            for (const char16_t* key : kWardenKeys)
                if (auto f = Journaled(m_journal.Key(HKEY_LOCAL_MACHINE, key))) return f;
        }
        std::vector<std::string> args{program};
        args.insert(args.end(), a.begin() + 2, a.end());
        int code = 0;
        if (auto f = RunAndWait(program, std::move(args), code)) return f;
        // The product's programs exit with the failure's code, a system error
        // or an HRESULT, of which the exit status keeps the low byte: 112 is
        // a full disk (ERROR_DISK_FULL, also as HRESULT 0x80070070).
        if (code == ERROR_DISK_FULL)
            return Failure{kWriteFailed,
                           program + " failed: the disk is full (exit code " + std::to_string(code) + ")"};
        if (code != 0) return Failure{kStepFailed, program + " failed (exit code " + std::to_string(code) + ")"};
        if (name == "warden" && a.size() == 3 && Lower(a[2]) == "-unregserver")
            for (const char16_t* key : kWardenKeys)
                if (auto f = PruneEmptyParents(key)) return f;
        return std::nullopt;
    }

    // After a removal's step: the machine's keys above `path` that the step
    // left empty, up to the first that holds anything (never a hive's top
    // key), each journaled before it goes.
    std::optional<Failure> PruneEmptyParents(std::u16string path) {
        for (size_t cut = path.rfind(u'\\'); cut != std::u16string::npos; cut = path.rfind(u'\\')) {
            path.resize(cut);
            if (path.find(u'\\') == std::u16string::npos) break;
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
            WCHAR name[260];
            DWORD chars = 260, valueChars = 260;
            const bool empty = RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
                                   ERROR_SUCCESS &&
                               RegEnumValueW(key, 0, name, &valueChars, nullptr, nullptr, nullptr, nullptr) !=
                                   ERROR_SUCCESS;
            RegCloseKey(key);
            if (!empty) break;
            if (!m_journal.Key(HKEY_LOCAL_MACHINE, path)) return Failure{kWriteFailed, "cannot write the journal"};
            zuvo::setup::BeforeChange();
            zuvo::registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, path.c_str());
        }
        return std::nullopt;
    }

    // Writes one file of the destination as a new file; an existing one is
    // moved aside first (a running program keeps its old file).
    std::optional<Failure> WriteNew(const std::string& rel, std::string_view content, unsigned mode) {
        const std::string full = m_dest + "/" + rel;
        if (FileExists(full)) {
            const std::string aside = full + zuvo::setup::kMovedAside;
            zuvo::setup::BeforeChange();
            if (rename(full.c_str(), aside.c_str()) != 0)
                return Failure{kWriteFailed, "cannot move " + full + " aside: " + std::strerror(errno)};
        }
        zuvo::setup::BeforeChange();
        const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return Failure{kWriteFailed, "cannot make " + full + ": " + std::strerror(errno)};
        size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = write(fd, content.data() + done, content.size() - done);
            if (n <= 0) {
                const int err = n < 0 ? errno : ENOSPC;
                close(fd);
                return Failure{kWriteFailed, "cannot write " + full + ": " + std::strerror(err)};
            }
            done += static_cast<size_t>(n);
        }
        const bool ok = fchmod(fd, mode) == 0;
        if (close(fd) != 0 || !ok) return Failure{kWriteFailed, "cannot write " + full + ": " + std::strerror(errno)};
        return std::nullopt;
    }

    std::optional<Failure> Plan(const std::string& rel, bool folder, std::vector<std::string>& lines) {
        const std::string full = m_dest + "/" + rel;
        struct stat st {};
        if (lstat(full.c_str(), &st) != 0) {
            lines.push_back(folder ? Journal::FolderLine(full) : Journal::NewLine(rel));
            return std::nullopt;
        }
        if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
            return Failure{kBadDestination,
                           full + " is in the way (a link, or not a " + (folder ? "folder)" : "file)")};
        if (!folder) {
            // An earlier file left aside goes before the journal names the
            // place: a roll-back puts back only what this run moved there.
            const std::string aside = full + zuvo::setup::kMovedAside;
            if (FileExists(aside)) {
                zuvo::setup::BeforeChange();
                unlink(aside.c_str());
            }
            lines.push_back(Journal::MovedLine(rel));
        }
        return std::nullopt;
    }

    std::optional<Failure> Extract() {
        if (!m_package) return Failure{kStepFailed, "no package is read"};
        // The whole plan goes into the journal at once, before the first write.
        std::vector<std::string> lines;
        for (const auto& e : m_package->entries)
            if (auto f = Plan(e.path, e.folder, lines)) return f;
        if (auto f = Plan(kFileList, false, lines)) return f;
        if (!m_journal.Batch(lines)) return Failure{kWriteFailed, "cannot write the journal"};
        // What is written is what the package's md5sums says: every file's
        // content was checked against it when the package was read.
        std::string sums;
        for (const auto& e : m_package->entries) {
            const std::string full = m_dest + "/" + e.path;
            if (e.folder) {
                zuvo::setup::BeforeChange();
                if (mkdir(full.c_str(), 0755) != 0 && errno != EEXIST)
                    return Failure{kWriteFailed, "cannot make " + full + ": " + std::strerror(errno)};
                // Exactly the package's mode: nothing inherited from the folder above.
                if (chmod(full.c_str(), 0755) != 0)
                    return Failure{kWriteFailed, "cannot set the mode of " + full + ": " + std::strerror(errno)};
                continue;
            }
            if (auto f = WriteNew(e.path, e.content, e.mode)) return f;
            sums += m_package->md5.at("opt/zuvo/" + e.path) + "  opt/zuvo/" + e.path + "\n";
        }
        return WriteNew(kFileList, sums, 0644);
    }

    std::optional<Failure> BootUnit() {
        struct passwd* pw = getpwuid(geteuid());
        if (!pw) return Failure{kStepFailed, "the installing user has no name"};
        const std::string root = zuvo::machine::RootPath();
        for (const std::string& s : {root, m_dest})
            if (s.find('\n') != std::string::npos) return Failure{kStepFailed, "a path holds a line break"};
        const std::string unit =
            "# Starts the automatic services of the Zuvo machine root " + root +
            " when the host starts.\n"
            // This file lies in a folder of the root's owner, who may
            // rewrite it (its User= among the rest): what systemd runs
            // as root must be a copy only root changes.
            "# This file is the root owner's to change: never link it in place. As root, read it,\n"
            "# then install a copy only root can change and enable that:\n"
            "#   install -o root -g root -m 0644 <this file> /etc/systemd/system/" +
            kBootUnit + "\n# systemctl enable " + kBootUnit +
            "\n"
            "[Unit]\n"
            "Description=Zuvo: the machine's automatic services\n"
            "After=network.target\n"
            "\n"
            "[Service]\n"
            "Type=oneshot\n"
            // Warden, which the boot starts, keeps its clients' sessions and
            // their events open: a limit far above the usual 1024.
            "LimitNOFILE=65536\n"
            "User=" +
            std::string(pw->pw_name) +
            "\n"
            "Environment=" +
            UnitQuoted("ZUVO_ROOT=" + root) +
            "\n"
            "ExecStart=" +
            UnitQuoted(m_dest + "/zuvo-sc") +
            " boot --once\n"
            "\n"
            "[Install]\n"
            "WantedBy=multi-user.target\n";
        std::vector<std::string> lines;
        if (auto f = Plan(kBootUnit, false, lines)) return f;
        if (!m_journal.Batch(lines)) return Failure{kWriteFailed, "cannot write the journal"};
        return WriteNew(kBootUnit, unit, 0644);
    }

    std::optional<Failure> UninstallEntry() {
        if (!m_journal.Key(HKEY_LOCAL_MACHINE, kUninstallKey)) return Failure{kWriteFailed, "cannot write the journal"};
        zuvo::setup::BeforeChange();
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS)
            return Failure{kStepFailed, "the uninstall entry cannot be written (error " + std::to_string(rc) + ")"};
        const std::pair<const char16_t*, std::u16string> values[] = {
            {u"DisplayIcon", m_destWindows + u"Zuvo.exe"},
            {u"DisplayName", u"Zuvo"},
            {u"DisplayVersion", FromUtf8(ZUVO_FILE_VERSION)},
            {u"UninstallString", u"\"" + m_destWindows + u"Setup.exe\" /S /U"},
        };
        for (const auto& [name, text] : values) {
            std::u16string data = text;
            data.push_back(u'\0');
            if (rc == ERROR_SUCCESS)
                rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                                    static_cast<DWORD>(data.size() * 2));
        }
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS)
            return Failure{kStepFailed, "the uninstall entry cannot be written (error " + std::to_string(rc) + ")"};
        return std::nullopt;
    }

    // The uninstall entry, and the machine's values the wizard wrote for the
    // installation: the installed version (a machine without the product
    // names no version of it, or a wizard would refuse to install an older
    // one) and the defaults and flags it left for the programs. The campaign
    // that brought the machine ("Channel ID", "Campaign ID", "Creative ID")
    // stays: a later installation without its own campaign keeps it, as the
    // wizard writes the stored one back then.
    std::optional<Failure> RemoveUninstallEntry() {
        if (!m_journal.Key(HKEY_LOCAL_MACHINE, kUninstallKey)) return Failure{kWriteFailed, "cannot write the journal"};
        zuvo::setup::BeforeChange();
        LONG rc = zuvo::registry::DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
            return Failure{kStepFailed, "the uninstall entry cannot be removed (error " + std::to_string(rc) + ")"};
        if (auto f = PruneEmptyParents(kUninstallKey)) return f;
        static const char16_t* const kWizardMachineValues[] = {
            kVersionValue,           u"Keyword ID",         u"Landing Page ID",
            u"DefOfferToolbar",      u"Send Track Hits UI", u"Send Track Hits Eng",
            u"DefDisplayDisclaimer", u"DefDisplayPopups",   u"ZuvoUpgrade",
        };
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
        std::vector<std::u16string> present;
        for (const char16_t* name : kWizardMachineValues) {
            DWORD type = 0, size = 0;
            if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) present.push_back(name);
        }
        RegCloseKey(key);
        if (present.empty()) return std::nullopt;
        if (!m_journal.Values(HKEY_LOCAL_MACHINE, kAppKey, present))
            return Failure{kWriteFailed, "cannot write the journal"};
        zuvo::setup::BeforeChange();
        rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_WRITE, &key);
        if (rc == ERROR_SUCCESS) {
            for (const std::u16string& name : present) {
                const LONG deleted = RegDeleteValueW(key, name.c_str());
                if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) rc = deleted;
            }
            RegCloseKey(key);
        }
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
            return Failure{kStepFailed,
                           "the installation's machine values cannot be removed (error " + std::to_string(rc) + ")"};
        if (!m_journal.ValuesLeft(HKEY_LOCAL_MACHINE, kAppKey, present))
            return Failure{kWriteFailed, "cannot write the journal"};
        return std::nullopt;
    }

    // Removes what the installation wrote: the files its list names, the
    // list and the start-up unit. Each is moved aside first and deleted
    // when the run ends well.
    std::optional<Failure> RemoveFiles() {
        std::string why;
        bool missing = false;
        std::optional<std::string> list = ReadSafeFile(m_dest + "/" + kFileList, why, missing);
        if (!list) return Failure{kStepFailed, "nothing to remove: " + why};
        std::vector<std::string> rels;
        size_t i = 0;
        while (i < list->size()) {
            size_t nl = list->find('\n', i);
            if (nl == std::string::npos) nl = list->size();
            const std::string line = list->substr(i, nl - i);
            i = nl + 1;
            const std::string prefix = "opt/zuvo/";
            if (line.size() > 34 && line.compare(34, prefix.size(), prefix) == 0) {
                const std::string rel = line.substr(34 + prefix.size());
                if (rel.find("..") != std::string::npos || rel.empty() || rel[0] == '/')
                    return Failure{kStepFailed, "the installed file list names " + rel};
                rels.push_back(rel);
            }
        }
        rels.push_back(kFileList);
        rels.push_back(kBootUnit);
        const std::set<std::string> mapped = MappedFiles();
        std::vector<std::string> moving, lines;
        for (const std::string& rel : rels) {
            const std::string full = m_dest + "/" + rel;
            struct stat st {};
            if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // The runner's own file and the libraries it runs on go last,
            // once the run is committed: a removal killed before leaves the
            // program that completes it.
            if (mapped.count(full)) {
                m_removeLast.push_back(rel);
                continue;
            }
            // An earlier file left aside goes before the journal names the
            // place: a roll-back puts back only what this run moved there.
            if (FileExists(full + zuvo::setup::kMovedAside)) {
                zuvo::setup::BeforeChange();
                unlink((full + zuvo::setup::kMovedAside).c_str());
            }
            moving.push_back(rel);
            lines.push_back(Journal::MovedLine(rel));
        }
        // Every move journaled with one flush before the first.
        if (!lines.empty() && !m_journal.Batch(lines)) return Failure{kWriteFailed, "cannot write the journal"};
        for (const std::string& rel : moving) {
            const std::string full = m_dest + "/" + rel;
            zuvo::setup::BeforeChange();
            if (rename(full.c_str(), (full + zuvo::setup::kMovedAside).c_str()) != 0)
                return Failure{kWriteFailed, "cannot remove " + full + ": " + std::strerror(errno)};
        }
        return std::nullopt;
    }

public:
    // The files this process runs on (the runner's own last): a removal
    // deletes them once it is committed, after the moved-aside files, so a
    // kill before leaves the runner whole and a kill after leaves a
    // committed journal that any runner completes.
    std::vector<std::string> RunnersOwnFiles() const {
        std::vector<std::string> files = m_removeLast;
        std::stable_partition(files.begin(), files.end(), [](const std::string& rel) { return rel != kRunnerName; });
        return files;
    }

private:
    std::u16string m_destWindows;
    std::string m_dest;
    Journal& m_journal;
    zuvo::setup::Package* m_package = nullptr;
    HMODULE m_plugin = nullptr;
    bool m_keepStartType = false;
    std::u16string m_keepName;
    DWORD m_keepStart = 0;
    std::vector<std::string> m_removeLast;
};

// Setup /S /W: the download script's steps. "call DownloadSetupExe" (any
// export answering a number) must answer 1; "run-download ARG..." runs the
// downloaded "ZuvoSetup.exe" of the Windows folder with its arguments, once
// it is checked again, and its exit code is the run's. The run changes
// nothing itself and holds no lock: the program it starts installs with a
// runner of its own.
int Fail(const Failure& f);

// Why the downloaded program (open as `fd`) is not to be run; nothing when
// it is the set-up program, newer than this installation. The plug-in put
// it in place only once these bytes verified against the publisher's key,
// and only the caller or root may change it since (checked by the caller).
std::optional<std::string> CheckedSetupProgram(int fd, const struct stat& st) {
    // The largest file the plug-in takes as a download.
    constexpr uint64_t kLargestProgram = 1ull << 30;
    if (static_cast<uint64_t>(st.st_size) > kLargestProgram) return "it is larger than any set-up program";
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "it cannot be read whole";
        done += static_cast<size_t>(n);
    }
    if (!Checks().readVersionRecord) return Checks().error;
    ZuvoVersionRecord record{};
    const bool hasRecord = Checks().readVersionRecord(bytes.data(), bytes.size(), &record);
    std::string why;
    if (!zuvo::setup::IsNewerSetupProgram(hasRecord ? &record : nullptr, zuvo::setup::DottedVersion(ZUVO_FILE_VERSION),
                                          why))
        return why;
    return std::nullopt;
}

int DownloadAndRun(const std::string& ownFolder) {
    std::string why;
    if (!SafeFolder(ownFolder, why)) return Fail({kUnsafeFolder, why});
    Failure failure{kDone, {}};
    if (!ReadSigned(ownFolder, "libHelper.so", TrustedKey(), failure)) return Fail(failure);
    std::optional<std::string> script;
    bool absent = false;
    if (const char* override = std::getenv("ZUVO_SETUP_SCRIPT"); override && *override)
        script = ReadSafeFile(override, why, absent);
    else script = ReadSafeFile(ownFolder + "/" + kDownloadScript, why, absent);
    if (!script) return Fail({kStepFailed, why});
    const std::u16string pluginPath = FromUtf8(ownFolder + "/libHelper.so");
    HMODULE helper = LoadLibraryW(pluginPath.c_str());
    if (!helper)
        return Fail({kStepFailed, "the plug-in cannot be loaded (error " + std::to_string(GetLastError()) + ")"});
    size_t i = 0;
    int exitCode = kDone;
    while (i < script->size()) {
        size_t nl = script->find('\n', i);
        if (nl == std::string::npos) nl = script->size();
        std::string line = script->substr(i, nl - i);
        i = nl + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        bool balanced = true;
        std::vector<std::string> args;
        for (auto& w : zuvo::cmdline::SplitArguments(FromUtf8(line), &balanced)) args.push_back(ToUtf8(w));
        if (!balanced || args.empty()) return Fail({kStepFailed, "the script's line '" + line + "' cannot be read"});
        Log("step: " + line);
        if (args[0] == "call" && args.size() == 2) {
            FARPROC proc = GetProcAddress(helper, args[1].c_str());
            if (!proc) return Fail({kStepFailed, "the plug-in has no export " + args[1]});
            const int result = reinterpret_cast<int (*)()>(proc)();
            if (result != 1)
                return Fail({kDownloadFailed, args[1] + " answered " + std::to_string(result) + ": nothing is run"});
            continue;
        }
        if (args[0] != "run-download") return Fail({kStepFailed, "unknown step '" + line + "'"});
        // The downloaded program again: a regular file of the caller's or
        // root's, reached without a link, that only they may change. It is
        // opened once and that very file is started (through its descriptor),
        // so a file put in its place after the check is never run.
        WCHAR windows[MAX_PATH] = {};
        std::string folder;
        if (SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, SHGFP_TYPE_CURRENT, windows) != S_OK ||
            !zuvo::fs::ToHostPath(windows, folder))
            return Fail({kStepFailed, "the Windows folder is not known"});
        const std::string program = folder + "/ZuvoSetup.exe";
        const int programFd = open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (programFd < 0 || fstat(programFd, &st) != 0 || !S_ISREG(st.st_mode) || !TrustedOwner(st.st_uid) ||
            (st.st_mode & 022) || !(st.st_mode & 0100)) {
            if (programFd >= 0) close(programFd);
            return Fail({kDownloadFailed,
                         program + " is not the downloaded program (missing, a link, or changeable by others)"});
        }
        // The bytes of that descriptor (the signed bytes) carry their own
        // version record, which must name the set-up program of a version
        // newer than this installation's. Another program the publisher
        // signed, or an older set-up program, is not run.
        if (auto refused = CheckedSetupProgram(programFd, st)) {
            close(programFd);
            return Fail({kDownloadFailed, program + " is not run: " + *refused});
        }
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin() + 1, args.end());
        // The descriptor's own name: the kernel finds the file before it
        // closes the descriptor at the start.
        const std::string opened = "/proc/self/fd/" + std::to_string(programFd);
        const std::optional<Failure> failure = RunAndWait(opened, std::move(argv), exitCode);
        close(programFd);
        if (failure) return Fail(*failure);
        Log(program + " ended with " + std::to_string(exitCode));
    }
    return exitCode;
}

// The destination's missing folders (outermost first) under the staging
// name of the outermost, where a run makes them before they are in place.
std::vector<std::string> StagedFolders(const std::vector<std::string>& missing) {
    const std::string staging = missing.front() + zuvo::setup::kWrittenAside;
    std::vector<std::string> staged;
    for (const std::string& folder : missing) staged.push_back(staging + folder.substr(missing.front().size()));
    return staged;
}

// What a run killed while it made the destination's folders left: the
// staging folder with those folders and the journal, and nothing else.
// Also what a run killed while it removed the journal and those folders
// left. True when there was such a folder.
bool RemoveStaging(const std::vector<std::string>& missing) {
    const std::vector<std::string> staged = StagedFolders(missing);
    struct stat st {};
    if (lstat(staged.front().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !TrustedOwner(st.st_uid)) return false;
    Log("an unfinished run left " + staged.front() + ": removing it");
    const std::string journal = staged.back() + "/" + zuvo::setup::kJournalName;
    if (lstat(journal.c_str(), &st) == 0) {
        zuvo::setup::BeforeChange();
        unlink(journal.c_str());
    }
    for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
        zuvo::setup::BeforeChange();
        rmdir(it->c_str());
    }
    return true;
}

// What the runner's journal may name beside the program folder: the keys,
// the outside file and the service its steps change.
zuvo::setup::JournalBounds Bounds() {
    zuvo::setup::JournalBounds b;
    b.machineKeys = {kUninstallKey, kEnvironmentKey, kAppKey};
    b.machineKeys.insert(b.machineKeys.end(), std::begin(kWardenKeys), std::end(kWardenKeys));
    b.userKeys = {kAppKey};
    b.outsideFiles = {AutostartEntry()};
    b.services = {kService};
    return b;
}

// Whether a step of the script calls the plug-in.
bool CallsThePlugin(const std::string& script) {
    size_t i = 0;
    while (i < script.size()) {
        size_t nl = script.find('\n', i);
        if (nl == std::string::npos) nl = script.size();
        std::vector<std::u16string> words = zuvo::cmdline::SplitArguments(FromUtf8(script.substr(i, nl - i)));
        i = nl + 1;
        if (!words.empty() && words[0] == u"call") return true;
    }
    return false;
}

constexpr const char* kUsage =
    "usage: Setup /S /P=<folder>      install into the folder\n"
    "       Setup /S /U               remove the installation this program belongs to\n"
    "       Setup /S /R /P=<folder>   roll back an unfinished run in the folder (or complete\n"
    "                                 one that was committed)\n"
    "       Setup /S /W               download a fresh set-up program and run it\n"
    "       Setup --help              this text\n"
    "Exit codes: 0 done, 1 bad usage, 2 another run, 3 not root or the machine root's owner,\n"
    "4 a signature check failed, 5 the package's folder or files may be changed by others,\n"
    "6 the destination is refused, 7 the package's content is wrong, 8 a step failed,\n"
    "9 a write failed (a full disk), 10 an unfinished run could not be rolled back,\n"
    "11 no whole, signed set-up program could be downloaded.\n";

int Usage(const std::string& why) {
    Log(why);
    std::fputs(kUsage, stderr);
    return kBadUsage;
}

// Names of the program folder the runner writes itself: its journal, the
// installed files' list, the start-up unit, and files moved or written aside.
bool RunnersOwnName(const std::string& rel) {
    if (rel == zuvo::setup::kJournalName || rel == kFileList || rel == kBootUnit) return true;
    for (const std::string suffix : {zuvo::setup::kMovedAside, zuvo::setup::kWrittenAside}) {
        for (size_t end = rel.find('/');; end = rel.find('/', end + 1)) {
            const std::string part = rel.substr(0, end == std::string::npos ? rel.size() : end);
            if (part.size() >= suffix.size() && part.compare(part.size() - suffix.size(), suffix.size(), suffix) == 0)
                return true;
            if (end == std::string::npos) break;
        }
    }
    return false;
}

int Fail(const Failure& f) {
    Log(f.why);
    return f.code;
}

}  // namespace

int main(int argc, char** argv) {
    bool remove = false, rollBackOnly = false, haveDestination = false, download = false;
    std::u16string destination;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string lower = Lower(arg);
        if (lower == "/s") continue;  // every run is silent
        if (lower == "--help" || lower == "-h" || lower == "/?") {
            std::fputs(kUsage, stdout);
            return kDone;
        }
        if (lower == "/u") remove = true;
        else if (lower == "/r") rollBackOnly = true;
        else if (lower == "/w") download = true;
        else if (lower.rfind("/p=", 0) == 0) haveDestination = true, destination = DestinationSwitch(arg);
        else return Usage("unknown switch '" + arg + "'");
    }
    if (remove && rollBackOnly) return Usage("/U and /R do not go together");
    const std::string ownFolder = OwnFolder();
    if (download) {
        if (remove || rollBackOnly || haveDestination) return Usage("/W goes alone");
        if (!MayInstall()) return Fail({kRefused, "only root or the machine root's owner may install the product"});
        return DownloadAndRun(ownFolder);
    }
    if (!haveDestination) {
        if (!remove) return Usage("the destination is missing: /P=<folder>");
        // The uninstall entry runs the installed runner: its folder is the installation.
        destination = zuvo::fs::ToWindowsPath(ownFolder);
        if (!destination.empty() && destination.back() != u'\\') destination.push_back(u'\\');
    }
    if (destination.size() <= 1) return Usage("the destination is empty");

    if (!MayInstall())
        return Fail({kRefused,
                     "only root or the machine root's owner may install the product: the machine hive, "
                     "the program folder and the services are theirs"});
    std::string holder;
    const int lock = zuvo::services::HoldProgramInstance("Setup Running", "Setup", holder);
    if (lock < 0) {
        if (!holder.empty())
            return Fail({kAnotherRun, "another installation runs (" + holder + "); nothing was changed"});
        return Fail({kRefused, "the installations' lock cannot be made in the machine root's services folder"});
    }

    std::string dest, why;
    std::vector<std::string> missing;
    if (!CheckDestination(destination, dest, missing, why)) return Fail({kBadDestination, why});
    Journal journal(dest);
    journal.Limit(Bounds());
    if (!missing.empty() && RemoveStaging(missing) && remove && !rollBackOnly) {
        Log(dest + ": the removal is complete, nothing is left to remove");
        return kDone;
    }
    if (missing.empty() && journal.Exists()) {
        Log("an unfinished run left its journal in " + dest + ": rolling it back");
        bool completed = false;
        if (!journal.RollBack(why, completed)) return Fail({kRollBackFailed, "the roll-back failed: " + why});
        Log(completed ? "the unfinished run had been committed: it was completed"
                      : "the unfinished run was rolled back");
        // Rolling back may remove the destination the run had made, and
        // completing a removal removes it.
        missing.clear();
        if (!CheckDestination(destination, dest, missing, why)) return Fail({kBadDestination, why});
        if (remove && !missing.empty() && !rollBackOnly) {
            Log(dest + ": the removal is complete, nothing is left to remove");
            return kDone;
        }
    }
    if (rollBackOnly) {
        Log(dest + ": nothing is left to roll back");
        return kDone;
    }

    // Check everything that is read before anything is written.
    std::string script;
    zuvo::setup::Package package;
    if (!SafeFolder(ownFolder, why)) return Fail({kUnsafeFolder, why});
    // The package's library loads while the key is read from the machine's
    // registry (a fresh root's registry is made then, and waits for the disk).
    std::thread loading;
    if (!remove) loading = std::thread([] { Checks(); });
    struct JoinAtEnd {
        std::thread& thread;
        ~JoinAtEnd() {
            if (thread.joinable()) thread.join();
        }
    } joinLoading{loading};
    // The key is read only when a file is to be checked: a removal that
    // never calls the plug-in checks nothing.
    const std::string pem = remove ? std::string() : TrustedKey();
    Failure failure{kDone, {}};
    if (!remove) {
        package.memory = std::make_unique<zuvo::setup::PackageMemory>(zuvo::setup::kMaxPackageMemory);
        std::optional<std::string_view> deb = ReadSignedInto(ownFolder, "Zuvo.deb", pem, *package.memory, failure);
        if (!deb) return Fail(failure);
        if (!Checks().readPackage) return Fail({kStepFailed, Checks().error});
        if (!Checks().readPackage(deb->data(), deb->size(), &package, &why)) return Fail({kBadPackage, why});
        // The names the runner writes beside the package's files are its
        // own: a package file in their place would replace the journal or
        // what the journal names.
        for (const auto& e : package.entries)
            if (RunnersOwnName(e.path))
                return Fail({kBadPackage,
                             "the package's data holds opt/zuvo/" + e.path + ", a name the runner keeps for itself"});
    }
    if (const char* override = std::getenv("ZUVO_SETUP_SCRIPT"); override && *override) {
        bool absent = false;
        std::optional<std::string> text = ReadSafeFile(override, why, absent);
        if (!text) return Fail({kUnsafeFolder, why});
        script = *text;
    } else if (remove) {
        bool absent = false;
        std::optional<std::string> text = ReadSafeFile(ownFolder + "/" + kRemoveScript, why, absent);
        if (!text) return Fail({kStepFailed, why});
        script = *text;
    } else {
        for (const auto& e : package.entries)
            if (e.path == kInstallScript) script = std::string(e.content);
        if (script.empty()) return Fail({kBadPackage, "the package has no install script"});
    }
    // The plug-in is checked when the script calls it: it is loaded then
    // and only then.
    const bool calls = CallsThePlugin(script);
    if (calls && !ReadSigned(ownFolder, "libHelper.so", remove ? TrustedKey() : pem, failure)) return Fail(failure);

    // The destination's missing folders are made under the staging name of
    // the outermost, with the journal that records them, and only then put
    // in place with one rename: a run killed before leaves nothing but the
    // staging folder, which the next run removes.
    if (!missing.empty()) {
        const std::vector<std::string> staged = StagedFolders(missing);
        auto undoStaged = [&staged] {
            for (auto it = staged.rbegin(); it != staged.rend(); ++it) rmdir(it->c_str());
        };
        for (const std::string& folder : staged) {
            zuvo::setup::BeforeChange();
            if (mkdir(folder.c_str(), 0755) != 0) {
                const int err = errno;
                undoStaged();
                return Fail({err == ENOSPC ? kWriteFailed : kBadDestination,
                             "cannot make " + folder + ": " + std::strerror(err)});
            }
        }
        std::vector<std::string> folderLines;
        for (const std::string& folder : missing) folderLines.push_back(Journal::FolderLine(folder));
        if (!journal.Create(folderLines, staged.back())) {
            const int err = errno;
            undoStaged();
            return Fail({err == ENOSPC ? kWriteFailed : kBadDestination, "cannot write the journal in " + dest});
        }
        zuvo::setup::BeforeChange();
        if (rename(staged.front().c_str(), missing.front().c_str()) != 0) {
            const int err = errno;
            unlink((staged.back() + "/" + zuvo::setup::kJournalName).c_str());
            undoStaged();
            return Fail({kBadDestination, "cannot make " + missing.front() + ": " + std::strerror(err)});
        }
    } else if (!journal.Create()) {
        return Fail({errno == ENOSPC ? kWriteFailed : kBadDestination, "cannot write the journal in " + dest});
    }

    // The plug-in is loaded from the file that was checked: its folder is
    // the caller's or root's and no one else may write it. It is loaded, with
    // the platform libraries it brings, only when the script calls it, and
    // then before the first step, before anything is extracted.
    HMODULE helper = nullptr;
    std::optional<Failure> result;
    if (calls && !(helper = LoadLibraryW(FromUtf8(ownFolder + "/libHelper.so").c_str()))) {
        result = Failure{kStepFailed, "the plug-in cannot be loaded (error " + std::to_string(GetLastError()) + ")"};
    } else {
        std::optional<PreinstallerWindow> window;
        if (calls) window.emplace();
        Run run(destination, dest, journal);
        run.SetPackage(remove ? nullptr : &package, helper);
        result = run.Script(script);
        if (!result) {
            bool committed = false;
            if (journal.Commit(why, run.RunnersOwnFiles(), committed)) {
                Log(remove ? "removed from " + dest : "installed into " + dest);
                return kDone;
            }
            if (committed) {
                Log("the run is done, but " + why + "; run Setup /S /R /P=... again to complete it");
                return kWriteFailed;
            }
            // Not committed: the run is undone as a failed one.
            result = Failure{kWriteFailed, why};
        }
    }
    Log(result->why);
    Log("rolling the run back");
    bool completed = false;
    if (!journal.RollBack(why, completed))
        return Fail({kRollBackFailed, "the roll-back failed: " + why + "; run Setup /S /R /P=... again"});
    if (completed) {
        // The commit record reached the disk after all: the run is done.
        Log(remove ? "removed from " + dest : "installed into " + dest);
        return kDone;
    }
    Log("the run was rolled back: nothing was changed");
    return result->code;
}
