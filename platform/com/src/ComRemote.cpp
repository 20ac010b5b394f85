/*
 * Names the socket and lock file of a class, tells who may serve one, and moves frames over
 * sockets. Incoming bytes are appended by Fill, cut into whole frames by Take and read through
 * View; SendAll handles the other direction. Nothing here locks, so callers must keep two threads
 * from using one buffer or sending on one socket at once.
 */
#include "ComRemote.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ComServing.h"
#include "platform/KernelObject.h"
#include "platform/SafeOpen.h"
#include "platform/Services.h"
#include "platform/WinError.h"

namespace zuvo::com::detail {

namespace {

// Client and server find each other by this name, so both must build it alike: IID_IDispatch, for
// instance, would give com-00020400-0000-0000-C000-000000000046.
std::string ClassName(REFCLSID g) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "com-%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

}  // namespace

std::string ClassSocketPath(REFCLSID clsid, bool make) {
    std::string folder = services::ProgramServicesFolder(make);
    if (folder.empty()) return {};
    return folder + "/" + ClassName(clsid) + ".sock";
}

std::string ClassLockPath(REFCLSID clsid) {
    std::string folder = services::ProgramServicesFolder(true);
    return folder.empty() ? folder : folder + "/" + ClassName(clsid) + ".lock";
}

bool MayServe() { return geteuid() == 0 || geteuid() == safeopen::RootOwner(); }

uint64_t NowMs() { return kernel::MonotonicMs(); }

// False can mean that part of the data went out, after which the stream is no longer usable.
// MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
bool SendAll(int fd, const uint8_t* data, size_t size, uint64_t deadlineMs) {
    while (size) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        uint64_t now = NowMs();
        if (now >= deadlineMs) return false;
        pollfd p{fd, POLLOUT, 0};
        int r = poll(&p, 1, static_cast<int>(std::min<uint64_t>(deadlineMs - now, 1u << 30)));
        if (r < 0 && errno != EINTR) return false;
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    }
    return true;
}

// Unread bytes lie between `start` and `end`. `frame` changes only when a whole one is there.
wire::ParseResult ReadBuffer::Take(std::vector<uint8_t>& frame) {
    wire::Frame f;
    size_t used = 0;
    wire::ParseResult r = wire::ParseFrame(bytes.data() + start, end - start, f, used);
    if (r != wire::ParseResult::Complete) return r;
    frame.assign(bytes.data() + start, bytes.data() + start + used);
    start += used;
    if (start == end) start = end = 0;
    return r;
}

// The length is little-endian and leaves out its own four bytes: 0A 01 00 00 gives 4 + 266 = 270.
// Zero means the length has not fully arrived.
size_t ReadBuffer::NextFrameSize() const {
    if (end - start < 4) return 0;
    const uint8_t* b = bytes.data() + start;
    return 4 + (static_cast<size_t>(b[0]) | static_cast<size_t>(b[1]) << 8 | static_cast<size_t>(b[2]) << 16 |
                static_cast<size_t>(b[3]) << 24);
}

void ReadBuffer::ReleaseIfLarge(size_t keep) {
    if (start != end || bytes.capacity() <= keep) return;
    // Swapping frees the memory, whereas clear() would keep the capacity.
    std::vector<uint8_t>().swap(bytes);
    start = end = 0;
}

// Receives once: 1 means bytes came, 0 that none are waiting, -1 that the peer closed or the read
// failed.
int ReadBuffer::Fill(int fd) {
    constexpr size_t kChunk = 64 * 1024;
    // Room for a chunk: what was taken goes first, then the buffer grows.
    if (bytes.size() - end < kChunk && start > 0) {
        std::memmove(bytes.data(), bytes.data() + start, end - start);
        end -= start;
        start = 0;
    }
    if (bytes.size() - end < kChunk) bytes.resize(end + kChunk);
    for (;;) {
        ssize_t n = recv(fd, bytes.data() + end, bytes.size() - end, 0);
        if (n > 0) {
            end += static_cast<size_t>(n);
            return 1;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        return -1;
    }
}

// Expects a whole frame as Take delivers it, because the parse result is not checked.
wire::Frame View(const std::vector<uint8_t>& frame) {
    wire::Frame f;
    size_t used = 0;
    wire::ParseFrame(frame.data(), frame.size(), f, used);
    return f;
}

}  // namespace zuvo::com::detail

namespace zuvo::com {

// An empty string means the class can be served.
std::string ClassServingProblem(REFCLSID clsid) {
    if (!detail::MayServe())
        return "only root and the machine root's owner (user " + std::to_string(safeopen::RootOwner()) +
               ") serve a class, not user " + std::to_string(geteuid());
    if (detail::ClassSocketPath(clsid, true).empty()) return "the services folder of the machine root cannot be used";
    return {};
}

}  // namespace zuvo::com
