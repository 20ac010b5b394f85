// HTTP replies come from web servers: whatever the status line, headers,
// lengths and body, the web client must end with a result code, give out only
// what it allocated, and never read or write outside its buffers. Each input
// is the whole reply of a loopback server of this process to one GET or POST.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CZuvoHTTP.h"

namespace {

int g_listen = -1;
uint16_t g_port = 0;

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

// Serves one connection on a thread of its own: reads the request's head,
// answers with the reply, and ends the connection.
void Serve(std::string reply) {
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Listen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    // The server answers on its own thread while the client waits here.
    std::thread server(Serve, std::move(reply));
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
    server.join();
    return 0;
}
