#include "platform/Winsock.h"

// The host's calls of the same names are reached here with int descriptors
// and void pointers, which never match the SOCKET overloads of this layer.

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#include "OutsideRoutes.h"
#include "platform/Uplink.h"
#include "platform/NetWaits.h"

namespace {

std::atomic<int> g_startups{0};

// Host errno values and the WSA codes Winsock reports for the same failure.
struct ErrnoToWsa {
    int err;
    int wsa;
};
constexpr ErrnoToWsa kErrnoToWsa[] = {
    {0, 0},
    {EINTR, WSAEINTR},
    // Winsock reports a handle that is no socket (closed or never opened) as
    // "not a socket"; the host says "bad descriptor".
    {EBADF, WSAENOTSOCK},
    {ENOTSOCK, WSAENOTSOCK},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    // Sending to a peer that has gone: Winsock reports the reset connection.
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

// The host descriptor of a SOCKET, or -1 when the value cannot be one.
int Fd(SOCKET s) { return s <= static_cast<SOCKET>(INT_MAX) ? static_cast<int>(s) : -1; }

bool IsNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

// Records the failure of a host call on fd and returns SOCKET_ERROR.
int Fail(int fd, int err) {
    int wsa = ZuvoWsaErrorFromErrno(err);
    // A blocking call that ran out of its receive or send time-out reports a
    // time-out on Windows; only a non-blocking socket reports "would block".
    if (err == EAGAIN || err == EWOULDBLOCK) wsa = (fd >= 0 && IsNonBlocking(fd)) ? WSAEWOULDBLOCK : WSAETIMEDOUT;
    WSASetLastError(wsa);
    return SOCKET_ERROR;
}

int NotASocket() {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
}

// The host ends a blocking connect on a signal while the connection goes on;
// Winsock has no signals, so wait for its outcome here.
int FinishInterruptedConnect(int fd) {
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Fail(fd, errno);
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) return Fail(fd, errno);
        if (soError != 0) return Fail(fd, soError);
        WSASetLastError(0);
        return 0;
    }
}

// A copy of an IPv4 destination with the outside-hosts table's port
// applied; false (nothing copied) when the destination is not IPv4 or the
// table leaves it alone.
bool RoutedCopy(const sockaddr* destination, int length, sockaddr_in& routed) {
    if (!destination || length < static_cast<int>(sizeof(sockaddr_in)) || destination->sa_family != AF_INET)
        return false;
    std::memcpy(&routed, destination, sizeof routed);
    uint16_t before = routed.sin_port;
    zuvo::net::RouteOutsideAddress(routed);
    return routed.sin_port != before;
}

// The port of https, the one scheme whose connections a world may give a
// server of their own.
constexpr uint16_t kHttpsPort = 443;

// On a simulated machine a TCP/IPv4 connection to the outside goes through
// its adapters: 0 with `world` set to the loopback server that plays what
// lies behind them (family AF_UNSPEC when the destination stays as it is),
// or the error a connection gets with no network or no uplink.
int ThroughUplink(const sockaddr* destination, int length, sockaddr_in& world) {
    world = sockaddr_in{};
    world.sin_family = AF_UNSPEC;
    if (!destination || length < static_cast<int>(sizeof(sockaddr_in)) || destination->sa_family != AF_INET) return 0;
    in_addr address = reinterpret_cast<const sockaddr_in*>(destination)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) return 0;
    zuvo::sim::Uplink up = zuvo::sim::CurrentUplink();
    switch (up.kind) {
    case zuvo::sim::UplinkKind::NoMachine: return 0;
    case zuvo::sim::UplinkKind::NoNetwork: return WSAENETUNREACH;
    case zuvo::sim::UplinkKind::NoUplink: return WSAEHOSTUNREACH;  // the gateway has no way on
    case zuvo::sim::UplinkKind::World: break;
    }
    // A connection to the https port is taken for https: the world's https
    // server takes it when the world has one.
    bool https = ntohs(reinterpret_cast<const sockaddr_in*>(destination)->sin_port) == kHttpsPort;
    const std::string& host = https ? up.httpsHost : up.host;
    // Worlds are played by IPv4 loopback servers for raw connections.
    if (inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &world.sin_addr) != 1)
        return WSAEHOSTUNREACH;
    world.sin_family = AF_INET;
    world.sin_port = htons(https ? up.httpsPort : up.port);
    return 0;
}

