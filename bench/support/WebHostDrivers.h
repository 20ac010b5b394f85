// The web host's benchmarks' two ends: a loopback server answering every
// request with one small page (keeping connections open, as browsers expect)
// and the host program driven alone over its socket, the baseline of
// everything that loads a page through the browser control.
#pragma once

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "../LoopbackListener.h"
#include "platform/ui/web/WebBrowser.h"
#include "platform/ui/web/WebHostProtocol.h"

// A loopback server answering every request with one small page, keeping
// connections open as browsers expect.
class PageServer {
public:
    // `headers`: extra lines of every reply, each ended by CR LF.
    explicit PageServer(std::string headers = {}) : m_headers(std::move(headers)) {
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Accept(); });
    }
    ~PageServer() {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_thread.join();
    }
    // The server's address and port, "http://127.0.0.1:<port>".
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string Url(int n) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/page?n=" + std::to_string(n);
    }

private:
    void Accept() {
        while (!m_stop) {
            int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0) return;
            std::thread([fd, headers = m_headers] { Serve(fd, headers); }).detach();
        }
    }
    static void Serve(int fd, const std::string& headers) {
        static const std::string body = "<html><head><title>t</title></head><body><p>small page</p></body></html>";
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n" +
                                  headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        std::string in;
        char buffer[8192];
        for (;;) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            in.append(buffer, static_cast<size_t>(n));
            size_t end;
            while ((end = in.find("\r\n\r\n")) != std::string::npos) {
                in.erase(0, end + 4);
                if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) break;
            }
        }
        close(fd);
    }
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::string m_headers;
    std::thread m_thread;
};

// The host program alone, driven by a blocking loop that answers every
// before-navigate at once: the fastest way to have the host load a page.
class RawHost {
public:
    RawHost() {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        m_fd = fds[0];
        std::string program = zuvo::web::HostProgramPath();
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 3);
            if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
            setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            execl(program.c_str(), program.c_str(), "--fd", "3", "--offscreen", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
    }
    ~RawHost() {
        zuvo::webhost::RecordWriter quit(static_cast<uint8_t>(zuvo::webhost::Command::Quit));
        const std::string& f = quit.Frame();
        send(m_fd, f.data(), f.size(), MSG_NOSIGNAL);
        close(m_fd);
        waitpid(m_pid, nullptr, 0);
    }
    void Load(const std::string& url) {
        zuvo::webhost::RecordWriter nav(static_cast<uint8_t>(zuvo::webhost::Command::Navigate));
        nav.Text(url).Number(0).Text("");
        Send(nav.Frame());
        for (;;) {
            std::string payload = Next();
            if (payload.empty()) return;
            zuvo::webhost::RecordReader r(payload);
            if (r.Type() == static_cast<uint8_t>(zuvo::webhost::Event::BeforeNavigate)) {
                zuvo::webhost::RecordWriter answer(static_cast<uint8_t>(zuvo::webhost::Command::Answer));
                answer.Number(r.Number()).Number(zuvo::webhost::kGo);
                Send(answer.Frame());
            } else if (r.Type() == static_cast<uint8_t>(zuvo::webhost::Event::DocumentComplete)) {
                return;
            }
        }
    }

private:
    void Send(const std::string& frame) { send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL); }
    std::string Next() {
        for (;;) {
            if (auto p = m_splitter.Next()) return *p;
            char buffer[65536];
            ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return {};
            m_splitter.Feed(buffer, static_cast<size_t>(n));
        }
    }
    int m_fd = -1;
    pid_t m_pid = 0;
    zuvo::webhost::FrameSplitter m_splitter;
};
