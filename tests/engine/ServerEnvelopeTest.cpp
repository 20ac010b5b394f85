// The Server Resource's envelope of the CCMP exchanges: the engine's header,
// the reply checks, and a password retrieval against the Java peer playing
// the service's CCMP side, with replies the peer spoils on request.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EngineHold.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CCommonDBman.h"
#include "CCoreMsg.h"
#include "CRuntimeDatabase.h"
#include "CServerResource.h"
#include "CThreadsMan.h"
#include "ITrigger.h"
#include "CTechWinDatabase.h"
#include "CZuvoHessian.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "Eventually.h"
#include "EngineScenario.h"
#include "HessianPeer.h"
#include "HessianValues.h"
#include "ServerPeerControl.h"
#include "ServerWaits.h"

namespace server_envelope_test {

using zuvo::test::TraceKey;

std::string Hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

using zuvo::test::WaitForAOTransactionId;
using zuvo::test::WaitForTheFirstServerConnectToEnd;

TEST(ServerEnvelopeHeader, ALoginHeaderIsTheDocumentedBytes) {
    unsigned char header[42];
    CServerResource::WriteCcmpHeader(header, 9, 7, 8, 17, 100);
    // Mark, client id 7, user id 8, eight zero bytes, sub-type 2, 2, 3,
    // session id 17, 5, 6, 7, type 9, packet length 100.
    EXPECT_EQ(Hex(header, sizeof header),
              "1a"
              "07000000"
              "08000000"
              "0000000000000000"
              "02"
              "02"
              "03000000"
              "11000000"
              "05"
              "06000000"
              "07000000"
              "0900"
              "64000000");
    // Sub-types: 2 for types 9 and 21, 3 for 19, 1 for every other.
    const std::pair<WORD, unsigned> subTypes[] = {{9, 2}, {21, 2}, {19, 3}, {8, 1}, {10, 1}, {13, 1}, {3, 1}};
    for (const auto& [type, sub] : subTypes) {
        CServerResource::WriteCcmpHeader(header, type, 0, 0, 0, 0);
        EXPECT_EQ(header[17], sub) << type;
    }
}

TEST(ServerEnvelopeHeader, RepliesAreCheckedBeforeAnythingIsTakenFromThem) {
    unsigned char reply[42 + 3] = {};
    CServerResource::WriteCcmpHeader(reply, 10, 1, 2, 17, 3);
    struct SCase {
        const char* what;
        size_t length;
        DWORD session;
        WORD type;
        int byteAt;  // -1: unchanged
        unsigned char value;
        int64_t expected;
    };
    const SCase cases[] = {
        {"good", 45, 17, 10, -1, 0, 3},
        {"too short", 41, 17, 10, -1, 0, -1},
        {"another first byte", 45, 17, 10, 0, 27, -1},
        {"another session id", 45, 18, 10, -1, 0, -1},
        {"another type", 45, 17, 9, -1, 0, -1},
        {"length field too large", 45, 17, 10, 38, 4, -1},
        {"length field too small", 45, 17, 10, 38, 2, -1},
        {"length field of 4 GiB", 45, 17, 10, 41, 0xFF, -1},
        {"exactly the header, length 0", 42, 17, 10, 38, 0, 0},
    };
    for (const SCase& c : cases) {
        unsigned char copy[sizeof reply];
        std::memcpy(copy, reply, sizeof reply);
        if (c.byteAt >= 0) copy[c.byteAt] = c.value;
        EXPECT_EQ(CServerResource::CheckCcmpReply(copy, c.length, c.session, c.type), c.expected) << c.what;
    }
    EXPECT_EQ(CServerResource::CheckCcmpReply(nullptr, 0, 0, 0), -1);
}

TEST(ServerEnvelope, PasswordRetrievalAgainstThePeerWithSpoiledReplies) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    // Each case's posts (eleven for the HTTP errors) run in real time inside
    // the transaction's rescue time: 30 s of it, not the 1.5 s of the usual
    // scale, which a loaded machine outlasts.
    scenario.TimeScale(1);
    if (!zuvo::test::EngineScenario::InChild()) {
        peer = std::make_unique<zuvo::test::HessianPeer>("127.0.0.2");
        ASSERT_TRUE(peer->Ready()) << "the Java peer did not start";
        scenario.Host("SERVER", "127.0.0.2:" + std::to_string(peer->Port()));
    }
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnectToEnd(engine);
    CIPAddr server;
    server.SetIPAddress(127, 0, 0, 2);
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_ACCESS, server);
    // The schedule step after each exchange sends a topology report: wired,
    // to the peer.
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_COMMUNICATION, server);
    CRuntimeDatabase::GetInstance().SetLanConnected(true);
    CRuntimeDatabase::GetInstance().SetReqPassUserName(u"ann@example.org");
    zuvo::test::ServerPeerControl peerControl;

    struct SCase {
        const char* mode;
        int count;
        unsigned status;  // of C2A 2
        size_t requests;  // sent for it
    };
    const SCase cases[] = {
        {"", 0, 0, 1},       {"unknown", 1, 18, 1},  {"garbage", 1, 27, 1},    {"exact42", 1, 27, 1},
        {"short", 1, 0, 2},  {"firstByte", 1, 0, 2}, {"session", 1, 0, 2},     {"type", 1, 0, 2},
        {"longer", 1, 0, 2}, {"shorter", 1, 0, 2},   {"httpError", 11, 1, 11},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CRuntimeDatabase::GetInstance().SetSCMLoginFlag(true);
        if (c.count) peerControl.Ccmp(c.mode, c.count);
        const size_t before = peerControl.CcmpRequests().size();
        engine.Traces().Clear();
        CCoreMsg::Send(CORE_MSG_RETRIEVE_PASSWORD, 0, nullptr);
        EXPECT_TRUE(engine.Traces().WaitFor(
            TraceKey{6, 39, 431, std::vector<std::string>{"2", std::to_string(c.status)}}, 60000));
        // After the 11 failures the login flag is clear, and the schedule step
        // that follows may already be sending a login's access requests.
        if (c.status == 1) EXPECT_GE(peerControl.CcmpRequests().size() - before, c.requests);
        else EXPECT_EQ(peerControl.CcmpRequests().size() - before, c.requests);
        EXPECT_FALSE(CServerResource::GetInstance().IsPasswordPending());
    }
    // The step that failed 11 times cleared the server login flag.
    EXPECT_FALSE(CRuntimeDatabase::GetInstance().IsSCMLoginFlag());
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerEnvelope, AReplyHeldPastTheRescueTimeIsAbandonedAndTheNextTransactionStarts) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!zuvo::test::EngineScenario::InChild()) {
        peer = std::make_unique<zuvo::test::HessianPeer>("127.0.0.2");
        ASSERT_TRUE(peer->Ready()) << "the Java peer did not start";
        scenario.Host("SERVER", "127.0.0.2:" + std::to_string(peer->Port()));
    }
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnectToEnd(engine);
    CIPAddr server;
    server.SetIPAddress(127, 0, 0, 2);
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_ACCESS, server);
    // The schedule step after each exchange sends a topology report: wired,
    // to the peer.
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_COMMUNICATION, server);
    CRuntimeDatabase::GetInstance().SetLanConnected(true);
    CRuntimeDatabase::GetInstance().SetReqPassUserName(u"ann@example.org");
    CRuntimeDatabase::GetInstance().SetSCMLoginFlag(true);
    zuvo::test::ServerPeerControl peerControl;
    // Held far beyond the 30 s rescue time at the body's time scale (1.5 s);
    // the post's own time-out is real time and longer still.
    peerControl.Ccmp("hold:20000", 1);
    const size_t before = engine.Traces().Records().size();
    CCoreMsg::Send(CORE_MSG_RETRIEVE_PASSWORD, 0, nullptr);
    CCoreMsg::Send(CORE_MSG_TOPOLOGY_DUE, 0, nullptr);
    const std::string id = WaitForAOTransactionId(engine, 14, before);
    ASSERT_FALSE(id.empty());
    // The rescue timer makes the Server Resource abandon the call; the
    // retries stop at the cancel event, the exchange ends as failed, the
    // transaction ends on the AO response and a queued one starts.
    EXPECT_TRUE(engine.Traces().WaitForSequence(
        {TraceKey{0, 53, 633, std::vector<std::string>{id, "14"}}, TraceKey{0, 55, 663, std::vector<std::string>{"1"}},
         TraceKey{0, 64, 726, std::vector<std::string>{id, "1"}}, TraceKey{0, 64, 731, std::nullopt}},
        30000));
    // One attempt was made and abandoned; no retry of that step reached the
    // server. The retrieval is still pending, so the schedule step that
    // follows the exchange sends it once more; its reply ends the pending
    // retrieval.
    size_t failedEnd = 0;
    {
        // From the AO to the failed end of its exchange exactly one call
        // started (647; the threads' records interleave, so counted from
        // the moment the AO was sent).
        // The failed end counted to is the one after this transaction's
        // rescue: an earlier exchange's end may be recorded after the AO.
        const auto& records = engine.Traces().Records();
        size_t rescue = before;
        while (
            rescue < records.size() &&
            !zuvo::test::TraceWatch::Matches(records[rescue], TraceKey{0, 53, 633, std::vector<std::string>{id, "14"}}))
            ++rescue;
        size_t at = rescue;
        while (at < records.size() &&
               !zuvo::test::TraceWatch::Matches(records[at], TraceKey{0, 55, 663, std::vector<std::string>{"1"}}))
            ++at;
        size_t calls = 0;
        for (size_t i = before; i < at && i < records.size(); ++i)
            if (zuvo::test::TraceWatch::Matches(records[i], TraceKey{0, 55, 647, std::nullopt})) ++calls;
        EXPECT_LT(at, records.size());
        EXPECT_EQ(calls, 1u);
        // Abandoned, not failed: the cancel stopped the retries at their
        // first step, so the step was not given up (which would clear the
        // login and report the retrieval failed).
        for (size_t i = rescue; i < at && i < records.size(); ++i)
            EXPECT_FALSE(zuvo::test::TraceWatch::Matches(records[i], TraceKey{0, 56, 671, std::nullopt}))
                << "the abandoned step's retries ran out (record " << i << ")";
        failedEnd = at;
    }
    // The resend's successful end is one recorded after the abandoned
    // exchange's failed end (the first connect's own end came before it).
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        const auto& records = engine.Traces().Records();
        for (size_t i = failedEnd; i < records.size(); ++i)
            if (zuvo::test::TraceWatch::Matches(records[i], TraceKey{0, 55, 664, std::vector<std::string>{"1", "0"}}))
                return true;
        return false;
    }));
    EXPECT_GE(peerControl.CcmpRequests().size(), 2u);
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerEnvelope, OnePasswordExchangeLeavesItsReportsForTheTechnicianWindow) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    // The exchange, in real time, inside the rescue time (see above).
    scenario.TimeScale(1);
    scenario.TechnicianWindow(true);
    if (!zuvo::test::EngineScenario::InChild()) {
        peer = std::make_unique<zuvo::test::HessianPeer>("127.0.0.2");
        ASSERT_TRUE(peer->Ready()) << "the Java peer did not start";
        scenario.Host("SERVER", "127.0.0.2:" + std::to_string(peer->Port()));
    }
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnectToEnd(engine);
    CIPAddr server;
    server.SetIPAddress(127, 0, 0, 2);
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_ACCESS, server);
    // The schedule step after each exchange sends a topology report: wired,
    // to the peer.
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_COMMUNICATION, server);
    CRuntimeDatabase::GetInstance().SetLanConnected(true);
    CRuntimeDatabase::GetInstance().SetReqPassUserName(u"ann@example.org");
    CRuntimeDatabase::GetInstance().SetSCMLoginFlag(true);
    CTechWinDatabase::GetInstance().ClearBaseReportList();
    const size_t before = engine.Traces().Records().size();
    CCoreMsg::Send(CORE_MSG_RETRIEVE_PASSWORD, 0, nullptr);
    const std::string id = WaitForAOTransactionId(engine, 14, before);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(engine.Traces().WaitFor(TraceKey{0, 64, 726, std::vector<std::string>{id, "1"}}, 60000));

    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    std::vector<std::string> seen;
    for (CC2AMsg* msg : reports) {
        if (auto* r = dynamic_cast<CC2AServerResReportMsg*>(msg)) {
            seen.push_back("server " + std::to_string(r->m_report.GetReportType()) + " " +
                           std::to_string(r->m_report.GetData()));
        } else if (auto* c = dynamic_cast<CC2ACCMPReportMsg*>(msg)) {
            std::string cookie;
            for (char16_t ch : std::u16string(c->m_report.GetReceivedSetCookie().c_str()))
                cookie += static_cast<char>(ch);
            seen.push_back("ccmp " + std::to_string(c->m_report.GetState()) + " " +
                           std::to_string(c->m_report.GetID()) + " " + std::to_string(c->m_report.GetDataSize()) + " " +
                           std::to_string(c->m_report.GetExpectedLen()) + " " +
                           std::to_string(c->m_report.GetResult()) + " " + cookie);
        }
        delete msg;
    }
    // The cookie of a report is the last reply's: none yet when connecting.
    // The schedule step's reports follow the exchange's.
    const std::vector<std::string> expected = {"server 4 4",
                                               "server 1 1",
                                               "server 2 10",
                                               "ccmp 0 10 " + std::to_string(0x0200007Fu) + " 80 0 ",
                                               "server 3 0",
                                               "server 1 0",
                                               "ccmp 5 10 0 0 0 HSID=peer42; Path=/"};
    // A schedule step that ran just before the AO may have left its own
    // reports first: the exchange's begin with its AO's announcement.
    seen.erase(seen.begin(), std::find(seen.begin(), seen.end(), "server 4 4"));
    ASSERT_GE(seen.size(), expected.size());
    seen.resize(expected.size());
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(engine.Stop());
}

