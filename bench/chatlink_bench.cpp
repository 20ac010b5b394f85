// The chat adapter against plain libstrophe, both through the same prosody
// on loopback, in one run:
// - BM_ChatMessageToArrival: a chat message from SendMessage to its arrival
//   at a second party, against BM_Baseline_PlainClientMessageToArrival, the
//   same message sent by a plain libstrophe client that the benchmark's
//   thread drives itself (no queue, no thread hop). Goal: at most 1.3 times
//   the baseline on the median; the 95th percentile is reported too
//   (p95_ms), where a message that waited for a slice of the session loop
//   would show.
// - BM_ChatLogin: Login to state 0 (TLS, SASL, bind, presence), against
//   BM_Baseline_PlainClientLogin, a plain libstrophe login with the same
//   flags, authorities and TLS to the session's opening. Goal: at most 1.2
//   times the baseline.
// The CPU column is the whole process's: the adapter works on its session
// thread as well as the caller's.
// Run with repetitions and --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <strophe.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CMachineProperty.h"
#include "ChatParty.h"
#include "IIM_Controller.h"
#include "NRegEntries.h"
#include "ProsodyServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPassword = "bench-pw";

std::string Jid(const std::string& user) { return user + "@" + zuvo::test::ProsodyServer::kDomain; }

// The owner of the benchmark's controller: the last state, with a wait.
class StateOwner : public InstantMessaging::IIMControllerOwner {
public:
    void MessageArrived(const InstantMessaging::MsgInfo_t& m) override { delete[] m.text; }
    void SetIMSystemSatus(const InstantMessaging::eSystemIMSatus& s) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_state = s;
        m_changed.notify_all();
    }
    void UserIMStatusChanged(const InstantMessaging::eUserIMSatus&) override {}
    void MessageError(const std::string&, const std::string&, WCHAR* body) override { delete[] body; }
    bool Wait(InstantMessaging::eSystemIMSatus s) {
        std::unique_lock<std::mutex> g(m_lock);
        return m_changed.wait_for(g, std::chrono::seconds(30), [&] { return m_state == s; });
    }
    void Forget() {
        std::lock_guard<std::mutex> g(m_lock);
        m_state = InstantMessaging::eIMStatusUnknown;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    InstantMessaging::eSystemIMSatus m_state = InstantMessaging::eIMStatusUnknown;
};

// A plain libstrophe client driven by the calling thread.
class PlainClient {
public:
    PlainClient(uint16_t port, const std::string& ca, const std::string& jid) {
        static int* socketOf = nullptr;
        m_ctx = xmpp_ctx_new(nullptr, nullptr);
        m_conn = xmpp_conn_new(m_ctx);
        xmpp_conn_set_flags(m_conn, XMPP_CONN_FLAG_MANDATORY_TLS);
        xmpp_conn_set_cafile(m_conn, ca.c_str());
        xmpp_conn_set_jid(m_conn, jid.c_str());
        xmpp_conn_set_pass(m_conn, kPassword);
        socketOf = &m_socket;
        xmpp_conn_set_sockopt_callback(m_conn, [](xmpp_conn_t*, void* sock) {
            *socketOf = *static_cast<int*>(sock);
            return 0;
        });
        xmpp_connect_client(m_conn, "127.0.0.1", port, &PlainClient::OnConn, this);
    }
    ~PlainClient() {
        xmpp_conn_release(m_conn);
        xmpp_ctx_free(m_ctx);
    }
    // Runs the client until its session opens; false when it closed.
    bool RunUntilOpen() {
        while (!m_open && !m_closed) Turn(50);
        return m_open;
    }
    // Hands a stanza to the connection and writes it out.
    void Send(const std::string& to, const std::string& body) {
        xmpp_stanza_t* m = xmpp_message_new(m_ctx, "chat", to.c_str(), nullptr);
        xmpp_message_set_body(m, body.c_str());
        xmpp_send(m_conn, m);
        xmpp_stanza_release(m);
        xmpp_run_once(m_ctx, 0);
    }

private:
    void Turn(int ms) {
        pollfd p{m_socket, POLLIN, 0};
        if (xmpp_conn_is_connecting(m_conn) || xmpp_conn_send_queue_len(m_conn) > 0) p.events |= POLLOUT;
        if (m_socket >= 0) ::poll(&p, 1, ms);
        for (int i = 0; i < 4; ++i) xmpp_run_once(m_ctx, 0);
    }
    static void OnConn(xmpp_conn_t* conn, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
        auto* c = static_cast<PlainClient*>(self);
        if (event == XMPP_CONN_CONNECT) {
            xmpp_stanza_t* presence = xmpp_presence_new(xmpp_conn_get_context(conn));
            xmpp_send(conn, presence);
            xmpp_stanza_release(presence);
            c->m_open = true;
        } else {
            c->m_closed = true;
        }
    }
    xmpp_ctx_t* m_ctx = nullptr;
    xmpp_conn_t* m_conn = nullptr;
    int m_socket = -1;
    bool m_open = false;
    bool m_closed = false;
};

// The server, its accounts and the receiving party, made once.
struct World {
    BenchFolder root;
    std::unique_ptr<zuvo::test::ProsodyServer> server;
    std::unique_ptr<zuvo::test::ChatParty> receiver;

