// Speed goal of the CCMP envelope (at most 1.3x the baseline): one
// "sendClientRequest" exchange of a password retrieval through the Server
// Resource (the 42-byte header, the Hessian call through the web client,
// the reply checks and the Ccmp library's parse; BM_CcmpExchange) against
// libcurl posting the same request bytes to the same server and reading its
// reply (BM_LibcurlPostSameBytes). The server is a fast C++ loopback server
// in this process that answers every post with the same recorded reply.
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows (Time is wall, CPU this process's).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CCcmpPassRetRes.h"
#include "CClientPrefs.h"
#include "CCommonDBman.h"
#include "CRuntimeDatabase.h"
#include "CServerResource.h"
#include "LoopbackListener.h"
#include "support/HessianCurlPost.h"

namespace {

// The reply: the engine's header for a password retrieval of session
// `session` and a known user's response, as one Hessian binary.
std::string RecordedReply(uint32_t session) {
    const std::string packet("\x01\x21\x00\x05\x00\x01", 6);
    unsigned char header[42];
    CServerResource::WriteCcmpHeader(header, 10, 0, 0, session, static_cast<DWORD>(packet.size()));
    const std::string bytes = std::string(reinterpret_cast<char*>(header), 42) + packet;
    std::string reply("r\x01\x00", 3);
    reply += 'B';
    reply += static_cast<char>(bytes.size() >> 8);
    reply += static_cast<char>(bytes.size() & 0xFF);
    return reply + bytes + "z";
}

class ReplayServer {
public:
    explicit ReplayServer(std::string reply) : m_reply(std::move(reply)) {
        m_head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_reply.size()) +
                 "\r\nContent-Type: application/x-hessian\r\nConnection: close\r\n\r\n";
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ReplayServer() {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }
    uint16_t Port() const { return m_port; }
    std::string LastBody() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lastBody;
    }

private:
    void Serve() {
        std::vector<char> buffer(16384);
        while (!m_stop) {
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            size_t bodyAt = std::string::npos, length = 0;
            while (true) {
                ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
                if (n <= 0) break;
                request.append(buffer.data(), static_cast<size_t>(n));
                if (bodyAt == std::string::npos && (bodyAt = request.find("\r\n\r\n")) != std::string::npos) {
                    bodyAt += 4;
                    std::string lower = request.substr(0, bodyAt);
                    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                    size_t at = lower.find("content-length:");
                    if (at != std::string::npos) length = std::stoul(lower.substr(at + 15));
                }
                if (bodyAt != std::string::npos && request.size() >= bodyAt + length) break;
            }
            if (bodyAt != std::string::npos) {
                std::lock_guard<std::mutex> hold(m_lock);
                m_lastBody = request.substr(bodyAt);
            }
            iovec parts[2] = {{m_head.data(), m_head.size()}, {m_reply.data(), m_reply.size()}};
            (void)!writev(fd, parts, 2);
            shutdown(fd, SHUT_WR);
            while (recv(fd, buffer.data(), buffer.size(), 0) > 0) {
            }
            close(fd);
        }
    }
    std::string m_head, m_reply, m_lastBody;
    std::mutex m_lock;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct SExchangeWorld {
    SExchangeWorld() : server(RecordedReply(CClientPrefs::GetInstance().GetSessionID())) {
        // The engine posts to 127.0.0.1 at port 80; the server entry routes it here.
        setenv("ZUVO_HOST_SERVER", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
        CIPAddr address;
        address.SetIPAddress(127, 0, 0, 1);
        CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_ACCESS, address);
        CRuntimeDatabase::GetInstance().SetReqPassUserName(u"ann@example.org");
    }
    BenchFolder root;
    ReplayServer server;
};

SExchangeWorld& World() {
    static SExchangeWorld world;
    return world;
}

void BM_CcmpExchange(benchmark::State& state) {
    World();
    CServerResource& resource = CServerResource::GetInstance();
    for (auto _ : state) {
        bool ok = resource.SendRequest(10);
        CCcmpPassRetRes res;
        if (!ok || resource.ParseCcmpResponse(res) != 0 || !res.IsValidUser()) state.SkipWithError("exchange failed");
    }
}
BENCHMARK(BM_CcmpExchange)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LibcurlPostSameBytes(benchmark::State& state) {
    SExchangeWorld& world = World();
    // The exact call the exchange posts.
    CServerResource::GetInstance().SendRequest(10);
    const std::string body = world.server.LastBody();
    const std::string url = "http://127.0.0.1:" + std::to_string(world.server.Port()) + "/remoting/HessianService";
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        if (zuvo::bench::CurlPostOnce(url, body).size() < 48) state.SkipWithError("libcurl POST failed");
    }
}
BENCHMARK(BM_LibcurlPostSameBytes)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
