// The service's side: the dispatcher on the main thread, which serves the
// control socket and calls the control handler, and SetServiceStatus.
#include <poll.h>
#include <sys/eventfd.h>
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
#include "ServiceStatusFile.h"
#include "ServiceTable.h"
#include "platform/KernelObject.h"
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
    int stopFd = -1;  // set when the service reports stopped
};

Dispatcher g_dispatcher;
ZuvoServiceStatusHandle g_statusHandle{0};

DWORD CallHandler(DWORD control) {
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
    DWORD needed = control == SERVICE_CONTROL_STOP       ? SERVICE_ACCEPT_STOP
                   : control == SERVICE_CONTROL_SHUTDOWN ? SERVICE_ACCEPT_SHUTDOWN
                   : control == SERVICE_CONTROL_PAUSE || control == SERVICE_CONTROL_CONTINUE
                       ? SERVICE_ACCEPT_PAUSE_CONTINUE
                       : 0;
    if (needed && !(accepted & needed)) return ERROR_INVALID_SERVICE_CONTROL;
    if (ex) return ex(control, 0, nullptr, ctx);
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
    pollfd p{fd, POLLIN, 0};
    uint32_t control = 0;
    bool asked = poll(&p, 1, 2000) == 1 && recv(fd, &control, sizeof control, 0) == sizeof control;
    uint32_t answer = ERROR_INVALID_PARAMETER;
    if (asked) {
        // Members of the product's group may ask how the service is; only
        // root and the service's user may change it.
        PeerRights rights = RightsOfPeer(fd);
        bool allowed = rights == PeerRights::Manage ||
                       (rights == PeerRights::Query && control == SERVICE_CONTROL_INTERROGATE);
        answer = allowed ? CallHandler(control) : ERROR_ACCESS_DENIED;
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
    int listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    // In the services folder, where only the service's user and root make
    // names: a member running the program by hand cannot serve it.
    std::string path = SocketPath(name, true);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    bool ok = stopFd >= 0 && listenFd >= 0 && !path.empty() && path.size() < sizeof addr.sun_path;
    if (ok) {
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        unlink(path.c_str());
        // Members connect to query the service.
        ok = bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             chmod(path.c_str(), kSocketMode) == 0 && listen(listenFd, 8) == 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        if (g_dispatcher.running) ok = false;
        if (ok) {
            g_dispatcher.running = true;
            g_dispatcher.name = name;
            g_dispatcher.stopFd = stopFd;
            g_dispatcher.status = {};
        }
    }
    if (!ok) {
        if (stopFd >= 0) close(stopFd);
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
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        int r = poll(fds, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (fds[1].revents) break;
        if (fds[0].revents) ServeOne(listenFd);
    }
    unlink(path.c_str());
    close(listenFd);
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        g_dispatcher.running = false;
        g_dispatcher.stopFd = -1;
    }
    close(stopFd);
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
    std::u16string name;
    int stopFd;
    {
        std::lock_guard<std::mutex> lock(g_dispatcher.lock);
        if (!g_dispatcher.running) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        g_dispatcher.status = *status;
        name = g_dispatcher.name;
        stopFd = g_dispatcher.stopFd;
    }
    StatusRecord rec{};
    rec.magic = kStatusMagic;
    rec.version = kStatusVersion;
    rec.status = *status;
    rec.pid = static_cast<uint32_t>(getpid());
    rec.pidStartTicks = ProcessStartTicks(rec.pid);
    rec.pendingSinceMs = zuvo::kernel::MonotonicMs();
    DWORD failure = ERROR_SUCCESS;
    {
        StatusLock lock(name, false);
        if (!lock.Held()) failure = lock.Error();
        else if (!WriteStatus(name, false, rec)) failure = ERROR_WRITE_FAULT;
    }
    if (status->dwCurrentState == SERVICE_STOPPED && stopFd >= 0) {
        uint64_t one = 1;
        if (write(stopFd, &one, sizeof one) < 0) {
            // The counter cannot overflow from one write; nothing to do.
        }
    }
    if (failure != ERROR_SUCCESS) {
        SetLastError(failure);
        return FALSE;
    }
    return TRUE;
}
