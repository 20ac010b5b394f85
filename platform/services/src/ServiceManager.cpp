// The caller's side of the service control manager: handles, the table,
// starting, controlling and querying services.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "ControlPeer.h"
#include "platform/SocketName.h"
#include "ServiceStatusFile.h"
#include "ServiceTable.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SafeOpen.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/TimeScale.h"
#include "platform/WinError.h"

extern char** environ;

struct ZuvoScHandle {
    bool manager = false;
    DWORD access = 0;
    std::u16string name;
};

namespace zuvo::services {

using namespace detail;

namespace {

// A control the service has not answered within this time fails, as on Windows.
constexpr uint64_t kControlTimeoutMs = 30000;
// How long a start waits for the process of the service's last run to end
// after it reported stopped (product milliseconds).
constexpr uint64_t kStoppedProcessEndMs = 30000;
// The program search path a service gets (never the starter's).
constexpr const char* kServicePath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

std::mutex g_handlesLock;
std::set<SC_HANDLE> g_handles;

SC_HANDLE NewHandle(bool manager, DWORD access, std::u16string name) {
    auto* h = new ZuvoScHandle{manager, access, std::move(name)};
    std::lock_guard<std::mutex> lock(g_handlesLock);
    g_handles.insert(h);
    return h;
}

// The handle when it is a live one of the wanted kind; ERROR_INVALID_HANDLE otherwise.
ZuvoScHandle* Check(SC_HANDLE h, bool manager) {
    std::lock_guard<std::mutex> lock(g_handlesLock);
    if (!h || !g_handles.count(h) || h->manager != manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return h;
}

// The service's handle with the wanted rights, or null with the error set.
ZuvoScHandle* CheckService(SC_HANDLE h, DWORD rights) {
    ZuvoScHandle* s = Check(h, false);
    if (s && (s->access & rights) != rights) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return s;
}

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

std::atomic<ServiceFaultHook> g_faultHook{nullptr};

// The error an injected fault gives the call now, or 0.
DWORD Injected(const char* call) {
    ServiceFaultHook hook = g_faultHook.load(std::memory_order_acquire);
    return hook ? hook(call) : 0;
}

std::u16string FromMulti(LPCWSTR multi, std::vector<std::u16string>& out) {
    out.clear();
    if (!multi) return {};
    const WCHAR* p = multi;
    while (*p) {
        std::u16string s(p);
        out.push_back(s);
        p += s.size() + 1;
    }
    return {};
}

std::string Utf8(const std::u16string& s) { return text::ToUtf8(s); }

void ReapLater(pid_t pid) {
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Spawns the service's program with the marker and the start arguments in
// its environment. The program path of the command line is a Windows path
// (or a host path beginning with '/').
DWORD Spawn(const ServiceEntry& e, DWORD argc, LPCWSTR* argv, pid_t& pid) {
    std::vector<std::u16string> parts = SplitCommandLine(e.imagePath);
    if (parts.empty()) return ERROR_FILE_NOT_FOUND;
    std::string program;
    if (!fs::ToHostPath(parts[0].c_str(), program)) return ERROR_FILE_NOT_FOUND;
    if (access(program.c_str(), X_OK) != 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    std::vector<std::string> args{program};
    for (size_t i = 1; i < parts.size(); ++i) args.push_back(Utf8(parts[i]));
    // A clean environment: nothing of the caller's but the machine root, the
    // time scale and the locale. The root is passed as the path in use, so
    // the service finds it whatever told the starter where it was.
    std::vector<std::string> env = ServiceEnvironment();
    env.push_back(std::string(kServiceMarker) + "=" + Utf8(e.name));
    env.push_back("ZUVO_SERVICE_ARGC=" + std::to_string(argv ? argc : 0));
    for (DWORD i = 0; argv && i < argc; ++i)
        env.push_back("ZUVO_SERVICE_ARG" + std::to_string(i + 1) + "=" + Utf8(argv[i] ? argv[i] : u""));
    std::vector<char*> av, ev;
    for (auto& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& v : env) ev.push_back(v.data());
    ev.push_back(nullptr);
    // A service has no console: its standard streams go nowhere, so it never
    // holds the starter's pipes open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nor any other descriptor of its starter (a pipe a caller reads to its
    // end, a lock, a socket), close-on-exec or not.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The service outlives the program that started it and has no terminal.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, av.data(), ev.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    ReapLater(pid);
    return ERROR_SUCCESS;
}

// Sends one control over the service's socket and waits for its answer.
// `pid` is the service's process: a socket served by anyone else is not the
// service's, and gets nothing.
DWORD SendControl(const std::u16string& name, DWORD control, DWORD eventType, uint32_t pid) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return ERROR_SERVICE_REQUEST_TIMEOUT;
    std::string path = SocketPath(name);
    zuvo::net::SocketName address(path);
    if (!address.Ok()) {
        close(fd);
        return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
    if (connect(fd, address.Address(), address.Size()) != 0) {
        close(fd);
        return ERROR_SERVICE_NOT_ACTIVE;
    }
    if (!PeerIsService(fd, pid)) {
        // The service's process lives (its record says so) but does not
        // serve this socket: as a service that does not answer.
        close(fd);
        return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
    uint32_t request[2] = {control, eventType};
    if (send(fd, request, sizeof request, MSG_NOSIGNAL) != sizeof request) {
        close(fd);
        return ERROR_SERVICE_NOT_ACTIVE;
    }
    uint64_t deadline = kernel::MonotonicMs() + kControlTimeoutMs;
    uint32_t answer = ERROR_SERVICE_REQUEST_TIMEOUT;
    for (;;) {
        uint64_t now = kernel::MonotonicMs();
        if (now >= deadline) break;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(deadline - now));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        ssize_t n = recv(fd, &answer, sizeof answer, 0);
        if (n != sizeof answer) answer = n == 0 ? ERROR_SERVICE_NOT_ACTIVE : ERROR_SERVICE_REQUEST_TIMEOUT;
        break;
    }
    close(fd);
    return answer;
}

// A program service's process may go on after it reported stopped (it
// tidies up), holding what it held while it ran, its single-instance lock
// among them: a process started beside it would find them taken and end at
// once. True once the process named by a stopped record has ended (or none
// is named); false when it still runs after the wait.
bool StoppedProcessEnded(const std::u16string& name) {
    StatusRecord rec;
    if (!ReadStatus(name, false, rec) || rec.status.dwCurrentState != SERVICE_STOPPED || rec.pid == 0 ||
        rec.pidStartTicks == 0)
        return true;
    const uint64_t deadline = kernel::MonotonicMs() + timescale::ToReal(kStoppedProcessEndMs);
    while (ProcessStartTicks(rec.pid) == rec.pidStartTicks) {
        if (kernel::MonotonicMs() >= deadline) return false;
        usleep(5000);
    }
    return true;
}

StatusRecord FreshRecord(DWORD type, DWORD state) {
    StatusRecord rec{};
    rec.magic = kStatusMagic;
    rec.version = kStatusVersion;
    rec.status.dwServiceType = type;
    rec.status.dwCurrentState = state;
    return rec;
}

}  // namespace

BOOL SetSimulatedServiceState(LPCWSTR service, DWORD state) {
    ServiceEntry e;
    if (!service) return Fail(ERROR_INVALID_PARAMETER);
    if (DWORD err = LoadEntry(service, e)) return Fail(err);
    if (!e.simulated) return Fail(ERROR_INVALID_PARAMETER);
    StatusLock lock(e.name, true);
    if (!lock.Held()) return Fail(lock.Error());
    StatusRecord rec = FreshRecord(e.type, state);
    if (state == SERVICE_RUNNING || state == SERVICE_PAUSED)
        rec.status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    return WriteStatus(e.name, true, rec) ? TRUE : Fail(ERROR_WRITE_FAULT);
}

BOOL InstallSimulatedService(LPCWSTR name, LPCWSTR displayName, DWORD startType, DWORD startDelayMs,
                             LPCWSTR dependencies) {
    if (!name || !ValidServiceName(name)) return Fail(ERROR_INVALID_NAME);
    if (startType > SERVICE_DISABLED) return Fail(ERROR_INVALID_PARAMETER);
    ServiceEntry e;
    e.name = name;
    e.displayName = displayName && *displayName ? displayName : name;
    e.type = SERVICE_WIN32_SHARE_PROCESS;
    e.start = startType;
    e.startName = u"LocalSystem";
    FromMulti(dependencies, e.dependencies);
    if (DWORD err = SaveEntry(e, false)) return Fail(err);
    HKEY key = nullptr;
    std::u16string keyPath = std::u16string(kServicesKey) + u"\\" + name;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return Fail(ERROR_CANTWRITE);
    DWORD one = 1;
    LONG a = RegSetValueExW(key, u"Simulated", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    LONG b = RegSetValueExW(key, u"StartDelay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&startDelayMs), 4);
    RegCloseKey(key);
    return a == ERROR_SUCCESS && b == ERROR_SUCCESS ? TRUE : Fail(ERROR_CANTWRITE);
}

BOOL AddServiceAccess(SC_HANDLE service, LPCWSTR trustee, DWORD access) {
    ZuvoScHandle* s = CheckService(service, READ_CONTROL | WRITE_DAC);
    if (!s) return FALSE;
    if (!trustee || !*trustee) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string keyPath = std::u16string(kServicesKey) + u"\\" + s->name;
    HKEY key = nullptr;
    LONG err = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (err != ERROR_SUCCESS) return Fail(err == ERROR_FILE_NOT_FOUND ? ERROR_SERVICE_DOES_NOT_EXIST : err);
    // The access list: one "trustee=mask" string per grant.
    std::vector<std::u16string> grants;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, u"Access", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
        std::u16string buf(size / 2 + 1, u'\0');
        RegQueryValueExW(key, u"Access", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
        FromMulti(buf.c_str(), grants);
    }
    bool merged = false;
    for (auto& g : grants) {
        size_t eq = g.rfind(u'=');
        if (eq == std::u16string::npos || !text::EqualsNoCase(g.substr(0, eq), trustee)) continue;
        DWORD old = static_cast<DWORD>(std::strtoul(Utf8(g.substr(eq + 1)).c_str(), nullptr, 10));
        g = g.substr(0, eq + 1) + text::FromUtf8(std::to_string(old | access));
        merged = true;
    }
    if (!merged) grants.push_back(std::u16string(trustee) + u"=" + text::FromUtf8(std::to_string(access)));
    std::u16string data;
    for (auto& g : grants) {
        data += g;
        data.push_back(u'\0');
    }
    data.push_back(u'\0');
    err = RegSetValueExW(key, u"Access", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size() * 2));
    RegCloseKey(key);
    return err == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(err));
}

std::string ProgramServicesFolder(bool make) { return detail::ServicesFolder(make); }

int HoldProgramInstance(const std::string& name, const std::string& who, std::string& holder) {
    holder.clear();
    const std::string folder = ProgramServicesFolder(true);
    if (folder.empty()) return -1;
    bool created = false;
    const int fd = zuvo::safeopen::OpenOrCreate(
        folder + "/" + name + ".mutex", O_RDWR, 0640,
        zuvo::safeopen::Expect{zuvo::safeopen::Kind::File, zuvo::safeopen::Owner::Trusted}, created);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[256] = {};
        const ssize_t n = pread(fd, text, sizeof text - 1, 0);
        holder.assign(text, n > 0 ? static_cast<size_t>(n) : 0);
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
        if (holder.empty()) holder = "another process";
        close(fd);
        return -1;
    }
    const std::string mark = who + " (process " + std::to_string(getpid()) + ")\n";
    // Without its note the lock still holds; a refused caller then says
    // "another process".
    const bool noted = ftruncate(fd, 0) == 0 &&
                       pwrite(fd, mark.data(), mark.size(), 0) == static_cast<ssize_t>(mark.size());
    (void)noted;
    return fd;
}

std::vector<std::string> ServiceEnvironment() {
    std::vector<std::string> env{"ZUVO_ROOT=" + machine::RootPath(), "PATH=" + std::string(kServicePath)};
    for (char** p = environ; *p; ++p) {
        std::string_view entry(*p);
        if (entry.rfind("ZUVO_TIME_SCALE=", 0) == 0 || entry.rfind("LANG=", 0) == 0 ||
            entry.rfind("LANGUAGE=", 0) == 0 || entry.rfind("LC_", 0) == 0)
            env.emplace_back(entry);
    }
    return env;
}

void SetServiceFaultHook(ServiceFaultHook hook) { g_faultHook.store(hook, std::memory_order_release); }

}  // namespace zuvo::services

using namespace zuvo::services;
using namespace zuvo::services::detail;

SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD access) {
    if (DWORD err = Injected("OpenSCManagerW")) {
        SetLastError(err);
        return nullptr;
    }
    if (machine && *machine) {
        SetLastError(ERROR_INVALID_NAME);  // only the local machine exists
        return nullptr;
    }
    if (database && *database && !zuvo::text::EqualsNoCase(database, u"ServicesActive")) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return NewHandle(true, access, {});
}

SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD access) {
    if (DWORD err = Injected("OpenServiceW")) {
        SetLastError(err);
        return nullptr;
    }
    if (!Check(manager, true)) return nullptr;
    if (!name) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    ServiceEntry e;
    if (DWORD err = LoadEntry(name, e)) {
        SetLastError(err);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return NewHandle(false, access, e.name);
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_handlesLock);
    if (!handle || !g_handles.erase(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete handle;
    return TRUE;
}

SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR name, LPCWSTR displayName, DWORD access, DWORD serviceType,
                         DWORD startType, DWORD errorControl, LPCWSTR binaryPath, LPCWSTR loadOrderGroup, LPDWORD tagId,
                         LPCWSTR dependencies, LPCWSTR startName, LPCWSTR /*password*/) {
    ZuvoScHandle* m = Check(manager, true);
    if (!m) return nullptr;
    if ((m->access & SC_MANAGER_CREATE_SERVICE) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!name || !ValidServiceName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (!binaryPath || !*binaryPath || startType > SERVICE_DISABLED || tagId) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ServiceEntry e;
    e.name = name;
    e.displayName = displayName && *displayName ? displayName : name;
    e.imagePath = binaryPath;
    e.loadOrderGroup = loadOrderGroup ? loadOrderGroup : u"";
    e.startName = startName ? startName : u"LocalSystem";
    FromMulti(dependencies, e.dependencies);
    e.type = serviceType;
    e.start = startType;
    e.errorControl = errorControl;
    if (DWORD err = SaveEntry(e, true)) {
        SetLastError(err);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return NewHandle(false, access, e.name);
}

BOOL DeleteService(SC_HANDLE service) {
    ZuvoScHandle* s = CheckService(service, DELETE);
    if (!s) return FALSE;
    if (DWORD err = DeleteEntry(s->name)) return Fail(err);
    for (bool simulated : {false, true}) {
        std::string path = StatusPath(s->name, simulated);
        if (!path.empty()) unlink(path.c_str());
    }
    return TRUE;
}

BOOL StartServiceW(SC_HANDLE service, DWORD argc, LPCWSTR* argv) {
    if (DWORD err = Injected("StartServiceW")) return Fail(err);
    ZuvoScHandle* s = CheckService(service, SERVICE_START);
    if (!s) return FALSE;
    ServiceEntry e;
    if (DWORD err = LoadEntry(s->name, e)) return Fail(err);
    if (e.start == SERVICE_DISABLED) return Fail(ERROR_SERVICE_DISABLED);
    // A program runs as its starter: only root and the machine root's owner
    // (the service's user) start one.
    if (!e.simulated && !MayManagePrograms()) return Fail(ERROR_ACCESS_DENIED);
    // Waited for before the status lock is taken: others' starts and
    // queries go on meanwhile, and the state is read again under the lock.
    if (!e.simulated && !StoppedProcessEnded(e.name)) return Fail(ERROR_SERVICE_ALREADY_RUNNING);
    StatusLock lock(e.name, e.simulated);
    if (!lock.Held()) return Fail(lock.Error());
    SERVICE_STATUS now = EffectiveStatus(e.name, e.type, e.simulated);
    if (now.dwCurrentState != SERVICE_STOPPED) return Fail(ERROR_SERVICE_ALREADY_RUNNING);
    // What an earlier run of the service left when it was killed while it
    // wrote its status goes before this run writes its own.
    RemoveStatusLeftovers(e.name, e.simulated);
    StatusRecord rec = FreshRecord(e.type, SERVICE_START_PENDING);
    rec.status.dwWaitHint = 2000;
    rec.pendingSinceMs = zuvo::kernel::MonotonicMs();
    if (e.simulated) {
        rec.readyAtMs = rec.pendingSinceMs + (e.startDelayMs ? zuvo::timescale::ToReal(e.startDelayMs) : 0);
        rec.status.dwWaitHint = e.startDelayMs;
        return WriteStatus(e.name, true, rec) ? TRUE : Fail(ERROR_WRITE_FAULT);
    }
    pid_t pid = -1;
    if (DWORD err = Spawn(e, argc, argv, pid)) {
        // The pending record was never written: the service still reads stopped.
        return Fail(err);
    }
    // The service's own first status (written under the same lock, after
    // ours) replaces this record; until then its pid tells whether it lives.
    rec.pid = static_cast<uint32_t>(pid);
    for (int i = 0; i < 50 && !(rec.pidStartTicks = ProcessStartTicks(rec.pid)); ++i) usleep(1000);
    if (!rec.pidStartTicks) rec.pid = 0;  // already gone: the orphan rule below ends the start
    if (!rec.pid) rec.status.dwCurrentState = SERVICE_STOPPED, rec.status.dwWin32ExitCode = ERROR_PROCESS_ABORTED;
    if (!WriteStatus(e.name, false, rec)) return Fail(ERROR_WRITE_FAULT);
    return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
    if (DWORD err = Injected("ControlService")) return Fail(err);
    DWORD rights = 0;
    switch (control) {
    case SERVICE_CONTROL_STOP: rights = SERVICE_STOP; break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: rights = SERVICE_PAUSE_CONTINUE; break;
    case SERVICE_CONTROL_INTERROGATE: rights = SERVICE_INTERROGATE; break;
    // There is no system shutdown here to send it; the machine's tools send
    // it as the system would.
    case SERVICE_CONTROL_SHUTDOWN: rights = SERVICE_STOP; break;
    default:
        // The parameter and binding changes, and the codes of the service's
        // own (128-255), reach its handler, which answers for them: this
        // layer keeps no accept flags for them. Power events come from the
        // system only (SendPowerEvent).
        if (control >= SERVICE_CONTROL_PARAMCHANGE && control <= SERVICE_CONTROL_NETBINDDISABLE)
            rights = SERVICE_PAUSE_CONTINUE;
        else if (control >= 128 && control <= 255) rights = SERVICE_USER_DEFINED_CONTROL;
        else return Fail(ERROR_INVALID_PARAMETER);
    }
    ZuvoScHandle* s = CheckService(service, rights);
    if (!s || !status) return s ? Fail(ERROR_INVALID_PARAMETER) : FALSE;
    ServiceEntry e;
    if (DWORD err = LoadEntry(s->name, e)) return Fail(err);
    // Members of the product's group may ask a program's service how it is;
    // stopping it and its power controls are for root and its own user.
    if (!e.simulated && control != SERVICE_CONTROL_INTERROGATE && !MayManagePrograms())
        return Fail(ERROR_ACCESS_DENIED);
    uint32_t pid = 0;
    SERVICE_STATUS now = EffectiveStatus(e.name, e.type, e.simulated, &pid);
    *status = now;
    if (now.dwCurrentState == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
    if (now.dwCurrentState == SERVICE_START_PENDING || now.dwCurrentState == SERVICE_STOP_PENDING)
        return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    DWORD needed = control == SERVICE_CONTROL_STOP       ? SERVICE_ACCEPT_STOP
                   : control == SERVICE_CONTROL_SHUTDOWN ? SERVICE_ACCEPT_SHUTDOWN
                   : control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE
                       ? SERVICE_ACCEPT_PAUSE_CONTINUE
                       : 0;
    if (needed && !(now.dwControlsAccepted & needed)) return Fail(ERROR_INVALID_SERVICE_CONTROL);
    if (e.simulated) {
        DWORD next = control == SERVICE_CONTROL_PAUSE                                         ? SERVICE_PAUSED
                     : control == SERVICE_CONTROL_CONTINUE                                    ? SERVICE_RUNNING
                     : control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN ? SERVICE_STOPPED
                                                                                              : now.dwCurrentState;
        if (!SetSimulatedServiceState(e.name.c_str(), next)) return FALSE;
    } else if (DWORD err = SendControl(e.name, control, 0, pid)) {
        return Fail(err);
    }
    *status = EffectiveStatus(e.name, e.type, e.simulated);
    return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
    if (DWORD err = Injected("QueryServiceStatus")) return Fail(err);
    ZuvoScHandle* s = CheckService(service, SERVICE_QUERY_STATUS);
    if (!s) return FALSE;
    if (!status) return Fail(ERROR_INVALID_PARAMETER);
    ServiceEntry e;
    if (DWORD err = LoadEntry(s->name, e)) return Fail(err);
    *status = EffectiveStatus(e.name, e.type, e.simulated);
    return TRUE;
}

BOOL QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW config, DWORD bufSize, LPDWORD bytesNeeded) {
    if (DWORD err = Injected("QueryServiceConfigW")) return Fail(err);
    ZuvoScHandle* s = CheckService(service, SERVICE_QUERY_CONFIG);
    if (!s) return FALSE;
    if (!bytesNeeded) return Fail(ERROR_INVALID_PARAMETER);
    ServiceEntry e;
    if (DWORD err = LoadEntry(s->name, e)) return Fail(err);
    std::u16string deps;
    for (auto& d : e.dependencies) {
        deps += d;
        deps.push_back(u'\0');
    }
    deps.push_back(u'\0');
    const std::u16string* texts[] = {&e.imagePath, &e.loadOrderGroup, &deps, &e.startName, &e.displayName};
    size_t need = sizeof(QUERY_SERVICE_CONFIGW);
    for (size_t i = 0; i < 5; ++i) need += (texts[i]->size() + (i == 2 ? 0 : 1)) * sizeof(WCHAR);
    *bytesNeeded = static_cast<DWORD>(need);
    if (!config || bufSize < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memset(config, 0, need);
    WCHAR* p = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(config) + sizeof(QUERY_SERVICE_CONFIGW));
    LPWSTR* slots[] = {&config->lpBinaryPathName, &config->lpLoadOrderGroup, &config->lpDependencies,
                       &config->lpServiceStartName, &config->lpDisplayName};
    for (size_t i = 0; i < 5; ++i) {
        *slots[i] = p;
        std::memcpy(p, texts[i]->data(), texts[i]->size() * sizeof(WCHAR));
        p += texts[i]->size() + (i == 2 ? 0 : 1);
    }
    config->dwServiceType = e.type;
    config->dwStartType = e.start;
    config->dwErrorControl = e.errorControl;
    return TRUE;
}

BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPath,
                          LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies, LPCWSTR startName,
                          LPCWSTR /*password*/, LPCWSTR displayName) {
    if (DWORD err = Injected("ChangeServiceConfigW")) return Fail(err);
    ZuvoScHandle* s = CheckService(service, SERVICE_CHANGE_CONFIG);
    if (!s) return FALSE;
    if (tagId || (startType != SERVICE_NO_CHANGE && startType > SERVICE_DISABLED) || (binaryPath && !*binaryPath))
        return Fail(ERROR_INVALID_PARAMETER);
    ServiceEntry e;
    if (DWORD err = LoadEntry(s->name, e)) return Fail(err);
    if (serviceType != SERVICE_NO_CHANGE) e.type = serviceType;
    if (startType != SERVICE_NO_CHANGE) e.start = startType;
    if (errorControl != SERVICE_NO_CHANGE) e.errorControl = errorControl;
    if (binaryPath) e.imagePath = binaryPath;
    if (loadOrderGroup) e.loadOrderGroup = loadOrderGroup;
    if (dependencies) FromMulti(dependencies, e.dependencies);
    if (startName) e.startName = startName;
    if (displayName) e.displayName = displayName;
    if (DWORD err = SaveEntry(e, false)) return Fail(err);
    return TRUE;
}

BOOL QueryServiceStatusEx(SC_HANDLE service, int infoLevel, LPBYTE buffer, DWORD bufSize, LPDWORD bytesNeeded) {
    if (DWORD err = Injected("QueryServiceStatusEx")) return Fail(err);
    ZuvoScHandle* s = CheckService(service, SERVICE_QUERY_STATUS);
    if (!s) return FALSE;
    if (infoLevel != SC_STATUS_PROCESS_INFO) return Fail(ERROR_INVALID_LEVEL);
    if (!bytesNeeded) return Fail(ERROR_INVALID_PARAMETER);
    *bytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
    if (!buffer || bufSize < sizeof(SERVICE_STATUS_PROCESS)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    ServiceEntry e;
    if (DWORD err = LoadEntry(s->name, e)) return Fail(err);
    uint32_t pid = 0;
    SERVICE_STATUS now = EffectiveStatus(e.name, e.type, e.simulated, &pid);
    SERVICE_STATUS_PROCESS out{};
    std::memcpy(&out, &now, sizeof now);
    // A stopped service has no process, even while its old one ends.
    out.dwProcessId = now.dwCurrentState == SERVICE_STOPPED ? 0 : pid;
    std::memcpy(buffer, &out, sizeof out);
    return TRUE;
}

BOOL ChangeServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPVOID info) {
    if (DWORD err = Injected("ChangeServiceConfig2W")) return Fail(err);
    ZuvoScHandle* s = CheckService(service, SERVICE_CHANGE_CONFIG);
    if (!s) return FALSE;
    if (infoLevel != SERVICE_CONFIG_DESCRIPTION) return Fail(ERROR_INVALID_LEVEL);
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    ServiceEntry e;
    if (DWORD err = LoadEntry(s->name, e)) return Fail(err);
    const WCHAR* text = static_cast<SERVICE_DESCRIPTIONW*>(info)->lpDescription;
    e.description = text ? text : u"";
    if (DWORD err = SaveEntry(e, false)) return Fail(err);
    return TRUE;
}

BOOL QueryServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPBYTE buffer, DWORD bufSize, LPDWORD bytesNeeded) {
    if (DWORD err = Injected("QueryServiceConfig2W")) return Fail(err);
    ZuvoScHandle* s = CheckService(service, SERVICE_QUERY_CONFIG);
    if (!s) return FALSE;
    if (infoLevel != SERVICE_CONFIG_DESCRIPTION) return Fail(ERROR_INVALID_LEVEL);
    if (!bytesNeeded) return Fail(ERROR_INVALID_PARAMETER);
    ServiceEntry e;
    if (DWORD err = LoadEntry(s->name, e)) return Fail(err);
    const size_t need = sizeof(SERVICE_DESCRIPTIONW) + (e.description.size() + 1) * sizeof(WCHAR);
    *bytesNeeded = static_cast<DWORD>(need);
    if (!buffer || bufSize < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
    auto* out = reinterpret_cast<SERVICE_DESCRIPTIONW*>(buffer);
    WCHAR* text = reinterpret_cast<WCHAR*>(buffer + sizeof(SERVICE_DESCRIPTIONW));
    std::memcpy(text, e.description.c_str(), (e.description.size() + 1) * sizeof(WCHAR));
    out->lpDescription = text;
    return TRUE;
}

BOOL zuvo::services::SendPowerEvent(SC_HANDLE service, DWORD eventType) {
    if (DWORD err = Injected("SendPowerEvent")) return Fail(err);
    ZuvoScHandle* s = CheckService(service, SERVICE_STOP);
    if (!s) return FALSE;
    ServiceEntry e;
    if (DWORD err = LoadEntry(s->name, e)) return Fail(err);
    // The rights of a stop: root and the machine root's owner.
    if (!MayManagePrograms()) return Fail(ERROR_ACCESS_DENIED);
    // A simulated service has no handler to hear it.
    if (e.simulated) return Fail(ERROR_INVALID_SERVICE_CONTROL);
    uint32_t pid = 0;
    SERVICE_STATUS now = EffectiveStatus(e.name, e.type, e.simulated, &pid);
    if (now.dwCurrentState == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
    if (now.dwCurrentState == SERVICE_START_PENDING || now.dwCurrentState == SERVICE_STOP_PENDING)
        return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    if (!(now.dwControlsAccepted & SERVICE_ACCEPT_POWEREVENT)) return Fail(ERROR_INVALID_SERVICE_CONTROL);
    if (DWORD err = SendControl(e.name, SERVICE_CONTROL_POWEREVENT, eventType, pid)) return Fail(err);
    return TRUE;
}
