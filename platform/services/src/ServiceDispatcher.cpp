// The service's side: the dispatcher on the main thread, which serves the
// control socket and calls the control handler, and SetServiceStatus.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ControlPeer.h"
#include "platform/SocketName.h"
#include "ServiceStatusFile.h"
#include "ServiceTable.h"
#include "platform/KernelObject.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#define ERROR_SERVICE_NOT_IN_EXE 1083u

namespace {
constexpr mode_t kSocketMode = 0660;  // members connect to query; the folder admits no one else
}

struct ZuvoServiceStatusHandle {
    int unused;
};

namespace zuvo::services {

using namespace detail;

namespace {

// The one service this process runs (own-process services only).
struct Dispatcher {
    std::mutex lock;
    bool running = false;
    std::u16string name;
    LPHANDLER_FUNCTION_EX handlerEx = nullptr;
    LPHANDLER_FUNCTION handler = nullptr;
    LPVOID context = nullptr;
    SERVICE_STATUS status{};
    // Reports made and the last of them in the record: a report that could
    // not be written at once is owed, and the dispatcher writes it later.
    uint64_t reported = 0;
    uint64_t written = 0;
    int stopFd = -1;  // set when the service reports stopped
    int owedFd = -1;  // set when a report could not take the status lock
    // The services folder the socket was made in: once it is gone (the
    // machine root removed), the status is written nowhere, since writing it
    // would make the root and its folders again.
    std::string folder;
};

Dispatcher g_dispatcher;
ZuvoServiceStatusHandle g_statusHandle{0};

// Writes the status the service reported last, unless it is in the record
// already. The writer holding the status lock writes the newest report, so
// reports made at once never leave an older one in the record. Without
// `wait`, a lock held by another writer is not waited for.
DWORD WriteReportedStatus(bool wait) {
    std::u16string name;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        if (g_dispatcher.written == g_dispatcher.reported) return ERROR_SUCCESS;
        name = g_dispatcher.name;
        folder = g_dispatcher.folder;
    }
    if (struct stat st{}; lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    StatusLock statusLock(name, false, wait);
    if (!statusLock.Held()) return statusLock.Error();
    StatusRecord rec{};
    uint64_t report;
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        if (g_dispatcher.written == g_dispatcher.reported) return ERROR_SUCCESS;
        rec.status = g_dispatcher.status;
        report = g_dispatcher.reported;
    }
    rec.magic = kStatusMagic;
    rec.version = kStatusVersion;
    rec.pid = static_cast<uint32_t>(getpid());
    rec.pidStartTicks = ProcessStartTicks(rec.pid);
    rec.pendingSinceMs = zuvo::kernel::MonotonicMs();
    if (!WriteStatus(name, false, rec)) return ERROR_WRITE_FAULT;
    std::lock_guard<std::mutex> lock(g_dispatcher.lock);
    if (g_dispatcher.written < report) g_dispatcher.written = report;
    return ERROR_SUCCESS;
}

void Signal(int fd) {
    uint64_t one = 1;
    if (fd >= 0 && write(fd, &one, sizeof one) < 0) {
        // The counter cannot overflow from one write; nothing to do.
    }
}

DWORD CallHandler(DWORD control, DWORD eventType) {
    LPHANDLER_FUNCTION_EX ex;
    LPHANDLER_FUNCTION plain;
    LPVOID ctx;
    DWORD accepted;
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        ex = g_dispatcher.handlerEx;
        plain = g_dispatcher.handler;
        ctx = g_dispatcher.context;
        accepted = g_dispatcher.status.dwControlsAccepted;
    }
    if (!ex && !plain) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    DWORD needed = control == SERVICE_CONTROL_STOP         ? SERVICE_ACCEPT_STOP
                   : control == SERVICE_CONTROL_SHUTDOWN   ? SERVICE_ACCEPT_SHUTDOWN
                   : control == SERVICE_CONTROL_POWEREVENT ? SERVICE_ACCEPT_POWEREVENT
                   : control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE
                       ? SERVICE_ACCEPT_PAUSE_CONTINUE
                       : 0;
    if (needed && !(accepted & needed)) return ERROR_INVALID_SERVICE_CONTROL;
    // A power event carries its type, which only the extended handler hears.
    if (control == SERVICE_CONTROL_POWEREVENT && !ex) return ERROR_INVALID_SERVICE_CONTROL;
    if (ex) return ex(control, control == SERVICE_CONTROL_POWEREVENT ? eventType : 0, nullptr, ctx);
    plain(control);
    return ERROR_SUCCESS;
}