// The outcome of waiting on a socket under the thread's wait limits.
enum class Wait { Ready, TimedOut, Cancelled, Failed };

// Waits until fd shows one of events, the deadline (monotonic ms, 0: none)
// passes or the thread's cancel event is set. errno is kept on Failed.
Wait WaitSocket(int fd, short events, uint64_t deadline, int cancelFd) {
    for (;;) {
        int timeout = -1;
        if (deadline) {
            uint64_t now = zuvo::net::NetNowMs();
            if (now >= deadline) return Wait::TimedOut;
            uint64_t left = deadline - now;
            timeout = left > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
        }
        pollfd p[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
        int r = ::poll(p, cancelFd >= 0 ? 2 : 1, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            return Wait::Failed;
        }
        if (cancelFd >= 0 && (p[1].revents & POLLIN)) return Wait::Cancelled;
        if (r > 0 && p[0].revents) return Wait::Ready;
    }
}

uint64_t DeadlineAfter(DWORD ms) { return ms ? zuvo::net::NetNowMs() + ms : 0; }

int Cancelled() {
    WSASetLastError(WSAEINTR);
    return SOCKET_ERROR;
}

int TimedOut() {
    WSASetLastError(WSAETIMEDOUT);
    return SOCKET_ERROR;
}

// Whether a blocking call on fd must go through the thread's limits: a
// scope is open and the socket is a blocking one (a non-blocking socket
// never waits).
bool Limited(int fd) { return zuvo::net::CurrentWaitLimits() && !IsNonBlocking(fd); }

// connect under the thread's limits: started without blocking, then waited
// for up to the connect limit.
int LimitedConnect(int fd, const sockaddr* name, socklen_t length) {
    const zuvo::net::WaitLimits& limits = *zuvo::net::CurrentWaitLimits();
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return Fail(fd, errno);
    int rc = ::connect(fd, name, length);
    int err = rc == 0 ? 0 : errno;
    if (rc != 0 && (err == EINPROGRESS || err == EINTR)) {
        switch (WaitSocket(fd, POLLOUT, DeadlineAfter(limits.connectMs), zuvo::net::CurrentCancelFd())) {
        case Wait::Ready: {
            int soError = 0;
            socklen_t len = sizeof soError;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
            // A socket shut down by another thread meanwhile shows no error
            // but is not connected.
            sockaddr_storage peer;
            socklen_t peerLength = sizeof peer;
            if (soError == 0 && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
                soError = ENOTCONN;
            err = soError;
            break;
        }
        case Wait::TimedOut: fcntl(fd, F_SETFL, flags); return TimedOut();
        case Wait::Cancelled: fcntl(fd, F_SETFL, flags); return Cancelled();
        case Wait::Failed: err = errno; break;
        }
    }
    fcntl(fd, F_SETFL, flags);
    if (err != 0) return Fail(-1, err);
    WSASetLastError(0);
    return 0;
}

// send under the thread's limits: the whole buffer, as a blocking send
// takes it, within the send limit.
int LimitedSend(int fd, const char* buffer, int length, int flags) {
    const zuvo::net::WaitLimits& limits = *zuvo::net::CurrentWaitLimits();
    const uint64_t deadline = DeadlineAfter(limits.sendMs);
    const int cancelFd = zuvo::net::CurrentCancelFd();
    int done = 0;
    for (;;) {
        ssize_t r = ::send(fd, static_cast<const void*>(buffer + done), static_cast<size_t>(length - done),
                           flags | MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) done += static_cast<int>(r);
        if (done == length) break;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return Fail(-1, errno);
        switch (WaitSocket(fd, POLLOUT, deadline, cancelFd)) {
        case Wait::Ready: break;
        case Wait::TimedOut: return TimedOut();
        case Wait::Cancelled: return Cancelled();
        case Wait::Failed: return Fail(-1, errno);
        }
    }
    WSASetLastError(0);
    return done;
}

// Waits for readability before a blocking receive or accept, so that the
// thread's cancel event ends it; false (with the error set) when it did.
bool WaitReadable(int fd) {
    int cancelFd = zuvo::net::CurrentCancelFd();
    if (cancelFd < 0) return true;
    switch (WaitSocket(fd, POLLIN, 0, cancelFd)) {
    case Wait::Ready: return true;
    case Wait::Cancelled: Cancelled(); return false;
    default: Fail(-1, errno); return false;
    }
}

}  // namespace

int ZuvoWsaErrorFromErrno(int err) {
    for (const auto& e : kErrnoToWsa)
        if (e.err == err) return e.wsa;
    if (err == EWOULDBLOCK) return WSAEWOULDBLOCK;
    return WSASYSCALLFAILURE;
}

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (!data) return WSAEFAULT;
    const WORD highest = MAKEWORD(2, 2);
    if (LOBYTE(versionRequested) < 1) {
        data->wVersion = highest;
        data->wHighVersion = highest;
        return WSAVERNOTSUPPORTED;
    }
    std::memset(data, 0, sizeof *data);
    bool aboveHighest = LOBYTE(versionRequested) > 2 || (LOBYTE(versionRequested) == 2 && HIBYTE(versionRequested) > 2);
    data->wVersion = aboveHighest ? highest : versionRequested;
    data->wHighVersion = highest;
    std::strcpy(data->szDescription, "Zuvo sockets over the host's BSD sockets");
    std::strcpy(data->szSystemStatus, "Running");
    ++g_startups;
    return 0;
}

