// The address of a Unix socket whose path may be longer than the host lets a
// socket's name be (107 bytes): such a path is reached through a descriptor
// of its folder, "/proc/self/fd/<n>/<name>", whose length does not grow with
// the folder's. The folder is opened as the full path would be resolved, so
// its permissions and those of every folder above it still decide who may
// bind or connect there.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace zuvo::net {

class SocketName {
public:
    // Ok() is false when the path is empty, its folder cannot be opened (errno
    // says why) or its last part alone is too long.
    explicit SocketName(const std::string& path);
    ~SocketName();
    SocketName(const SocketName&) = delete;
    SocketName& operator=(const SocketName&) = delete;

    bool Ok() const { return m_ok; }
    // Valid while this object lives: bind and connect through it, then let it go.
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&m_addr); }
    socklen_t Size() const { return sizeof m_addr; }

private:
    sockaddr_un m_addr{};
    int m_folder = -1;
    bool m_ok = false;
};

}  // namespace zuvo::net