void ServeOne(int listenFd) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // The request is read before any answer, a refusal included: a socket
    // closed with its request unread would reach the caller as a reset
    // instead of the refusal. A sender that connects and says nothing must
    // not stall the dispatcher: its request has a short deadline.
    // The request: the control, then its event type (a power event's PBT_
    // code); a request of the control alone has event type 0.
    pollfd p{fd, POLLIN, 0};
    uint32_t request[2] = {0, 0};
    ssize_t got = poll(&p, 1, 2000) == 1 ? recv(fd, request, sizeof request, 0) : -1;
    bool asked = got == sizeof request || got == sizeof request[0];
    uint32_t answer = ERROR_INVALID_PARAMETER;
    if (asked) {
        // Members of the product's group may ask how the service is; only
        // root and the service's user may change it or send power events.
        PeerRights rights = RightsOfPeer(fd);
        bool allowed = rights == PeerRights::Manage ||
                       (rights == PeerRights::Query && request[0] == SERVICE_CONTROL_INTERROGATE);
        answer = allowed ? CallHandler(request[0], request[1]) : ERROR_ACCESS_DENIED;
    }
    send(fd, &answer, sizeof answer, MSG_NOSIGNAL);
    close(fd);
}

std::vector<std::u16string> StartArguments(const std::u16string& name) {
    std::vector<std::u16string> args{name};
    const char* countText = std::getenv("ZUVO_SERVICE_ARGC");
    long count = countText ? std::strtol(countText, nullptr, 10) : 0;
    for (long i = 1; i <= count && i < 256; ++i) {
        const char* a = std::getenv(("ZUVO_SERVICE_ARG" + std::to_string(i)).c_str());
        args.push_back(text::FromUtf8(a ? a : ""));
    }
    return args;
}

// The machine's power events: the file "power" of the machine's folder,
// replaced whole by its control tool, holds a growing number and the
// events' codes in order. A service hears them as the system sends them to
// services, as windowed programs hear them by the same file.
struct PowerWatch {
    int notify = -1;
    std::string file;
    uint64_t seen = 0;
};

// The file's number, and its events when `events` is given; 0 when there is
// no file this process may trust.
uint64_t ReadMachinePower(const std::string& path, std::vector<DWORD>* events) {
    int fd = safeopen::OpenExisting(path, O_RDONLY, {safeopen::Kind::File, safeopen::Owner::Trusted});
    if (fd < 0) return 0;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = 0;
    char* p = buf;
    uint64_t seq = std::strtoull(p, &p, 10);
    while (events && *p) {
        while (*p == ' ' || *p == ',') ++p;
        if (*p < '0' || *p > '9') break;
        events->push_back(static_cast<DWORD>(std::strtoul(p, &p, 10)));
    }
    return seq;
}

void OpenPowerWatch(PowerWatch& w) {
    std::string folder = machine::RootPath() + "/machine";
    w.file = folder + "/power";
    w.notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.notify >= 0 && inotify_add_watch(w.notify, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        // No machine folder: no power events to hear.
        close(w.notify);
        w.notify = -1;
    }
    w.seen = ReadMachinePower(w.file, nullptr);
}

// Hands a new power event of the machine to the handler while the service
// runs and accepts them.
void PowerNotice(PowerWatch& w) {
    alignas(inotify_event) char buf[4096];
    bool power = false;
    for (;;) {
        ssize_t n = read(w.notify, buf, sizeof buf);
        if (n <= 0) break;
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->len && std::strcmp(ev->name, "power") == 0) power = true;
            p += sizeof(inotify_event) + ev->len;
        }
    }
    if (!power) return;
    std::vector<DWORD> events;
    uint64_t seq = ReadMachinePower(w.file, &events);
    if (seq <= w.seen) return;
    w.seen = seq;
    DWORD state;
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        state = g_dispatcher.status.dwCurrentState;
    }
    if (state != SERVICE_RUNNING && state != SERVICE_PAUSED) return;
    for (DWORD e : events) CallHandler(SERVICE_CONTROL_POWEREVENT, e);
}

}  // namespace

}  // namespace zuvo::services

using namespace zuvo::services;
using namespace zuvo::services::detail;

BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* table) {
    const char* marker = std::getenv(kServiceMarker);
    if (!marker || !*marker) {
        // Started by hand, not by the manager.
        SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return FALSE;
    }
    if (!table || !table[0].lpServiceProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = zuvo::text::FromUtf8(marker);
    int stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int owedFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // In the services folder, where only the service's user and root make
    // names: a member running the program by hand cannot serve it.
    std::string path = SocketPath(name, true);
    zuvo::net::SocketName address(path);
    bool ok = stopFd >= 0 && owedFd >= 0 && listenFd >= 0 && !path.empty() && address.Ok();
    if (ok) {
        unlink(path.c_str());
        // Members connect to query the service.
        ok = bind(listenFd, address.Address(), address.Size()) == 0 && chmod(path.c_str(), kSocketMode) == 0 &&
             listen(listenFd, 8) == 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        if (g_dispatcher.running) ok = false;
        if (ok) {
            g_dispatcher.running = true;
            g_dispatcher.name = name;
            g_dispatcher.stopFd = stopFd;
            g_dispatcher.owedFd = owedFd;
            g_dispatcher.status = {};
            g_dispatcher.reported = g_dispatcher.written = 0;
            g_dispatcher.folder = path.substr(0, path.rfind('/'));
        }
    }
    if (!ok) {
        if (stopFd >= 0) close(stopFd);
        if (owedFd >= 0) close(owedFd);
        if (listenFd >= 0) close(listenFd);
        SetLastError(ERROR_SERVICE_NO_THREAD);
        return FALSE;
    }
    // The service's main function runs on a thread of its own, as on
    // Windows; it may return while the service goes on running.
    auto args = std::make_shared<std::vector<std::u16string>>(StartArguments(name));
    LPSERVICE_MAIN_FUNCTIONW main = table[0].lpServiceProc;
    std::thread([main, args] {
        std::vector<WCHAR*> argv;
        for (auto& a : *args) argv.push_back(a.data());
        main(static_cast<DWORD>(argv.size()), argv.data());
    }).detach();
    PowerWatch power;
    OpenPowerWatch(power);
    // A report owed (another writer kept the status lock past the report's
    // wait) is tried again every little while, without waiting for the
    // lock, until it or a newer one is in the record.
    constexpr int kOwedRetryMs = 50;
    bool owed = false;
    for (;;) {
        pollfd fds[4] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}, {power.notify, POLLIN, 0}, {owedFd, POLLIN, 0}};
        int r = poll(fds, 4, owed ? kOwedRetryMs : -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (fds[1].revents) break;
        if (fds[0].revents) ServeOne(listenFd);
        if (fds[2].revents & POLLIN) PowerNotice(power);
        if (fds[3].revents & POLLIN) {
            uint64_t count = 0;
            owed = read(owedFd, &count, sizeof count) == sizeof count || owed;
        }
        if (owed) owed = WriteReportedStatus(false) == ERROR_SERVICE_DATABASE_LOCKED;
    }
    if (power.notify >= 0) close(power.notify);
    unlink(path.c_str());
    close(listenFd);
    // The last report (stopped) may still be owed: one more wait for the lock.
    WriteReportedStatus(true);
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        g_dispatcher.running = false;
        g_dispatcher.stopFd = -1;
        g_dispatcher.owedFd = -1;
    }
    close(stopFd);
    close(owedFd);
    return TRUE;
}

namespace {
// Either form of handler: the service named must be the one this process
// runs, and the new handler replaces the other form.
SERVICE_STATUS_HANDLE RegisterHandler(LPCWSTR name, LPHANDLER_FUNCTION_EX handlerEx, LPHANDLER_FUNCTION handler,
                                      LPVOID context) {
    std::lock_guard<std::mutex> lock(g_dispatcher.lock);
    if (!g_dispatcher.running || !name || !zuvo::text::EqualsNoCase(name, g_dispatcher.name)) {
        SetLastError(ERROR_SERVICE_NOT_IN_EXE);
        return nullptr;
    }
    if (!handlerEx && !handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    g_dispatcher.handlerEx = handlerEx;
    g_dispatcher.handler = handler;
    g_dispatcher.context = context;
    return &g_statusHandle;
}
}  // namespace

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR name, LPHANDLER_FUNCTION_EX handler, LPVOID context) {
    return RegisterHandler(name, handler, nullptr, context);
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR name, LPHANDLER_FUNCTION handler) {
    return RegisterHandler(name, nullptr, handler, nullptr);
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status) {
    if (handle != &g_statusHandle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!status || status->dwCurrentState < SERVICE_STOPPED || status->dwCurrentState > SERVICE_PAUSED) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    int stopFd, owedFd;
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        if (!g_dispatcher.running) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        g_dispatcher.status = *status;
        ++g_dispatcher.reported;
        stopFd = g_dispatcher.stopFd;
        owedFd = g_dispatcher.owedFd;
    }
    DWORD failure = WriteReportedStatus(true);
    if (failure == ERROR_SERVICE_DATABASE_LOCKED) {
        // Another writer keeps the lock past the wait (a starter whose own
        // write stalls on a busy disk): the report is not lost, the
        // dispatcher writes it, or a newer one, once the lock is free.
        Signal(owedFd);
        failure = ERROR_SUCCESS;
    }
    if (status->dwCurrentState == SERVICE_STOPPED) Signal(stopFd);
    if (failure != ERROR_SUCCESS) {
        SetLastError(failure);
        return FALSE;
    }
    return TRUE;
}