int WSACleanup() {
    int n = g_startups.load();
    while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
    }
    if (n <= 0) {
        WSASetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

SOCKET WSASocketW(int af, int type, int protocol, void* protocolInfo, unsigned, DWORD) {
    if (protocolInfo) {
        WSASetLastError(WSAEINVAL);
        return INVALID_SOCKET;
    }
    int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        Fail(-1, errno);
        return INVALID_SOCKET;
    }
    WSASetLastError(0);
    return static_cast<SOCKET>(fd);
}

int closesocket(SOCKET s) {
    int fd = Fd(s);
    if (fd < 0) return NotASocket();
    // Closing a descriptor does not wake a thread blocked on it on this host;
    // shutting the socket down first does, as closesocket does on Windows.
    ::shutdown(fd, SHUT_RDWR);
    if (::close(fd) != 0 && errno != EINTR) return Fail(-1, errno);
    WSASetLastError(0);
    return 0;
}

int shutdown(SOCKET s, int how) {
    int fd = Fd(s);
    if (fd < 0) return NotASocket();
    if (::shutdown(fd, how) != 0) return Fail(fd, errno);
    WSASetLastError(0);
    return 0;
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
    int fd = Fd(s);
    if (fd < 0) return NotASocket();
    if (!name || nameLength < 0) return Fail(fd, EFAULT);
    sockaddr_in routed;
    if (RoutedCopy(name, nameLength, routed)) name = reinterpret_cast<const sockaddr*>(&routed);
    sockaddr_in world;
    if (int refused = ThroughUplink(name, nameLength, world)) {
        WSASetLastError(refused);
        return SOCKET_ERROR;
    }
    if (world.sin_family == AF_INET) {
        name = reinterpret_cast<const sockaddr*>(&world);
        nameLength = sizeof world;
    }
    if (Limited(fd)) return LimitedConnect(fd, name, static_cast<socklen_t>(nameLength));
    if (::connect(fd, name, static_cast<socklen_t>(nameLength)) == 0) {
        WSASetLastError(0);
        return 0;
    }
    if (errno == EINTR && !IsNonBlocking(fd)) return FinishInterruptedConnect(fd);
    return Fail(fd, errno);
}

int bind(SOCKET s, const sockaddr* name, int nameLength) {
    int fd = Fd(s);
    if (fd < 0) return NotASocket();
    if (!name || nameLength < 0) return Fail(fd, EFAULT);
    // Windows lets a port be bound again while old connections on it wait
    // out their close; this host needs SO_REUSEADDR for that (it still
    // refuses a second listener on the port).
    int type = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM) {
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    if (::bind(fd, name, static_cast<socklen_t>(nameLength)) != 0) return Fail(fd, errno);
    WSASetLastError(0);
    return 0;
}

