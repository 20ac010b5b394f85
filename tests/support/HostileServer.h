// A loopback TCP server for tests of what a hostile peer does: each
// connection runs the test's handler on a thread of its own (one that drips
// bytes, never ends a body, stops reading, ...); when the handler returns, the
// connection is shut down. It is bounded: at most
// maxConnections are served (later ones are closed at once), and Stop (or the
// destructor) wakes every handler's waits and joins the threads. Used by
// tests and benchmarks alike, so it depends on no test framework.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zuvo::test {

class HostileServer;

// One accepted connection as the handler sees it.
class HostileConnection {
public:
    HostileConnection(HostileServer& server, int fd) : m_server(server), m_fd(fd) {}
    int Fd() const { return m_fd; }
    // Reads until text ends with terminator (kept in text); false on the
    // peer's close, an error, timeoutMs passing or the server stopping.
    bool ReadUntil(std::string& text, const std::string& terminator, int timeoutMs = 10000);
    // Sends all of data; false when the peer is gone or the server stops.
    bool Send(const std::string& data);
    // Waits ms; false when the server stops meanwhile.
    bool Pause(int ms);
    // Waits until the peer closes its end (or the server stops); true when it did.
    bool WaitForPeerClose(int timeoutMs);
    bool Stopping() const;

private:
    HostileServer& m_server;
    int m_fd;
};

class HostileServer {
public:
    using Handler = std::function<void(HostileConnection&)>;
    // Listens on 127.0.0.1 at a free port. receiveBuffer above 0 makes the
    // accepted sockets' receive buffers that small (for a peer that stops
    // reading). Throws std::runtime_error when it cannot listen.
    explicit HostileServer(Handler handler, int maxConnections = 64, int receiveBuffer = 0);
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    std::string Host() const { return "127.0.0.1"; }
    uint16_t Port() const { return m_port; }
    int Accepted() const { return m_accepted; }
    // Connections whose handler has returned.
    int Finished() const { return m_finished; }
    // Polls until Finished() reaches count or timeoutMs passed.
    bool WaitForFinished(int count, int timeoutMs) const;
    void Stop();

    // The descriptor that becomes readable when the server stops.
    int StopFd() const { return m_stopFd; }

private:
    friend class HostileConnection;
    void AcceptLoop();
    Handler m_handler;
    int m_maxConnections;
    int m_listenFd = -1;
    int m_stopFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_finished{0};
    std::thread m_acceptThread;
    std::mutex m_lock;
    std::vector<std::thread> m_handlers;
    std::vector<int> m_fds;
};

}  // namespace zuvo::test
