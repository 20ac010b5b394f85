// The benchmarks' fastest loopback HTTP server: it answers every request on
// 127.0.0.1 with one prepared response (or, given pages by path, the page of
// the request's path and the fallback for any other), one connection after the other, as
// fast as the socket takes it, so that a benchmark measures its client and
// not the server. The response is either a body of patterned bytes, a fixed
// page of a given content type, or recorded bytes (status line, headers and
// body exactly as a real server sent them).
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../LoopbackListener.h"

// A whole response, sent as it stands to every request.
struct RecordedResponse {
    std::string bytes;
};

// A page answered 200 with its content type and length.
struct FixedPage {
    std::string contentType;
    std::string body;
};

class FastServer {
public:
    // 200 with bodyBytes bytes (i % 251) of "application/octet-stream".
    explicit FastServer(size_t bodyBytes) {
        std::string body(bodyBytes, '\0');
        for (size_t i = 0; i < bodyBytes; ++i) body[i] = static_cast<char>(i % 251);
        Start(Head("application/octet-stream", bodyBytes) + body);
    }
    explicit FastServer(const FixedPage& page) { Start(Head(page.contentType, page.body.size()) + page.body); }
    explicit FastServer(RecordedResponse recorded) { Start(std::move(recorded.bytes)); }
    // Each path's page (the request target up to its "?"), `fallback` for
    // every other path.
    FastServer(const std::map<std::string, FixedPage>& pages, const FixedPage& fallback) {
        for (const auto& [path, page] : pages) m_pages[path] = Head(page.contentType, page.body.size()) + page.body;
        Start(Head(fallback.contentType, fallback.body.size()) + fallback.body);
    }
    ~FastServer() {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }
    FastServer(const FastServer&) = delete;
    FastServer& operator=(const FastServer&) = delete;

    uint16_t Port() const { return m_port; }
    // The requests answered so far (in full or as far as the client read).
    uint64_t Served() const { return m_served; }

private:
    static std::string Head(const std::string& contentType, size_t length) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nContent-Type: " + contentType +
               "\r\nConnection: close\r\n\r\n";
    }
    void Start(std::string response) {
        m_response = std::move(response);
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    void Serve() {
        std::vector<char> request(8192);
        while (!m_stop) {
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // The request's head is read; whatever follows it (a body) is
            // drained after the response.
            std::string head;
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = recv(fd, request.data(), request.size(), 0);
                if (n <= 0) break;
                head.append(request.data(), static_cast<size_t>(n));
            }
            const std::string& response = Choose(head);
            size_t sent = 0;
            while (sent < response.size()) {
                // A client that went away ends the answer, never the process.
                ssize_t n = send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ++m_served;
            shutdown(fd, SHUT_WR);
            while (recv(fd, request.data(), request.size(), 0) > 0) {
            }
            close(fd);
        }
    }

    // The page of the request line's path, else the one response.
    const std::string& Choose(const std::string& head) const {
        if (m_pages.empty()) return m_response;
        const size_t start = head.find(' ');
        if (start == std::string::npos) return m_response;
        const size_t end = head.find_first_of(" ?", start + 1);
        auto found = m_pages.find(head.substr(start + 1, end == std::string::npos ? end : end - start - 1));
        return found == m_pages.end() ? m_response : found->second;
    }

    std::string m_response;
    std::map<std::string, std::string> m_pages;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_served{0};
    std::thread m_thread;
};