int listen(SOCKET s, int backlog) {
    int fd = Fd(s);
    if (fd < 0) return NotASocket();
    if (::listen(fd, backlog) != 0) return Fail(fd, errno);
    WSASetLastError(0);
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength) {
    int fd = Fd(s);
    if (fd < 0) {
        NotASocket();
        return INVALID_SOCKET;
    }
    socklen_t len = addressLength && *addressLength > 0 ? static_cast<socklen_t>(*addressLength) : 0;
    if (Limited(fd) && !WaitReadable(fd)) return INVALID_SOCKET;
    for (;;) {
        int r = ::accept4(fd, address, address ? &len : nullptr, SOCK_CLOEXEC);
        if (r >= 0) {
            if (address && addressLength) *addressLength = static_cast<int>(len);
            WSASetLastError(0);
            return static_cast<SOCKET>(r);
        }
        if (errno == EINTR) continue;
        Fail(fd, errno);
        return INVALID_SOCKET;
    }
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    int fd = Fd(s);
    if (fd < 0) return NotASocket();
    if (length < 0 || (!buffer && length > 0)) return Fail(fd, EFAULT);
    if (length > 0 && !(flags & MSG_DONTWAIT) && Limited(fd)) return LimitedSend(fd, buffer, length, flags);
    for (;;) {
        // No SIGPIPE: a gone peer is an error result, as on Windows.
        ssize_t r = ::send(fd, static_cast<const void*>(buffer), static_cast<size_t>(length), flags | MSG_NOSIGNAL);
        if (r >= 0) {
            WSASetLastError(0);
            return static_cast<int>(r);
        }
        if (errno != EINTR) return Fail(fd, errno);
    }
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
    int fd = Fd(s);
    if (fd < 0) return NotASocket();
    if (length < 0 || (!buffer && length > 0) || toLength < 0) return Fail(fd, EFAULT);
    sockaddr_in routed;
    if (RoutedCopy(to, toLength, routed)) to = reinterpret_cast<const sockaddr*>(&routed);
    for (;;) {
        ssize_t r = ::sendto(fd, static_cast<const void*>(buffer), static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                             to, static_cast<socklen_t>(toLength));
        if (r >= 0) {
            WSASetLastError(0);
            return static_cast<int>(r);
        }
        if (errno != EINTR) return Fail(fd, errno);
    }
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    int fd = Fd(s);
    if (fd < 0) return NotASocket();
    if (length < 0 || (!buffer && length > 0)) return Fail(fd, EFAULT);
    if (!(flags & MSG_DONTWAIT) && Limited(fd) && !WaitReadable(fd)) return SOCKET_ERROR;
    for (;;) {
        ssize_t r = ::recv(fd, static_cast<void*>(buffer), static_cast<size_t>(length), flags);
        if (r >= 0) {
            WSASetLastError(0);
            return static_cast<int>(r);
        }
        if (errno != EINTR) return Fail(fd, errno);
    }
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    int fd = Fd(s);
    if (fd < 0) return NotASocket();
    if (length < 0 || (!buffer && length > 0)) return Fail(fd, EFAULT);
    socklen_t len = fromLength && *fromLength > 0 ? static_cast<socklen_t>(*fromLength) : 0;
    for (;;) {
        ssize_t r = ::recvfrom(fd, static_cast<void*>(buffer), static_cast<size_t>(length), flags, from,
                               from ? &len : nullptr);
        if (r >= 0) {
            if (from && fromLength) *fromLength = static_cast<int>(len);
            WSASetLastError(0);
            return static_cast<int>(r);
        }
        if (errno != EINTR) return Fail(fd, errno);
    }
}

int WSAPoll(WSAPOLLFD* fds, ULONG count, INT timeout) {
    if (!fds || count == 0) {
        WSASetLastError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    // The thread's cancel event, when it has one, is watched beside the sockets.
    const int cancelFd = zuvo::net::CurrentCancelFd();
    std::vector<pollfd> host(count + (cancelFd >= 0 ? 1 : 0));
    for (ULONG i = 0; i < count; ++i) host[i] = pollfd{Fd(fds[i].fd), fds[i].events, 0};
    if (cancelFd >= 0) host[count] = pollfd{cancelFd, POLLIN, 0};
    // Network waits stay in real time, whatever the process's time scale.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
    int wait = timeout;
    for (;;) {
        int r = ::poll(host.data(), host.size(), wait);
        if (r > 0 && cancelFd >= 0 && (host[count].revents & POLLIN)) return Cancelled();
        if (r >= 0) {
            for (ULONG i = 0; i < count; ++i) fds[i].revents = host[i].fd < 0 ? POLLNVAL : host[i].revents;
            int invalid = 0;
            for (ULONG i = 0; i < count; ++i) invalid += host[i].fd < 0 ? 1 : 0;
            WSASetLastError(0);
            return r + invalid;
        }
        if (errno != EINTR) return Fail(-1, errno);
        if (timeout >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
    }
}
