// Classification of an open network and of a WISPr portal by the captive-
// portal client, against libcurl making the same requests in the same run
// (goal: at most 1.5 times the baseline). Each case runs against two
// servers on loopback:
// - the Python hotspot gateway of the tests, whose own time is most of each
//   request;
// - a C++ server in this process that replays, for every request, the very
//   bytes the Python gateway answered for the test page (headers and body),
//   in one write: there the client's own cost shows.
// The baseline is libcurl doing the same requests the fastest way it can:
// one easy handle kept across requests, a new connection for each (as the
// client makes: no connection, cookie or header outlives its request), the
// headers and body collected into strings of their own. Time is the wall
// time, CPU the time of the benchmark's thread (the servers run elsewhere).
// Run with repetitions and --benchmark_enable_random_interleaving=true.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "LoopbackListener.h"
#include "CHotspotGateClient.h"
#include "HotspotGatewayFixture.h"

namespace {

using zuvo::test::GatewayScenario;
using zuvo::test::HotspotGatewayFixture;

// The whole response to "GET /test.html" from the server at port, as sent.
std::string FetchRaw(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot reach the gateway");
    std::string request = "GET /test.html HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fd);
    if (out.compare(0, 5, "HTTP/") != 0) throw std::runtime_error("no response from the gateway");
    return out;
}

// Answers every request on 127.0.0.1 with the same bytes in one write,
// keeping each connection until the client closes it.
class ReplayServer {
public:
    explicit ReplayServer(std::string response) : m_response(std::move(response)) {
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

private:
    void Serve() {
        char buf[8192];
        while (!m_stop) {
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string pending;
            for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
                pending.append(buf, static_cast<size_t>(n));
                // One answer per request head; the client sends no bodies here.
                for (size_t end; (end = pending.find("\r\n\r\n")) != std::string::npos;) {
                    pending.erase(0, end + 4);
                    if (send(fd, m_response.data(), m_response.size(), MSG_NOSIGNAL) < 0) break;
                }
            }
            close(fd);
        }
    }
    std::string m_response;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

const char* Page(int64_t i) { return i == 0 ? "open" : "wispr200"; }

// The server of a case: the Python gateway for the page, or its replay.
// Points the test-page host at it (the last one started would win).
uint16_t Server(int64_t page, bool fast) {
    static BenchFolder root;
    static std::map<int64_t, std::unique_ptr<HotspotGatewayFixture>> gateways;
    static std::map<int64_t, std::unique_ptr<ReplayServer>> replays;
    auto& g = gateways[page];
    if (!g) g = std::make_unique<HotspotGatewayFixture>(GatewayScenario{.page = Page(page)});
    uint16_t port = static_cast<uint16_t>(std::stoi(g->HttpUrl("").substr(17)));
    if (fast) {
        auto& r = replays[page];
        if (!r) r = std::make_unique<ReplayServer>(FetchRaw(port));
        port = r->Port();
    }
    setenv("ZUVO_HOST_SITE", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    return port;
}

void BM_Classify(benchmark::State& state) {
    Server(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        CHotspotGateClient client;
        SCaptiveInfo info = client.GetCaptiveInfo("00:11:22:33:44:55", "Bench");
        benchmark::DoNotOptimize(info);
    }
}

size_t Keep(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void BM_CurlBaseline(benchmark::State& state) {
    uint16_t port = Server(state.range(0), state.range(1) != 0);
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/test.html";
    CURL* curl = curl_easy_init();
    std::string headers, body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Keep);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    for (auto _ : state) {
        headers.clear();
        body.clear();
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
        benchmark::DoNotOptimize(body);
    }
    curl_easy_cleanup(curl);
}

BENCHMARK(BM_Classify)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"wispr", "fast"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurlBaseline)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"wispr", "fast"})->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
