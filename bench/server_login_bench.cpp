// Speed goal of the login sequence (at most 1.5x the baseline): the Server
// Resource's whole login from the login AO to the topology reply (access,
// registration, login, connect, behaviour report, then the forced topology
// report, called directly instead of through the worker queue, whose
// scheduling alone would dwarf six loopback posts; BM_LoginSequence) against
// the same six request bodies posted with libcurl and their replies read
// (BM_LibcurlSixPosts). Both go to one fast C++ loopback server in this
// process that answers each kind of request with the reply the Java peer of
// the tests gave it once, recorded at start-up through that server.
// The process has a simulated machine with one Wi-Fi adapter and the driver
// resource configured on it, so the registration finds the adapter's MAC
// address at once, as on a machine with a radio (without one it would wait
// the engine's 1000 ms MAC retry every time).
// What keeps the login above its goal is the product's own work, not the
// posts: each login saves the client preferences twice (an encrypted file
// written to a temporary name, flushed and renamed, the folder flushed too),
// the access-point cache once and a few registry values, so its wall time is
// mostly those flushes, and about half its processor time is that file work
// (the encryption, the flushes, the registry's database).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows (Time is wall, CPU this process's).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CAOReqBase.h"
#include "CC2CForceTopology.h"
#include "CClientPrefs.h"
#include "CCommonDBman.h"
#include "CCoreInit.h"
#include "CCoreMsg.h"
#include "CDrvResource.h"
#include "CRuntimeDatabase.h"
#include "CServerResource.h"
#include "LoopbackListener.h"
#include "ServerProcess.h"
#include "platform/MachineModel.h"

