#include "LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace zuvo::test {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, MsLeft(deadline));
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

}  // namespace

HttpReply HttpPost(const std::string& address, int port, const std::string& path, const std::string& body,
                   int timeoutMs) {
    HttpReply reply;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return reply;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return reply;
    }
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + address + ":" + std::to_string(port) +
                          "\r\nContent-Type: application/x-hessian\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body;
    size_t sent = 0;
    while (sent < request.size()) {
        if (!WaitFor(fd, POLLOUT, deadline)) break;
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    std::string response;
    if (sent == request.size()) {
        char buf[16384];
        while (WaitFor(fd, POLLIN, deadline)) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            response.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    auto headerEnd = response.find("\r\n\r\n");
    if (headerEnd == std::string::npos || response.compare(0, 5, "HTTP/") != 0) return reply;
    reply.headers = response.substr(0, headerEnd + 2);
    reply.body = response.substr(headerEnd + 4);
    auto space = reply.headers.find(' ');
    reply.status = space == std::string::npos ? 0 : std::atoi(reply.headers.c_str() + space + 1);
    // The server closes the connection after a response of known length.
    auto lengthAt = reply.headers.find("\r\nContent-length: ");
    if (lengthAt == std::string::npos) lengthAt = reply.headers.find("\r\nContent-Length: ");
    if (lengthAt != std::string::npos) {
        size_t length = std::strtoul(reply.headers.c_str() + lengthAt + 18, nullptr, 10);
        if (reply.body.size() < length) return reply;
        reply.body.resize(length);
    }
    reply.ok = true;
    return reply;
}

}  // namespace zuvo::test