    static World& Get() {
        static World w;
        return w;
    }

private:
    World() {
        xmpp_initialize();
        server = std::make_unique<zuvo::test::ProsodyServer>();
        for (const char* user : {"alice", "bob", "carol", "dave"}) server->Register(user, kPassword);
        std::u16string ca(server->CaFile().begin(), server->CaFile().end());
        CMachineProperty(u"Chat CA File", true, ca.c_str(), NRegEntries::APP_PROP_PATH);
        receiver = std::make_unique<zuvo::test::ChatParty>(server->Port(), server->CaFile(), Jid("bob") + "/bench",
                                                           kPassword);
        if (!receiver->WaitOpen()) throw std::runtime_error("the receiving party did not log in");
    }
};

struct ControllerDeleter {
    void operator()(InstantMessaging::IIM_Controller* c) const { IM_ReleaseInstance(&c); }
};
using Controller = std::unique_ptr<InstantMessaging::IIM_Controller, ControllerDeleter>;

Controller MakeController(StateOwner& owner) {
    InstantMessaging::IIM_Controller* raw = nullptr;
    IM_CreateInstance(&raw);
    Controller c(raw);
    c->InitIMSubsystem();
    c->SetOwner(&owner);
    c->GetConfiguration()->SetServerHost("127.0.0.1");
    c->GetConfiguration()->SetServerPort(World::Get().server->Port());
    c->GetConfiguration()->SetResource("Zuvo");
    return c;
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Waits until the receiver has the message with this body.
bool Arrived(zuvo::test::ChatParty& receiver, const std::string& body, size_t from) {
    return receiver.WaitFor([&](const zuvo::test::PartyStanza& s) { return s.name == "message" && s.body == body; },
                            nullptr, std::chrono::seconds(30), from);
}

void BM_ChatMessageToArrival(benchmark::State& state) {
    World& w = World::Get();
    StateOwner owner;
    Controller c = MakeController(owner);
    if (c->Login({Jid("alice"), kPassword}) != 2 || !owner.Wait(InstantMessaging::eIMStatusLoggedIn)) {
        state.SkipWithError("login failed");
        return;
    }
    std::vector<double> ms;
    int serial = 0;
    const std::string to = Jid("bob");
    for (auto _ : state) {
        const std::string n = std::to_string(++serial);
        std::string body = "m" + n +
                           " gr\xc3\xbc\xc3\x9f"
                           "e";
        std::u16string text = u"m" + std::u16string(n.begin(), n.end());
        text += u" gr\u00fc\u00dfe";
        size_t from = w.receiver->ReceivedCount();
        auto t0 = Clock::now();
        InstantMessaging::MsgInfo_t m;
        m.text = text.data();
        m.to = to;
        if (c->SendMessage(&m) != 0 || !Arrived(*w.receiver, body, from)) {
            state.SkipWithError("the message did not arrive");
            break;
        }
        ms.push_back(MsSince(t0));
    }
    ReportPercentiles(state, ms);
}

void BM_Baseline_PlainClientMessageToArrival(benchmark::State& state) {
    World& w = World::Get();
    PlainClient carol(w.server->Port(), w.server->CaFile(), Jid("carol") + "/bench");
    if (!carol.RunUntilOpen()) {
        state.SkipWithError("login failed");
        return;
    }
    std::vector<double> ms;
    int serial = 0;
    const std::string to = Jid("bob");
    for (auto _ : state) {
        std::string body = "p" + std::to_string(++serial) +
                           " gr\xc3\xbc\xc3\x9f"
                           "e";
        size_t from = w.receiver->ReceivedCount();
        auto t0 = Clock::now();
        carol.Send(to, body);
        if (!Arrived(*w.receiver, body, from)) {
            state.SkipWithError("the message did not arrive");
            break;
        }
        ms.push_back(MsSince(t0));
    }
    ReportPercentiles(state, ms);
}

void BM_ChatLogin(benchmark::State& state) {
    World::Get();
    StateOwner owner;
    Controller c = MakeController(owner);
    std::vector<double> ms;
    for (auto _ : state) {
        owner.Forget();
        auto t0 = Clock::now();
        if (c->Login({Jid("dave"), kPassword}) != 2 || !owner.Wait(InstantMessaging::eIMStatusLoggedIn)) {
            state.SkipWithError("login failed");
            break;
        }
        ms.push_back(MsSince(t0));
        state.PauseTiming();
        c->Logout();
        owner.Wait(InstantMessaging::eIMStatusLoggedOut);
        state.ResumeTiming();
    }
    ReportPercentiles(state, ms);
}

void BM_Baseline_PlainClientLogin(benchmark::State& state) {
    World& w = World::Get();
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto client = std::make_unique<PlainClient>(w.server->Port(), w.server->CaFile(), Jid("dave") + "/Zuvo");
        if (!client->RunUntilOpen()) {
            state.SkipWithError("login failed");
            break;
        }
        ms.push_back(MsSince(t0));
        state.PauseTiming();
        client.reset();
        state.ResumeTiming();
    }
    ReportPercentiles(state, ms);
}

BENCHMARK(BM_ChatMessageToArrival)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_PlainClientMessageToArrival)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatLogin)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_Baseline_PlainClientLogin)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

}  // namespace

ZUVO_BENCH_MAIN();