TEST(ServerEnvelope, TheExitTriggerStopsTheRetriesAtTheNextStep) {
    std::unique_ptr<zuvo::test::HessianPeer> peer;
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    // Real time: no rescue timer fires while the attempts are held.
    scenario.TimeScale(1);
    if (!zuvo::test::EngineScenario::InChild()) {
        peer = std::make_unique<zuvo::test::HessianPeer>("127.0.0.2");
        ASSERT_TRUE(peer->Ready()) << "the Java peer did not start";
        scenario.Host("SERVER", "127.0.0.2:" + std::to_string(peer->Port()));
    }
    if (!scenario.RunBody()) return;
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::HoldConnectionManager(engine);
    WaitForTheFirstServerConnectToEnd(engine);
    CIPAddr server;
    server.SetIPAddress(127, 0, 0, 2);
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_ACCESS, server);
    // The schedule step after each exchange sends a topology report: wired,
    // to the peer.
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_COMMUNICATION, server);
    CRuntimeDatabase::GetInstance().SetLanConnected(true);
    CRuntimeDatabase::GetInstance().SetReqPassUserName(u"ann@example.org");
    CRuntimeDatabase::GetInstance().SetSCMLoginFlag(true);
    zuvo::test::ServerPeerControl peerControl;
    // Every attempt is held a while and then fails (the reply's first byte).
    peerControl.Ccmp("hold:300,firstByte", 11);
    CCoreMsg::Send(CORE_MSG_RETRIEVE_PASSWORD, 0, nullptr);
    bool reached = false;
    for (int i = 0; i < 2000 && !reached; ++i) {
        reached = peerControl.CcmpRequests().size() >= 1;
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(reached);
    CThreadsMan::GetInstance().GetExitTrigger()->Set();
    EXPECT_TRUE(engine.Traces().WaitFor(TraceKey{0, 55, 663, std::vector<std::string>{"1"}}, 30000));
    // The attempt on the wire ended; at most one more was made before the
    // poll, and the schedule step after the exchange makes one first attempt
    // of the retrieval still pending before it polls again.
    const size_t requests = peerControl.CcmpRequests().size();
    EXPECT_GE(requests, 1u);
    EXPECT_LE(requests, 3u);
    EXPECT_TRUE(engine.Stop());
}

}  // namespace server_envelope_test
