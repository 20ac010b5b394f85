#include "HostileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace zuvo::test {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds to the deadline, rounded up, so that a short wait is not lost.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>((left + 999) / 1000) : 0;
}

// Waits for events on fd, or the stop descriptor; 1 ready, 0 time-out or stop.
int WaitOn(int fd, short events, int stopFd, int timeoutMs) {
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        int r = poll(p, 2, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || (p[1].revents & POLLIN)) return 0;
        return 1;
    }
}

}  // namespace

bool HostileConnection::Stopping() const { return m_server.m_stopping; }

bool HostileConnection::ReadUntil(std::string& text, const std::string& terminator, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.size() < terminator.size() ||
           text.compare(text.size() - terminator.size(), terminator.size(), terminator) != 0) {
        if (!WaitOn(m_fd, POLLIN, m_server.StopFd(), MsLeft(deadline))) return false;
        char c;
        ssize_t n = recv(m_fd, &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.push_back(c);
    }
    return true;
}

bool HostileConnection::Send(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        if (!WaitOn(m_fd, POLLOUT, m_server.StopFd(), -1)) return false;
        ssize_t n = send(m_fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool HostileConnection::Pause(int ms) {
    pollfd p{m_server.StopFd(), POLLIN, 0};
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int r = poll(&p, 1, MsLeft(deadline));
        if (r < 0 && errno == EINTR) continue;
        return r == 0;
    }
}

bool HostileConnection::WaitForPeerClose(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        if (!WaitOn(m_fd, POLLIN, m_server.StopFd(), MsLeft(deadline))) return false;
        ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
    }
}

HostileServer::HostileServer(Handler handler, int maxConnections, int receiveBuffer)
    : m_handler(std::move(handler)), m_maxConnections(maxConnections) {
    m_stopFd = eventfd(0, EFD_CLOEXEC);
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_stopFd < 0 || m_listenFd < 0) throw std::runtime_error("hostile server: no socket");
    // Set before listening, so that accepted sockets take it (and the window
    // they announce stays small).
    if (receiveBuffer > 0) setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listenFd, 64) != 0 ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("hostile server: cannot listen");
    m_port = ntohs(a.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

HostileServer::~HostileServer() {
    Stop();
    if (m_listenFd >= 0) close(m_listenFd);
    if (m_stopFd >= 0) close(m_stopFd);
}

void HostileServer::AcceptLoop() {
    for (;;) {
        if (!WaitOn(m_listenFd, POLLIN, m_stopFd, -1)) return;
        int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (m_accepted >= m_maxConnections) {
            close(fd);
            continue;
        }
        ++m_accepted;
        std::lock_guard<std::mutex> hold(m_lock);
        m_fds.push_back(fd);
        m_handlers.emplace_back([this, fd] {
            HostileConnection c(*this, fd);
            m_handler(c);
            // What the handler left unsaid is cut off here: the peer sees the
            // connection end.
            shutdown(fd, SHUT_RDWR);
            ++m_finished;
        });
    }
}

bool HostileServer::WaitForFinished(int count, int timeoutMs) const {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_finished < count) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void HostileServer::Stop() {
    if (m_stopping.exchange(true)) return;
    uint64_t one = 1;
    ssize_t r = write(m_stopFd, &one, sizeof one);
    (void)r;
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::vector<std::thread> handlers;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        handlers.swap(m_handlers);
    }
    for (auto& t : handlers) t.join();
    for (int fd : m_fds) close(fd);
    m_fds.clear();
}

}  // namespace zuvo::test
