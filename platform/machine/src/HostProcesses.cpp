#include "HostProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

// An environment larger than this is not read further (the root is among
// the first variables of every program we start).
constexpr size_t kMaxEnvironment = 1 << 20;

bool ReadSmallFile(const char* path, std::string& out, size_t limit) {
    out.clear();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() >= limit) break;
    }
    close(fd);
    return true;
}

std::string ProcPath(int pid, const char* leaf) { return "/proc/" + std::to_string(pid) + "/" + leaf; }

// The machine root a process works in, from its environment as our own
// RootPath reads ours; false when the environment cannot be read. The
// environment is read in pieces into a buffer on the stack and the read
// stops at ZUVO_ROOT, which decides alone: a snapshot reads every process's.
bool RootOfProcess(int pid, std::string& root) {
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%d/environ", pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string zuvoRoot, xdg, home;
    char buf[16384];
    size_t have = 0, total = 0;
    bool any = false, found = false;
    for (bool more = true; more && !found;) {
        ssize_t n = read(fd, buf + have, sizeof buf - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) more = false;
        else have += static_cast<size_t>(n), total += static_cast<size_t>(n), any = true;
        size_t used = 0;
        for (;;) {
            char* nul = static_cast<char*>(std::memchr(buf + used, '\0', have - used));
            if (!nul && more) break;
            std::string_view var(buf + used, (nul ? nul : buf + have) - (buf + used));
            if (var.rfind("ZUVO_ROOT=", 0) == 0) {
                zuvoRoot = var.substr(10);
                found = !zuvoRoot.empty();
            } else if (var.rfind("XDG_STATE_HOME=", 0) == 0) {
                xdg = var.substr(15);
            } else if (var.rfind("HOME=", 0) == 0) {
                home = var.substr(5);
            }
            used = nul ? static_cast<size_t>(nul - buf) + 1 : have;
            if (found || used == have) break;
        }
        // A variable longer than the buffer is skipped.
        if (used == 0 && have == sizeof buf) used = have;
        std::memmove(buf, buf + used, have - used);
        have -= used;
        if (total >= kMaxEnvironment) more = false;
    }
    close(fd);
    if (!any) return false;
    if (!zuvoRoot.empty()) root = zuvoRoot;
    else if (!xdg.empty()) root = xdg + "/zuvo";
    else if (!home.empty()) root = home + "/.local/state/zuvo";
    else return false;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return true;
}

// This process's root, named as written and by its file identity.
struct OurRoot {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    bool ok = false;
};

OurRoot FindOurRoot() {
    OurRoot r;
    r.path = zuvo::machine::RootPath();
    struct stat st;
    if (!r.path.empty() && stat(r.path.c_str(), &st) == 0) {
        r.dev = st.st_dev;
        r.ino = st.st_ino;
        r.ok = true;
    }
    return r;
}

bool InOurRoot(int pid, const OurRoot& ours) {
    if (pid == getpid()) return true;
    std::string root;
    if (!ours.ok || !RootOfProcess(pid, root)) return false;
    if (root == ours.path) return true;
    // Another spelling of the same folder.
    struct stat st;
    return stat(root.c_str(), &st) == 0 && st.st_dev == ours.dev && st.st_ino == ours.ino;
}

// The effective user of a process, from its status; false when it is gone.
bool UserOf(int pid, uid_t& uid) {
    std::string status;
    if (!ReadSmallFile(ProcPath(pid, "status").c_str(), status, 16384)) return false;
    size_t at = status.find("\nUid:");
    if (at == std::string::npos) return false;
    char* end = nullptr;
    const char* p = status.c_str() + at + 5;
    std::strtoul(p, &end, 10);  // the real user
    unsigned long effective = std::strtoul(end, nullptr, 10);
    uid = static_cast<uid_t>(effective);
    return true;
}

std::string ExePath(int pid) {
    char target[PATH_MAX];
    ssize_t n = readlink(ProcPath(pid, "exe").c_str(), target, sizeof target - 1);
    if (n <= 0) return {};
    target[n] = 0;
    std::string path(target);
    // A program replaced while it runs.
    const char kDeleted[] = " (deleted)";
    if (path.size() > sizeof kDeleted - 1 &&
        path.compare(path.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) == 0)
        path.resize(path.size() - (sizeof kDeleted - 1));
    return path;
}

class ToolhelpSnapshot : public zuvo::kernel::Object {
public:
    DWORD TryAcquire() override { return WAIT_OBJECT_0; }
    bool IsSignalled() override { return true; }
    std::vector<PROCESSENTRY32W> entries;
    size_t next = 0;
};