namespace {

size_t CurlAppend(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// One libcurl POST of a Hessian call; its reply body, empty on failure.
std::string CurlPost(CURL* e, const std::string& url, const std::string& body) {
    std::string reply;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-hessian");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, CurlAppend);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    const bool ok = curl_easy_perform(e) == CURLE_OK;
    curl_slist_free_all(headers);
    return ok ? reply : std::string();
}

// The kind of a posted Hessian call: its method, and for a CCMP request the
// packet type of the engine's header.
std::string KindOf(const std::string& body) {
    // "c" 1 0 "m" length(2) name
    if (body.size() < 6 || body[3] != 'm') return "";
    const size_t nameLength = static_cast<unsigned char>(body[4]) << 8 | static_cast<unsigned char>(body[5]);
    if (body.size() < 6 + nameLength) return "";
    std::string kind = body.substr(6, nameLength);
    // The binary argument: "B" length(2) bytes; the type at byte 36 of the header.
    const size_t packet = 6 + nameLength + 3;
    if (kind == "sendClientRequest" && body.size() > packet + 37)
        kind += ":" + std::to_string(static_cast<unsigned char>(body[packet + 36]));
    return kind;
}

// Records the Java peer's reply to each kind of request while `upstream` is
// set, then answers each kind with its recorded reply.
class RecordedReplyServer {
public:
    RecordedReplyServer() {
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~RecordedReplyServer() {
        m_stop = true;
        shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        close(m_listen);
    }
    uint16_t Port() const { return m_port; }
    void Record(const std::string& upstreamUrl) { m_upstream = upstreamUrl; }
    void Replay() { m_upstream.clear(); }
    // The request bodies of the recording, in order.
    std::vector<std::string> Bodies() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_bodies;
    }
    size_t Kinds() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_replies.size();
    }

private:
    void Serve() {
        std::vector<char> buffer(65536);
        CURL* upstream = curl_easy_init();
        while (!m_stop) {
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            size_t bodyAt = std::string::npos, length = 0;
            for (;;) {
                ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
                if (n <= 0) break;
                request.append(buffer.data(), static_cast<size_t>(n));
                if (bodyAt == std::string::npos && (bodyAt = request.find("\r\n\r\n")) != std::string::npos) {
                    bodyAt += 4;
                    std::string head = request.substr(0, bodyAt);
                    std::transform(head.begin(), head.end(), head.begin(), ::tolower);
                    const size_t at = head.find("content-length:");
                    if (at != std::string::npos) length = std::stoul(head.substr(at + 15));
                }
                if (bodyAt != std::string::npos && request.size() >= bodyAt + length) break;
            }
            const std::string body = bodyAt == std::string::npos ? std::string() : request.substr(bodyAt);
            const std::string kind = KindOf(body);
            std::string reply;
            if (!m_upstream.empty()) {
                reply = CurlPost(upstream, m_upstream, body);
                std::lock_guard<std::mutex> hold(m_lock);
                m_replies[kind] = reply;
                m_bodies.push_back(body);
            } else {
                std::lock_guard<std::mutex> hold(m_lock);
                reply = m_replies[kind];
            }
            const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.size()) +
                                         "\r\nContent-Type: application/x-hessian\r\nConnection: close\r\n\r\n" + reply;
            (void)!write(fd, response.data(), response.size());
            shutdown(fd, SHUT_WR);
            while (recv(fd, buffer.data(), buffer.size(), 0) > 0) {
            }
            close(fd);
        }
        curl_easy_cleanup(upstream);
    }
    std::string m_upstream;
    std::map<std::string, std::string> m_replies;
    std::vector<std::string> m_bodies;
    std::mutex m_lock;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A fresh client: no ids, not logged in.
void ForgetTheLogin() {
    CClientPrefs& prefs = CClientPrefs::GetInstance();
    prefs.SetClientID(0);
    prefs.SetUserID(0);
    prefs.SetSessionID(0);
    CRuntimeDatabase::GetInstance().SetSCMLoginFlag(false);
}

// The login AO, then the forced topology report, on this thread.
bool RunLogin() {
    CServerResource& resource = CServerResource::GetInstance();
    resource.OnMessage(new CCoreMsg(CORE_MSG_AO_REQUEST, 0, new SAOServerReqLogin(2, 30000)));
    if (!resource.IsTopologyForced()) return false;
    resource.OnMessage(new CC2CForceTopology);
    return CRuntimeDatabase::GetInstance().IsSCMLoginFlag() && CClientPrefs::GetInstance().GetSessionID() != 0;
}

// One Wi-Fi adapter and the services its driver needs.
constexpr const char* kLoginBenchMachine = R"({
  "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

struct SLoginWorld {
    SLoginWorld() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        const std::string scenario = (root.path() / "scenario.json").string();
        std::ofstream(scenario) << kLoginBenchMachine;
        std::string error;
        machine = zuvo::sim::LoadScenario(scenario, error) && CDrvResource::GetInstance().Config();
        // The engine posts to 127.0.0.1 at port 80; the server entry routes it
        // here, and every address the peer hands out is 127.0.0.1 too.
        setenv("ZUVO_HOST_SERVER", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
        CRuntimeDatabase::GetInstance().SetLanConnected(true);
        // The product's server host, as the engine's start sets it.
        CCoreInit init;
        init.SetCoreValues();
        CCommonDBman::GetInstance().Config(init);
        zuvo::test::ServerProcess peer({ZUVO_JAVA, "-Xmx128m", "-XX:+UseSerialGC", "--add-opens",
                                        "java.base/java.lang=ALL-UNNAMED", "--add-opens",
                                        "java.base/java.util=ALL-UNNAMED", "-cp", ZUVO_HESSIAN_PEER_CLASSPATH,
                                        "HessianTestServer", "127.0.0.1", "0"});
        std::string line;
        if (peer.Started() && peer.ReadLine(line, 60000) && line.rfind("LISTENING ", 0) == 0) {
            server.Record("http://127.0.0.1:" + line.substr(10) + "/remoting/HessianService");
            ForgetTheLogin();
            recorded = RunLogin();
        }
        server.Replay();
        bodies = server.Bodies();
    }
    BenchFolder root;
    RecordedReplyServer server;
    std::vector<std::string> bodies;
    bool machine = false;
    bool recorded = false;
};

SLoginWorld& World() {
    static SLoginWorld world;
    return world;
}

void BM_LoginSequence(benchmark::State& state) {
    SLoginWorld& world = World();
    if (!world.machine) state.SkipWithError("the simulated machine's Wi-Fi adapter is not configured");
    if (!world.recorded || world.bodies.size() != 6) state.SkipWithError("the peer's replies were not recorded");
    for (auto _ : state) {
        state.PauseTiming();
        ForgetTheLogin();
        state.ResumeTiming();
        if (!RunLogin()) state.SkipWithError("login sequence failed");
    }
}
BENCHMARK(BM_LoginSequence)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LibcurlSixPosts(benchmark::State& state) {
    SLoginWorld& world = World();
    if (world.bodies.size() != 6) state.SkipWithError("the peer's replies were not recorded");
    const std::string url = "http://127.0.0.1:" + std::to_string(world.server.Port()) + "/remoting/HessianService";
    CURL* e = curl_easy_init();
    for (auto _ : state) {
        for (const std::string& body : world.bodies)
            if (CurlPost(e, url, body).size() < 4) state.SkipWithError("libcurl POST failed");
    }
    curl_easy_cleanup(e);
}
BENCHMARK(BM_LibcurlSixPosts)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
