// Speed goal of the login sequence (at most 1.5x the baseline, CPU and
// wall): the Server Resource's whole login from the login AO to the topology
// reply (access, registration, login, connect, behaviour report, then the
// forced topology report, called directly instead of through the worker
// queue, whose scheduling alone would dwarf six loopback posts;
// BM_LoginSequence) against the same work done the plainest way
// (BM_Baseline_LibcurlSixPostsAndDurableWrites): the same six request bodies
// posted with libcurl and their replies read, plus the durable writes the
// product must make for a login: the client preferences encrypted (AES-256-
// CBC, the key set once) and saved twice and the access-point cache once,
// each to a temporary file that is flushed and renamed over the target (the
// folder flushed too), and the registry's commits (as many one-page commits
// to a SQLite database in the same journal mode as the registry's changes
// of a login write, then a checkpoint). The posts go to one fast C++
// loopback server in this process that answers each kind of request with
// the reply the Java peer of the tests gave it once, recorded at start-up
// through that server. The posts alone are shown too (BM_LibcurlSixPosts).
// The process has a simulated machine with one Wi-Fi adapter and the driver
// resource configured on it, so the registration finds the adapter's MAC
// address at once, as on a machine with a radio (without one it would wait
// the engine's 1000 ms MAC retry every time).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows (Time is wall, CPU the whole process's).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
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
#include "support/HessianCurlPost.h"

namespace {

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
                reply = zuvo::bench::CurlPost(upstream, m_upstream, body);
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
        // The sizes the login's files have, for the baseline's own writes.
        const std::filesystem::path data = root.path() / "c" / "ProgramData" / "Zuvo";
        std::error_code ec;
        prefsBytes = std::filesystem::file_size(data / "ZuvoClient.inf", ec);
        if (ec) prefsBytes = 0;
        cacheBytes = std::filesystem::file_size(data / "APCache.inf", ec);
        if (ec) cacheBytes = 0;
    }
    BenchFolder root;
    uintmax_t prefsBytes = 0, cacheBytes = 0;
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
BENCHMARK(BM_LoginSequence)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The WAL frames the registry's changes of one login write (counted with
// strace on the login above: ten one-page frames, then a checkpoint).
constexpr int kRegistryCommits = 10;

// The login's durable writes, the plainest way.
class DurableWrites {
public:
    DurableWrites(const std::filesystem::path& folder, size_t prefsBytes, size_t cacheBytes)
        : m_folder(folder), m_prefs(prefsBytes, 'p'), m_cache(cacheBytes, 'c') {
        unsigned char key[32] = {1, 2, 3};
        m_cipher = EVP_CIPHER_CTX_new();
        m_ok = m_cipher && EVP_EncryptInit_ex(m_cipher, EVP_aes_256_cbc(), nullptr, key, m_iv) == 1;
        std::filesystem::create_directories(folder);
        m_folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_ok = m_ok && m_folderFd >= 0 && sqlite3_open((folder / "values.db").c_str(), &m_db) == SQLITE_OK &&
               sqlite3_exec(m_db,
                            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                            "CREATE TABLE IF NOT EXISTS vals(k INTEGER PRIMARY KEY, v BLOB)",
                            nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO vals(k, v) VALUES(?, ?)", -1, &m_upsert, nullptr) ==
                   SQLITE_OK;
    }
    ~DurableWrites() {
        if (m_upsert) sqlite3_finalize(m_upsert);
        if (m_db) sqlite3_close(m_db);
        if (m_folderFd >= 0) close(m_folderFd);
        if (m_cipher) EVP_CIPHER_CTX_free(m_cipher);
    }
    bool Run() {
        bool ok = m_ok && Save("prefs.inf", m_prefs) && Save("prefs.inf", m_prefs) && Save("cache.inf", m_cache);
        for (int i = 0; ok && i < kRegistryCommits; ++i) {
            sqlite3_bind_int(m_upsert, 1, i);
            sqlite3_bind_blob(m_upsert, 2, &m_serial, sizeof m_serial, SQLITE_TRANSIENT);
            ok = sqlite3_step(m_upsert) == SQLITE_DONE;
            sqlite3_reset(m_upsert);
            ++m_serial;
        }
        return ok && sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK;
    }

private:
    bool Save(const char* name, const std::string& plain) {
        m_sealed.resize(plain.size() + 32);
        int n = 0, tail = 0;
        if (EVP_EncryptInit_ex(m_cipher, nullptr, nullptr, nullptr, m_iv) != 1 ||
            EVP_EncryptUpdate(m_cipher, m_sealed.data(), &n, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) != 1 ||
            EVP_EncryptFinal_ex(m_cipher, m_sealed.data() + n, &tail) != 1)
            return false;
        const std::filesystem::path target = m_folder / name, temporary = m_folder / (std::string(name) + ".tmp");
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const size_t size = static_cast<size_t>(n + tail);
        bool ok = write(fd, m_sealed.data(), size) == static_cast<ssize_t>(size) && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
        return ok && rename(temporary.c_str(), target.c_str()) == 0 && fsync(m_folderFd) == 0;
    }

    std::filesystem::path m_folder;
    std::string m_prefs, m_cache;
    std::vector<unsigned char> m_sealed;
    unsigned char m_iv[16] = {};
    EVP_CIPHER_CTX* m_cipher = nullptr;
    int m_folderFd = -1;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    long m_serial = 0;
    bool m_ok = false;
};

void BM_Baseline_LibcurlSixPostsAndDurableWrites(benchmark::State& state) {
    SLoginWorld& world = World();
    if (world.bodies.size() != 6) state.SkipWithError("the peer's replies were not recorded");
    if (world.prefsBytes == 0 || world.cacheBytes == 0) state.SkipWithError("the login wrote no files to size by");
    const std::string url = "http://127.0.0.1:" + std::to_string(world.server.Port()) + "/remoting/HessianService";
    DurableWrites writes(world.root.path() / "baseline", world.prefsBytes, world.cacheBytes);
    CURL* e = curl_easy_init();
    for (auto _ : state) {
        for (const std::string& body : world.bodies)
            if (zuvo::bench::CurlPost(e, url, body).size() < 4) state.SkipWithError("libcurl POST failed");
        if (!writes.Run()) state.SkipWithError("a durable write failed");
    }
    curl_easy_cleanup(e);
}
BENCHMARK(BM_Baseline_LibcurlSixPostsAndDurableWrites)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

void BM_LibcurlSixPosts(benchmark::State& state) {
    SLoginWorld& world = World();
    if (world.bodies.size() != 6) state.SkipWithError("the peer's replies were not recorded");
    const std::string url = "http://127.0.0.1:" + std::to_string(world.server.Port()) + "/remoting/HessianService";
    CURL* e = curl_easy_init();
    for (auto _ : state) {
        for (const std::string& body : world.bodies)
            if (zuvo::bench::CurlPost(e, url, body).size() < 4) state.SkipWithError("libcurl POST failed");
    }
    curl_easy_cleanup(e);
}
BENCHMARK(BM_LibcurlSixPosts)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
