// Free ports on this host for tests that must name a port up front (a server
// that binds a port given to it). The port is found by binding port 0 and is
// released again before it is returned, so a test that binds it should
// still expect, rarely, to lose it to another process.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace zuvo::test {

// A port free on every local address for the socket type (SOCK_STREAM or
// SOCK_DGRAM); 0 when none could be found.
inline uint16_t FreePort(int type = SOCK_STREAM) {
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

}  // namespace zuvo::test
