// The internal account operations against the Java peer playing the
// service's servers on 127.0.0.2: a login found at the peer by its own
// transaction and its end reaching the internal client, an unknown user,
// password retrievals, logins from many threads at once, and a critical
// update offer downloaded from the web fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CA2CLoginReq.h"
#include "CClientPrefs.h"
#include "CCommonDBman.h"
#include "CDatabaseManager.h"
#include "CMachineProperty.h"
#include "CRuntimeDatabase.h"
#include "ClientEvents.h"
#include "DownloadTestSupport.h"
#include "EngineHold.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "HessianPeer.h"
#include "NRegEntries.h"
#include "ProgramImage.h"
#include "NucleusEngine.h"
#include "ServerPeerControl.h"
#include "ServerWaits.h"
#include "ServiceScenario.h"
#include "PublisherKey.h"
#include "TraceWatch.h"

namespace server_account_test {

namespace ze = zuvo::zuvoeng;
namespace sc = service_scenario;
using zuvo::test::TraceKey;

// The internal client events of a login's end, a password retrieval's end
// and an update offer ready to install.
constexpr int kLoginCompleteEvent = 10;
constexpr int kPasswordRetrievedEvent = 11;
constexpr int kVersionUpdateEvent = 12;
// The AO types of a login and of a password retrieval.
constexpr unsigned kLoginAO = 13;
constexpr unsigned kPasswordAO = 14;
// The CCMP types of the peer's login and password-retrieval requests.
constexpr int kCcmpLogin = 9;
constexpr int kCcmpPasswordRetrieval = 10;
// A user the peer knows, and one it does not.
constexpr const char* kKnownUser = "ann@example.org";
constexpr const char* kUnknownUser = "bob@example.org";

// The C2A messages the engine raises (type, status).
TraceKey C2AOf(int type, int status) {
    return TraceKey{6, 39, 431, std::vector<std::string>{std::to_string(type), std::to_string(status)}};
}

// Starts the peer on 127.0.0.2 in the parent and names it the service's
// server; true in the child, where the body runs.
bool RunWithServerPeer(zuvo::test::EngineScenario& scenario, std::unique_ptr<zuvo::test::HessianPeer>& peer) {
    if (!zuvo::test::EngineScenario::InChild()) {
        peer = std::make_unique<zuvo::test::HessianPeer>("127.0.0.2");
        EXPECT_TRUE(peer->Ready()) << "the Java peer did not start";
        if (!peer->Ready()) return false;
        scenario.Host("SERVER", "127.0.0.2:" + std::to_string(peer->Port()));
    }
    return scenario.RunBody();
}

// Whether a record matching the key is kept at or after record `after`,
// polled until the deadline.
bool SeenAfter(zuvo::test::EngineRunner& engine, const TraceKey& key, size_t after, int timeoutMs = 60000) {
    return zuvo::test::Eventually(
        [&] {
            const auto& records = engine.Traces().Records();
            for (size_t i = after; i < records.size(); ++i)
                if (zuvo::test::TraceWatch::Matches(records[i], key)) return true;
            return false;
        },
        std::chrono::milliseconds(timeoutMs));
}

ze::CUserInfo Account(const std::string& key, const std::string& email, const std::string& password) {
    ze::CUserInfo in;
    in.SetIntKey(key);
    in.SetEmail(email);
    in.SetPassword(password);
    return in;
}

// A login request's user and password as the peer reads them: the bytes up
// to the first zero of each field.
std::pair<std::string, std::string> PairOf(const CA2CLoginReq& request) {
    return {std::string(request.m_user, strnlen(request.m_user, CA2CLoginReq::USER_SIZE)),
            std::string(request.m_password, strnlen(request.m_password, CA2CLoginReq::PASSWORD_SIZE))};
}

// The CCMP requests of one type the peer received from position `from` on.
std::vector<zuvo::test::ServerPeerControl::SCcmpRequest> RequestsOfType(zuvo::test::ServerPeerControl& control,
                                                                        int type, size_t from = 0) {
    std::vector<zuvo::test::ServerPeerControl::SCcmpRequest> out;
    const auto all = control.CcmpRequests();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].type == type) out.push_back(all[i]);
    return out;
}

