// HTTP replies come from web servers: whatever the status line, headers,
// lengths and body (chunked or not), the web client must end with a result
// code, give out only what it allocated, and never read or write outside its
// buffers. Each input is the whole reply of a loopback server of this process
// to one GET or POST, which reaches the transfer's parser and the
// transport's readers as any server's reply does. The server is one thread
// for the whole process, handed each reply in turn: per input only the
// client's work and one loopback connection are paid for, not a thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CZuvoHTTP.h"

namespace {

int g_listen = -1;
uint16_t g_port = 0;

// The reply for the next connection, and whether its connection is done.
// Never destroyed: the server's thread still waits on them while the
// process exits.
struct SHandOver {
    std::mutex lock;
    std::condition_variable changed;
    std::string reply;
    bool pending = false;
};
SHandOver& HandOver() {
    static auto* handOver = new SHandOver;
    return *handOver;
}

void Listen() {
    g_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(g_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(g_listen, 8) != 0 ||
        getsockname(g_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        std::abort();
    g_port = ntohs(a.sin_port);
}

// Serves one connection: reads the request's head, answers with the reply,
// and ends the connection.
void ServeOne(const std::string& reply) {
    int fd = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
    }
    size_t done = 0;
    while (done < reply.size()) {
        ssize_t n = send(fd, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    close(fd);
}

// The server's thread: each reply handed to it answers one connection.
void Serve() {
    SHandOver& h = HandOver();
    for (;;) {
        std::string reply;
        {
            std::unique_lock<std::mutex> hold(h.lock);
            h.changed.wait(hold, [&] { return h.pending; });
            reply = std::move(h.reply);
        }
        ServeOne(reply);
        std::lock_guard<std::mutex> hold(h.lock);
        h.pending = false;
        h.changed.notify_all();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Listen();
    std::thread(Serve).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    // The server answers on its own thread while the client waits here.
    SHandOver& h = HandOver();
    {
        std::lock_guard<std::mutex> hold(h.lock);
        h.reply = std::move(reply);
        h.pending = true;
        h.changed.notify_all();
    }
    CZuvoHTTP http;
    if (mode & 0x80) {
        std::vector<BYTE> result(1 + (mode & 0x3F) * 64);
        DWORD length = static_cast<DWORD>(result.size());
        WCHAR cookie[128];
        http.PostHTTPReq(u"127.0.0.1", u"/reply", reinterpret_cast<const BYTE*>("x"), 1, g_port, result.data(), &length,
                         cookie, 2000);
        if (length > result.size()) std::abort();
    } else {
        WCHAR* headers = nullptr;
        BYTE* body = nullptr;
        DWORD length = 512;
        const DWORD mask = mode & 0x0F;  // raw headers, body, extra headers, streamed
        struct Sink : IHTTPCallback {
            bool OnReceivedData(const BYTE* bytes, DWORD n) override {
                volatile BYTE sum = 0;
                for (DWORD i = 0; i < n; ++i) sum = sum + bytes[i];
                return true;
            }
        } sink;
        http.SendHTTPReq(&sink, mask, u"127.0.0.1", u"/reply", u"X-Fuzz: 1\r\n", g_port, nullptr, nullptr, 2000,
                         &headers, &body, &length, false);
        if (body && length == 0) std::abort();
        if (body && body[length - 1] != 0) std::abort();  // the added terminator
        delete[] headers;
        delete[] body;
    }
    // The connection is done. A client that never connected would leave the
    // server waiting in accept: it is woken with a connection of its own.
    std::unique_lock<std::mutex> hold(h.lock);
    if (!h.changed.wait_for(hold, std::chrono::milliseconds(100), [&] { return !h.pending; })) {
        hold.unlock();
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(g_port);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        close(fd);
        hold.lock();
        h.changed.wait(hold, [&] { return !h.pending; });
    }
    return 0;
}