int PidfdOpen(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

class HostProcess : public zuvo::kernel::Object {
public:
    HostProcess(int pid, int pidfd, DWORD access) : m_pid(pid), m_fd(pidfd), m_access(access) {}
    ~HostProcess() override { close(m_fd); }
    int WaitFd() const override { return m_fd; }
    DWORD TryAcquire() override { return Ended() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }
    bool IsSignalled() override { return Ended(); }
    bool Ended() const {
        pollfd p{m_fd, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    int pid() const { return m_pid; }
    int fd() const { return m_fd; }
    DWORD access() const { return m_access; }
    std::atomic<bool> terminated{false};
    std::atomic<DWORD> terminateCode{0};

private:
    int m_pid;
    int m_fd;
    DWORD m_access;
};

std::shared_ptr<HostProcess> HostOf(HANDLE h) {
    auto obj = std::dynamic_pointer_cast<HostProcess>(zuvo::kernel::Lookup(h));
    if (!obj) SetLastError(ERROR_INVALID_HANDLE);
    return obj;
}

struct ModuleFile {
    uintptr_t base;
    std::string path;
    bool executable;
};

struct ModuleWalk {
    std::vector<ModuleFile> files;
};

bool CollectModule(const zuvo::memory::Mapping& m, void* context) {
    auto* walk = static_cast<ModuleWalk*>(context);
    if (m.inode == 0 || m.path[0] != '/') return true;
    bool exec = m.perms[2] == 'x';
    for (auto& f : walk->files)
        if (f.path == m.path) {
            f.executable |= exec;
            return true;
        }
    if (m.offset == 0) walk->files.push_back({m.start, m.path, exec});
    return true;
}

// The modules of a process in load order with the program first; false
// with the last error when its maps cannot be read.
bool ModulesOf(int pid, std::vector<ModuleFile>& out) {
    ModuleWalk walk;
    if (!zuvo::memory::ForEachMapping(pid == getpid() ? 0 : pid, CollectModule, &walk)) return false;
    std::string exe = ExePath(pid);
    out.clear();
    for (auto& f : walk.files)
        if (f.executable && f.path == exe) out.push_back(f);
    for (auto& f : walk.files)
        if (f.executable && f.path != exe) out.push_back(f);
    return true;
}

DWORD CopyOut(const std::u16string& text, LPWSTR out, DWORD size) {
    if (!out || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::char_traits<char16_t>::copy(out, text.data(), n);
    out[n] = 0;
    return static_cast<DWORD>(n);
}

// A pseudo module handle for a simulated program: the load address Windows
// gives a program by default.
constexpr uintptr_t kSimulatedProgramBase = 0x400000;

}  // namespace

namespace zuvo::hostproc {

// Parent and thread count from /proc/<pid>/stat; the name in parentheses
// may hold anything, so the fields are counted from its closing one. Every
// step stays within the text: one that ends right after the name (or any
// field) has too few fields.
bool ParseStat(std::string_view stat, DWORD& parent, DWORD& threads) {
    const size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return false;
    const char* p = stat.data() + close + 1;
    const char* const end = stat.data() + stat.size();
    // Fields after the name: 3 state, 4 ppid, ..., 20 num_threads.
    long fields[18] = {};
    int n = 0;
    while (p < end && n < 18) {
        while (p < end && *p == ' ') ++p;
        if (p == end) break;
        const char* const word = p;
        while (p < end && *p != ' ') ++p;
        if (n > 0) {
            // A number of at most 19 digits and a sign, read from a copy
            // that ends: the text itself need not.
            char digits[24] = {};
            const size_t length = std::min(static_cast<size_t>(p - word), sizeof digits - 1);
            std::memcpy(digits, word, length);
            fields[n] = std::strtol(digits, nullptr, 10);
        }
        ++n;
    }
    if (n < 18) return false;
    parent = static_cast<DWORD>(fields[1]);
    threads = static_cast<DWORD>(fields[17]);
    return true;
}

HMODULE SimulatedProgramModule() { return reinterpret_cast<HMODULE>(kSimulatedProgramBase); }

bool IsHostHandle(HANDLE process) {
    return std::dynamic_pointer_cast<HostProcess>(zuvo::kernel::Lookup(process)) != nullptr;
}

HANDLE Open(DWORD access, DWORD pid) {
    int p = static_cast<int>(pid);
    if (p <= 0 || pid > INT_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int fd = PidfdOpen(p);
    if (fd < 0) {
        SetLastError(errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    uid_t uid = 0;
    bool known = UserOf(p, uid);
    if (!known) {
        close(fd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if ((uid != geteuid() && geteuid() != 0) || !InOurRoot(p, FindOurRoot())) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE h = zuvo::kernel::Insert(std::make_shared<HostProcess>(p, fd, access));
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

BOOL Modules(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD needed) {
    auto p = HostOf(process);
    if (!p) return FALSE;
    if ((p->access() & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) !=
        (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    uid_t uid = 0;
    if (p->Ended() || !UserOf(p->pid(), uid)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (uid != geteuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::vector<ModuleFile> list;
    if (!ModulesOf(p->pid(), list)) return FALSE;
    // The maps read may belong to a process that took a reused id.
    if (p->Ended()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *needed = static_cast<DWORD>(list.size() * sizeof(HMODULE));
    size_t room = bytes / sizeof(HMODULE);
    for (size_t i = 0; i < list.size() && i < room; ++i) modules[i] = reinterpret_cast<HMODULE>(list[i].base);
    return TRUE;
}

DWORD ModuleName(HANDLE process, HMODULE module, LPWSTR name, DWORD size, bool fullPath) {
    auto p = HostOf(process);
    if (!p) return 0;
    if (!(p->access() & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    uid_t uid = 0;
    if (p->Ended() || !UserOf(p->pid(), uid)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::string path;
    if (!module) {
        path = ExePath(p->pid());
    } else {
        if (uid != geteuid()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        std::vector<ModuleFile> list;
        if (!ModulesOf(p->pid(), list)) return 0;
        for (auto& f : list)
            if (f.base == reinterpret_cast<uintptr_t>(module)) path = f.path;
    }
    if (path.empty()) {
        SetLastError(module ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
        return 0;
    }
    if (fullPath) return CopyOut(zuvo::fs::ToWindowsPath(path), name, size);
    return CopyOut(zuvo::text::FromUtf8(path.substr(path.find_last_of('/') + 1)), name, size);
}

BOOL Terminate(HANDLE process, UINT exitCode) {
    if (process == GetCurrentProcess()) _exit(static_cast<int>(exitCode & 0xFF));
    auto p = HostOf(process);
    if (!p) return FALSE;
    if (!(p->access() & PROCESS_TERMINATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (p->Ended()) {
        SetLastError(ERROR_ACCESS_DENIED);  // as Windows answers for a process that has ended
        return FALSE;
    }
    p->terminateCode = exitCode;
    p->terminated = true;
    if (syscall(SYS_pidfd_send_signal, p->fd(), SIGKILL, nullptr, 0) != 0) {
        p->terminated = false;
        SetLastError(errno == ESRCH ? ERROR_ACCESS_DENIED : ZuvoErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL ExitCode(HANDLE process, LPDWORD exitCode) {
    auto p = HostOf(process);
    if (!p) return FALSE;
    if (!p->Ended()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    if (p->terminated) {
        *exitCode = p->terminateCode;
        return TRUE;
    }
    // A child of this process tells its status without being reaped.
    siginfo_t info{};
    if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(p->fd()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0)
        *exitCode = info.si_code == CLD_EXITED ? static_cast<DWORD>(info.si_status) : 1u;
    else *exitCode = 0;
    return TRUE;
}

}  // namespace zuvo::hostproc

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    if (!(flags & TH32CS_SNAPPROCESS) || (flags & ~TH32CS_SNAPPROCESS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    OurRoot ours = FindOurRoot();
    DIR* proc = opendir("/proc");
    if (!proc) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto snap = std::make_shared<ToolhelpSnapshot>();
    std::string stat;
    // readdir of /proc lists each live id once; one that ends meanwhile is
    // skipped when its files are gone.
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        if (!InOurRoot(static_cast<int>(pid), ours)) continue;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        entry.th32ProcessID = static_cast<DWORD>(pid);
        if (!ReadSmallFile(ProcPath(static_cast<int>(pid), "stat").c_str(), stat, 4096) ||
            !zuvo::hostproc::ParseStat(stat, entry.th32ParentProcessID, entry.cntThreads))
            continue;
        std::string exe = ExePath(static_cast<int>(pid));
        if (exe.empty()) continue;
        std::u16string name = zuvo::text::FromUtf8(exe.substr(exe.find_last_of('/') + 1));
        if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
        std::char_traits<char16_t>::copy(entry.szExeFile, name.c_str(), name.size() + 1);
        entry.pcPriClassBase = 8;  // normal priority
        snap->entries.push_back(entry);
    }
    closedir(proc);
    HANDLE h = zuvo::kernel::Insert(std::move(snap));
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

namespace {
BOOL NextEntry(HANDLE snapshot, LPPROCESSENTRY32W entry, bool first) {
    auto snap = std::dynamic_pointer_cast<ToolhelpSnapshot>(zuvo::kernel::Lookup(snapshot));
    if (!snap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!entry || entry->dwSize < sizeof(PROCESSENTRY32W)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (first) snap->next = 0;
    if (snap->next >= snap->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *entry = snap->entries[snap->next++];
    return TRUE;
}
}  // namespace

BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return NextEntry(snapshot, entry, true); }
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry) { return NextEntry(snapshot, entry, false); }