std::string PendingLoginUser() { return PairOf(CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo()).first; }

ze::CLoginState LoginState(const std::string& key) {
    ze::CLoginState state;
    EXPECT_TRUE(sc::Core().IntGetLoginState(sc::Key(key), &state));
    return state;
}

TEST(ServerAccountOperations, LoginsAndRetrievalsReachThePeerAndTheirEndsReachTheInternalClient) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(sc::kOneOpenNetwork);
    if (!RunWithServerPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    // The engine joins the open network of its own accord and logs in as
    // the guest (the pending login request at start).
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);
    const std::string own = sc::OpenInternalSession();
    ASSERT_TRUE(sc::Register(own));
    zuvo::test::ClientEvents client(own, true, zuvo::test::ClientEvents::Registration::EngineSide);
    ASSERT_TRUE(client.Registered());
    ASSERT_TRUE(engine.Traces().WaitFor(C2AOf(0, 0), 60000));
    ASSERT_TRUE(client.WaitFor(kLoginCompleteEvent, 1, 30000));
    EXPECT_EQ(LoginState(own).GetLoginState(), ze::LOGIN_STATE_LOGGING_IN_AS_GUEST);

    {
        SCOPED_TRACE("a login: the first 13 bytes of a 20-byte password reach the peer with the user");
        const std::string password = "abcdefghijklmnopqrst";
        const size_t before = engine.Traces().Records().size();
        const size_t loginsBefore = RequestsOfType(control, kCcmpLogin).size();
        const size_t eventsBefore = client.Count(kLoginCompleteEvent);
        ze::CErrorCode out;
        ASSERT_TRUE(sc::Core().IntLogin(Account(own, kKnownUser, password), &out));
        EXPECT_EQ(PairOf(CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo()),
                  std::make_pair(std::string(kKnownUser), password.substr(0, 13)));
        // The login's own transaction, whatever the schedule took before it.
        const std::string id = zuvo::test::WaitForAOTransactionId(engine, kLoginAO, before, 30000);
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(SeenAfter(engine, C2AOf(0, 0), before));
        EXPECT_TRUE(client.WaitFor(kLoginCompleteEvent, eventsBefore + 1, 30000));
        const auto logins = RequestsOfType(control, kCcmpLogin);
        ASSERT_GT(logins.size(), loginsBefore);
        EXPECT_EQ(logins[loginsBefore].fields.at("user"), kKnownUser);
        EXPECT_EQ(logins[loginsBefore].fields.at("password"), password.substr(0, 13));
        const ze::CLoginState state = LoginState(own);
        EXPECT_EQ(state.GetLoginState(), ze::LOGIN_STATE_LOGGING_IN_AS_USER);
        EXPECT_EQ(state.GetStatus(), 0);
        EXPECT_EQ(std::u16string(::CClientPrefs::GetInstance().GetLastUserName()), u"ann@example.org");
    }

    {
        // Logged in: each retrieval is sent at once, and its end sets the
        // status the operation then answers.
        struct SRetrievalCase {
            const char* user;
            int status;
        };
        const SRetrievalCase cases[] = {{kKnownUser, 0}, {kUnknownUser, 18}, {kKnownUser, 0}};
        for (const SRetrievalCase& c : cases) {
            SCOPED_TRACE(std::string("a password retrieval for ") + c.user);
            const size_t before = engine.Traces().Records().size();
            const size_t sentBefore = RequestsOfType(control, kCcmpPasswordRetrieval).size();
            const size_t eventsBefore = client.Count(kPasswordRetrievedEvent);
            ze::CErrorCode out;
            ASSERT_TRUE(sc::Core().IntRetrievePassword(Account(own, c.user, ""), &out));
            ASSERT_FALSE(zuvo::test::WaitForAOTransactionId(engine, kPasswordAO, before, 30000).empty());
            ASSERT_TRUE(SeenAfter(engine, C2AOf(2, c.status), before));
            EXPECT_TRUE(client.WaitFor(kPasswordRetrievedEvent, eventsBefore + 1, 30000));
            ze::CStatus status;
            ASSERT_TRUE(sc::Core().IntGetRetrievePasswordStatus(sc::Key(own), &status));
            EXPECT_EQ(status.GetStatus(), c.status);
            const auto sent = RequestsOfType(control, kCcmpPasswordRetrieval);
            ASSERT_GT(sent.size(), sentBefore);
            EXPECT_EQ(sent[sentBefore].fields.at("user"), c.user);
        }
    }

    {
        SCOPED_TRACE("logins from 8 threads while the engine logs in: every request the peer gets is one pair whole");
        constexpr int kThreads = 8;
        constexpr int kWaves = 8;
        // Users and passwords differ in every pair, so that a request made
        // of one call's user and another's password is told apart.
        auto userOf = [](int t, int wave) {
            return "u" + std::to_string(t) + "." + std::to_string(wave) + "@example.org";
        };
        auto passwordOf = [](int t, int wave) { return "p" + std::to_string(t) + "." + std::to_string(wave) + "#"; };
        std::set<std::pair<std::string, std::string>> submitted;
        for (int t = 0; t < kThreads; ++t)
            for (int wave = 0; wave < kWaves; ++wave) submitted.insert({userOf(t, wave), passwordOf(t, wave)});
        // Besides those: the request pending now, and the guest's, which the
        // engine itself makes pending when the server does not know a user.
        std::set<std::pair<std::string, std::string>> allowed = submitted;
        allowed.insert(PairOf(CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo()));
        allowed.insert(PairOf(CDatabaseManagerGeneric::GuestLoginReq()));
        const size_t loginsBefore = RequestsOfType(control, kCcmpLogin).size();
        std::mutex failuresLock;
        std::vector<std::string> failures;
        // Each wave's calls race each other and the engine's login of the
        // wave before, which is still on its way.
        for (int wave = 0; wave < kWaves; ++wave) {
            const size_t seen = RequestsOfType(control, kCcmpLogin).size();
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    ze::CErrorCode out;
                    if (!sc::Core().IntLogin(Account(own, userOf(t, wave), passwordOf(t, wave)), &out)) {
                        std::lock_guard<std::mutex> hold(failuresLock);
                        failures.push_back(userOf(t, wave));
                    }
                });
            }
            for (std::thread& thread : threads) thread.join();
            EXPECT_TRUE(allowed.count(PairOf(CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo())));
            ASSERT_TRUE(zuvo::test::Eventually([&] { return RequestsOfType(control, kCcmpLogin).size() > seen; }))
                << "wave " << wave;
        }
        EXPECT_TRUE(failures.empty()) << failures.size() << " calls refused";
        auto logins = RequestsOfType(control, kCcmpLogin, 0);
        size_t fromSubmitted = 0;
        for (size_t i = loginsBefore; i < logins.size(); ++i) {
            const std::pair<std::string, std::string> pair{logins[i].fields["user"], logins[i].fields["password"]};
            EXPECT_TRUE(allowed.count(pair)) << pair.first << " / " << pair.second;
            fromSubmitted += submitted.count(pair);
        }
        EXPECT_GE(fromSubmitted, static_cast<size_t>(kWaves) / 2);
    }
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerAccountOperations, AnUnknownUserIsLoggedOutWithTheGuestAccountPending) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(sc::kOneOpenNetwork);
    // Real time: after the refusal the schedule's next login (the guest's)
    // comes 5 s later, long after the client has read the state.
    scenario.TimeScale(1);
    if (!RunWithServerPeer(scenario, peer)) return;
    zuvo::test::ServerPeerControl control;
    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);
    const std::string own = sc::OpenInternalSession();
    ASSERT_TRUE(sc::Register(own));
    zuvo::test::ClientEvents client(own, true, zuvo::test::ClientEvents::Registration::EngineSide);
    ASSERT_TRUE(client.Registered());
    // No network is joined: the server is reached over the wire, and no
    // login has stored a communication server.
    zuvo::test::HoldConnectionManager(engine);
    zuvo::test::WaitForTheFirstServerConnectToEnd(engine);
    CIPAddr server;
    server.SetIPAddress(127, 0, 0, 2);
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_ACCESS, server);
    CRuntimeDatabase::GetInstance().SetLanConnected(true);

    const size_t before = engine.Traces().Records().size();
    const size_t eventsBefore = client.Count(kLoginCompleteEvent);
    ze::CErrorCode out;
    ASSERT_TRUE(sc::Core().IntLogin(Account(own, kUnknownUser, "whatever"), &out));
    ASSERT_FALSE(zuvo::test::WaitForAOTransactionId(engine, kLoginAO, before, 30000).empty());
    ASSERT_TRUE(SeenAfter(engine, C2AOf(0, 18), before));
    ASSERT_TRUE(client.WaitFor(kLoginCompleteEvent, eventsBefore + 1, 30000));
    const ze::CLoginState state = LoginState(own);
    EXPECT_EQ(state.GetLoginState(), ze::LOGIN_STATE_LOGGED_OUT_AS_USER);
    EXPECT_EQ(state.GetStatus(), 18);
    const auto logins = RequestsOfType(control, kCcmpLogin);
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins.front().fields.at("user"), kUnknownUser);
    // The engine makes the guest account its pending login.
    EXPECT_TRUE(zuvo::test::Eventually([] { return PendingLoginUser() == "guest@guest.zuvo.example"; }));
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerAccountOperations, ACriticalOfferDownloadedFromTheWebFixtureIsReadyWithItsPath) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(sc::kOneOpenNetwork);
    if (!RunWithServerPeer(scenario, peer)) return;

    // A signed installer on the download host, and a critical offer of it
    // in every connect reply.
    zuvo::test::SigningKey key;
    ASSERT_TRUE(key.Valid());
    zuvo::test::TrustAsPublisher(key);
    // The set-up program of a version newer than the build's: what the update runs.
    const std::string installer = zuvo::test::NewerSetupProgramImage(64 * 1024);
    download_test::WriteBytes(scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe", installer);
    download_test::WriteBytes(scenario.WebFilesFolder() + "/upd/ZuvoSetup.exe.sig", key.Sign(installer));
    zuvo::test::ServerPeerControl control;
    control.ConnectValue("updateHost", "download.zuvo.example");
    control.ConnectValue("updatePath", "/upd/ZuvoSetup.exe");
    control.ConnectValue("updatePort", "0");
    control.ConnectValue("updateVersion", std::to_string(0x0009000000000000ull));
    control.ConnectValue("updateFlags", "2");
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);

    zuvo::test::EngineRunner engine(zuvo::test::NucleusHost());
    ASSERT_EQ(engine.Start() & 0xFFFF, 0u);
    const std::string own = sc::OpenInternalSession();
    ASSERT_TRUE(sc::Register(own));
    zuvo::test::ClientEvents client(own, true, zuvo::test::ClientEvents::Registration::EngineSide);
    ASSERT_TRUE(client.Registered());
    {
        // Before any connect reply: no offer, nothing downloaded.
        ze::CClientVersionUpdate update;
        ASSERT_TRUE(sc::Core().IntGetClientVersionUpdate(sc::Key(own), &update));
        EXPECT_FALSE(update.GetIsInstallerReady());
        EXPECT_EQ(update.GetInstallerPath(), "");
    }
    // The first login's connect reply offers it; the download ends with the
    // offer announced to the internal client.
    ASSERT_TRUE(client.WaitFor(kVersionUpdateEvent, 1, 60000));
    ze::CClientVersionUpdate update;
    ASSERT_TRUE(sc::Core().IntGetClientVersionUpdate(sc::Key(own), &update));
    EXPECT_EQ(update.GetClientVersionUpdate(), ze::CLIENT_VERSION_UPDATE_CRITICAL);
    EXPECT_TRUE(update.GetIsInstallerReady());
    const std::string path = update.GetInstallerPath();
    // The path names the downloaded installer in the data folder's "Update".
    const std::string host = download_test::HostPath(std::u16string(path.begin(), path.end()));
    EXPECT_EQ(host, download_test::DataPath(u"Update") + "/ZuvoSetup.exe");
    EXPECT_EQ(download_test::ReadBytes(host), installer);
    EXPECT_TRUE(engine.Stop());
}

}  // namespace server_account_test
