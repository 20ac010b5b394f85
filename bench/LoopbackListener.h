// A listening TCP socket on 127.0.0.1 with a port of the kernel's choosing,
// for the benchmarks' own in-process servers, and the fastest such server.
#pragma once

#include <arpa/inet.h>
#include <sys/uio.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The listening descriptor; its port goes to `port`. Throws when it cannot listen.
inline int ListenOnLoopback(uint16_t& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The order matters: bind with port 0 picks the port, and getsockname then overwrites `a` with
    // the address really bound, from which the port is read below.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(a.sin_port);
    return fd;
}

// Serves every request on 127.0.0.1 with the same response of bodyBytes
// bytes, one connection after the other, as fast as the socket takes it.
class FastServer {
public:
    explicit FastServer(size_t bodyBytes) {
        m_head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bodyBytes) +
                 "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        m_body.resize(bodyBytes);
        // A pattern that repeats every 251 bytes: byte 250 holds 250, byte 251 holds 0 again.
        for (size_t i = 0; i < bodyBytes; ++i) m_body[i] = static_cast<char>(i % 251);
        // Head and body are complete before the thread starts and stay unchanged after, so Serve
        // reads them without a lock. A throw here leaves no thread to join.
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FastServer() {
        // Set before the shutdown, which wakes a blocked accept4 with an error: the loop then sees
        // the flag and ends. The descriptor is closed only after the join, while no thread uses
        // it.
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }
    uint16_t Port() const { return m_port; }

private:
    void Serve() {
        std::vector<char> request(8192);
        while (!m_stop) {
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string head;
            // Searches all bytes so far, so a blank line split between two reads is still found.
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(fd, request.data(), request.size(), 0);
                if (n <= 0) break;
                head.append(request.data(), static_cast<size_t>(n));
            }
            // Built anew for each connection, because the loop below moves them forward.
            iovec parts[2] = {{m_head.data(), m_head.size()}, {m_body.data(), m_body.size()}};
            size_t left = m_head.size() + m_body.size();
            while (left > 0) {
                ssize_t n = writev(fd, parts, 2);
                if (n <= 0) break;
                left -= static_cast<size_t>(n);
                // Skips what a partial write took: with a head of 100 bytes and a body of 1000, n
                // = 300 uses up the head and moves the body on by 200, leaving 800.
                for (iovec& p : parts) {
                    size_t take = std::min(p.iov_len, static_cast<size_t>(n));
                    p.iov_base = static_cast<char*>(p.iov_base) + take;
                    p.iov_len -= take;
                    n -= static_cast<ssize_t>(take);
                }
            }
            // Ends the sending side, then reads until the client closes: closing with unread input
            // could reset the connection and lose the response's tail.
            shutdown(fd, SHUT_WR);
            while (recv(fd, request.data(), request.size(), 0) > 0) {
            }
            close(fd);
        }
    }
    std::string m_head, m_body;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
