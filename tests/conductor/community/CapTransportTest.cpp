// Community transactions through the manager to the community peer on
// 127.0.0.3, reached through the APP entry at port 80's routing: one at a
// time and in order, every way a reply can be wrong with the status and
// number of attempts it gives, a reply held past the transaction timer, the
// technician window's reports, and a window the manager must not post to.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CCapConReq.h"
#include "CCapRegUsrReq.h"
#include "CCapUpdateReq.h"
#include "CCapUsersDataLocationReq.h"
#include "CommunityTestSupport.h"
#include "ForeignWindow.h"
#include "ServerProcess.h"
#include "platform/Sync.h"
#include "platform/ui/User.h"

namespace cap_transport_test {

using community_test::CommunityTest;
using zuvo::test::CapPeer;

TEST_F(CommunityTest, RequestsQueuedTogetherGoOneAtATimeAndTheirResultsArriveInOrder) {
    CCapMan& man = CCapMan::GetInstance();
    ASSERT_TRUE(man.SetHandle(m_window.Handle()));
    // The first reply is held: the others must wait for its end.
    m_peer.Spoil(CapPeer::EFault::Hold, 1);
    man.SendCapMsg(new CCapConReq(community_test::kClient, community_test::kUser, community_test::kSession), false);
    man.SendCapMsg(new CCapUpdateReq(), false);
    auto* located = new CCapUsersDataLocationReq(1);
    located->SetCNUID(51, 1, 0);
    man.SendCapMsg(located, false);
    ASSERT_TRUE(m_peer.WaitForHeld(1, 60000));
    // Waiting requests: one sent only when the queue is idle is dropped.
    EXPECT_FALSE(man.IsQEmpty());
    EXPECT_EQ(man.GetCapIdInQ(), 8018);
    man.SendCapMsg(new CCapUpdateReq(), true);
    // The held call is recorded once answered: nothing else went out.
    EXPECT_EQ(m_peer.Requests().size(), 0u) << "a request went out while the first waited for its reply";
    EXPECT_TRUE(m_window.Messages().empty());

    m_peer.Release();
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, 3));
    EXPECT_EQ(Results(), (std::vector<std::string>{"0 8022", "0 8018", "0 8025"}));
    std::vector<uint16_t> types;
    for (const auto& r : m_peer.Requests()) types.push_back(r.type);
    EXPECT_EQ(types, (std::vector<uint16_t>{8022, 8018, 8025}));
    const auto first = m_peer.Requests().at(0);
    EXPECT_EQ(first.clientId, community_test::kClient);
    EXPECT_EQ(first.userId, community_test::kUser);
    EXPECT_EQ(first.sessionId, community_test::kSession);
    EXPECT_TRUE(first.fault.empty()) << first.fault;
    EXPECT_TRUE(man.IsQEmpty());

    // A disconnect notice while no transaction waits changes nothing.
    man.OnDisconnect(true, 0);
    man.SendCapMsg(new CCapUpdateReq(), false);
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, 4));
    EXPECT_EQ(Results().back(), "0 8018");
    EXPECT_EQ(m_window.Messages(CCapMan::WM_CAP_ASYNC_EVENT).size(), 4u);
}

// Each way a reply can be wrong, with the status that reaches the window:
// a resendable request with three transaction retries is tried three times,
// one without the resend flag once.
TEST_F(CommunityTest, EveryWrongReplyEndsWithItsStatusAfterTheAllowedAttempts) {
    struct Row {
        CapPeer::EFault fault;
        unsigned status;
    };
    const Row rows[] = {
        {CapPeer::EFault::Short, 50},      {CapPeer::EFault::Mark, 50},       {CapPeer::EFault::Session, 50},
        {CapPeer::EFault::Type, 50},       {CapPeer::EFault::LyingLength, 4}, {CapPeer::EFault::ExtraByte, 4},
        {CapPeer::EFault::Undecodable, 4}, {CapPeer::EFault::Fault, 1},       {CapPeer::EFault::String, 1},
        {CapPeer::EFault::HttpError, 1},   {CapPeer::EFault::Drop, 1},
    };
    CCapMan& man = CCapMan::GetInstance();
    ASSERT_TRUE(man.SetHandle(m_window.Handle()));
    CAppNetProf::GetInstance().SetTransReties(3);
    // Each attempt opens with a "Connecting" report; a dropped call is
    // never answered, so the peer keeps no record of it.
    CConductorDatabase::GetInstance().SetIsTechWinOpen(true);
    size_t results = 0;
    for (const Row& row : rows) {
        for (const bool resend : {true, false}) {
            const std::string name = CapPeer::FaultName(row.fault) + (resend ? " resendable" : " not resendable");
            const unsigned attempts = resend ? 3 : 1;
            const size_t reportsBefore = ConnectingReports();
            m_peer.ClearRequests();
            m_peer.Spoil(row.fault, attempts);
            if (resend) man.SendCapMsg(new CCapUpdateReq(), false);
            else
                man.SendCapMsg(new CCapRegUsrReq(u"ann@example.org", u"Ann", u"pw1234", u"", 9, ePrivLevelFriends,
                                                 ePrivLevelNobody),
                               false);
            ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, ++results)) << name;
            EXPECT_EQ(Results().back(), std::to_string(row.status) + " " + (resend ? "8018" : "8021")) << name;
            EXPECT_EQ(ConnectingReports() - reportsBefore, attempts) << name;
            if (row.fault != CapPeer::EFault::Drop) {
                EXPECT_EQ(m_peer.Requests().size(), attempts) << name;
            }
        }
    }
    // Every spoiled reply was used up: the next transaction succeeds at once.
    m_peer.ClearRequests();
    man.SendCapMsg(new CCapUpdateReq(), false);
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, ++results));
    EXPECT_EQ(Results().back(), "0 8018");
    EXPECT_EQ(m_peer.Requests().size(), 1u);
}

TEST_F(CommunityTest, TheRetryCountBoundsTheAttemptsOfOneRequest) {
    struct Row {
        short retries;
        unsigned attempts;
    };
    const Row rows[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
    CCapMan& man = CCapMan::GetInstance();
    ASSERT_TRUE(man.SetHandle(m_window.Handle()));
    size_t results = 0;
    for (const Row& row : rows) {
        CAppNetProf::GetInstance().SetTransReties(row.retries);
        m_peer.ClearRequests();
        m_peer.Spoil(CapPeer::EFault::Short, 5);
        man.SendCapMsg(new CCapUpdateReq(), false);
        ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, ++results)) << row.retries;
        EXPECT_EQ(Results().back(), "50 8018") << row.retries;
        EXPECT_EQ(m_peer.Requests().size(), row.attempts) << row.retries;
        m_peer.Spoil(CapPeer::EFault::None, 0);
    }
}

// At time scale 20 the 30 s transaction timer takes 1.5 s.
class HeldReply : public CommunityTest {
protected:
    HeldReply() : CommunityTest("20") {}
};

TEST_F(HeldReply, IsCancelledByTheTransactionTimerAndTheRetrySucceeds) {
    ASSERT_EQ(zuvo::timescale::Scale(), 20.0);
    CCapMan& man = CCapMan::GetInstance();
    ASSERT_TRUE(man.SetHandle(m_window.Handle()));
    // Retries to spare: a retry slowed past the short timer on a loaded
    // machine is cancelled too and tried again.
    CAppNetProf::GetInstance().SetTransReties(4);
    m_peer.Spoil(CapPeer::EFault::Hold, 1);
    man.SendCapMsg(new CCapUpdateReq(), false);
    ASSERT_TRUE(m_peer.WaitForHeld(1, 60000));
    // The timer cancels the held call; the retry is answered.
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, 1));
    EXPECT_EQ(Results(), (std::vector<std::string>{"0 8018"}));
    EXPECT_GE(m_peer.Requests().size(), 1u);
    EXPECT_EQ(m_peer.Held(), 1u);  // still held: the success came from a retry
    m_peer.Release();
    EXPECT_TRUE(m_peer.WaitForRequests(2, 60000));  // the held attempt, answered too late
}

TEST_F(CommunityTest, TheTechnicianWindowHearsEachTransactionsReportsOnlyWhileOpen) {
    CCapMan& man = CCapMan::GetInstance();
    ASSERT_TRUE(man.SetHandle(m_window.Handle()));
    m_peer.SetCookie("JSESSIONID=abc123");
    CConductorDatabase::GetInstance().SetIsTechWinOpen(true);
    // The first transaction learns the cookie; the second's reports carry it.
    man.SendCapMsg(new CCapUpdateReq(), false);
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, 1));
    man.SendCapMsg(new CCapUpdateReq(), false);
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, 2));
    std::vector<std::string> reports;
    for (const auto& p : m_window.Messages(CCapMan::WM_CAP_REPORT)) reports.push_back(p.note);
    const std::string address = std::to_string(0x0300007Fu);  // 127.0.0.3, first byte lowest
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports[0], "0|8018|" + address + "|80|0|");
    EXPECT_EQ(reports[2], "5|8018|0|0|0|JSESSIONID=abc123");
    EXPECT_EQ(reports[3], "0|8018|" + address + "|80|0|JSESSIONID=abc123");
    // Receiving: the payload's length and that length with the header.
    const std::string receiving = reports[4];
    EXPECT_EQ(receiving.rfind("3|8018|", 0), 0u) << receiving;
    const size_t at = receiving.find('|', 7);
    const unsigned payloadLength = static_cast<unsigned>(std::stoul(receiving.substr(7, at - 7)));
    EXPECT_GT(payloadLength, 0u);
    EXPECT_EQ(receiving, "3|8018|" + std::to_string(payloadLength) + "|" + std::to_string(payloadLength + 42) +
                             "|0|JSESSIONID=abc123");
    EXPECT_EQ(reports[5], "5|8018|0|0|0|JSESSIONID=abc123");

    // Closed: nothing but the result.
    CConductorDatabase::GetInstance().SetIsTechWinOpen(false);
    man.SendCapMsg(new CCapUpdateReq(), false);
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, 3));
    EXPECT_EQ(m_window.Messages(CCapMan::WM_CAP_REPORT).size(), 6u);
}

TEST_F(CommunityTest, NoWindowOrAnotherProcesssWindowIsRefusedAndResultsAreDeleted) {
    CCapMan& man = CCapMan::GetInstance();
    EXPECT_FALSE(man.SetHandle(nullptr));
    zuvo::test::ForeignWindow foreign(m_root.Path());
    ASSERT_NE(foreign.Handle(), nullptr);
    EXPECT_TRUE(IsWindow(foreign.Handle()));  // seen across processes
    EXPECT_FALSE(man.SetHandle(foreign.Handle()));
    EXPECT_EQ(foreign.Close(), 0);

    // Without a window the results, reports and their objects are deleted
    // (ASan sees any leak). The second request is sent only once the first
    // transaction has ended.
    CConductorDatabase::GetInstance().SetIsTechWinOpen(true);
    man.SendCapMsg(new CCapUpdateReq(), false);
    man.SendCapMsg(new CCapUpdateReq(), false);
    ASSERT_TRUE(m_peer.WaitForRequests(2, 60000));
    EXPECT_TRUE(m_window.Messages().empty());
}

// The peer as a program of its own (zuvo-cap-peer, the demo's): it takes the
// ids every request must carry from the connect request, so a request before
// the first connect is refused and those after it are answered; at its stop
// it lists what it received.
TEST_F(CommunityTest, TheProgramPeerTakesItsIdsFromTheConnectAndListsItsRequestsAtItsStop) {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zuvo-cap-peer").string();
    zuvo::test::ServerProcess process({program});
    std::string line;
    ASSERT_TRUE(process.ReadLine(line, 60000));
    ASSERT_EQ(line.rfind("READY ", 0), 0u) << line;
    m_hosts = "APP=127.0.0.3:" + line.substr(6) + "\n";
    WriteHosts();
    CCapMan& man = CCapMan::GetInstance();
    ASSERT_TRUE(man.SetHandle(m_window.Handle()));
    CAppNetProf::GetInstance().SetTransReties(1);

    man.SendCapMsg(new CCapUpdateReq(), false);
    man.SendCapMsg(new CCapConReq(community_test::kClient, community_test::kUser, community_test::kSession), false);
    man.SendCapMsg(new CCapUpdateReq(), false);
    ASSERT_TRUE(m_window.WaitForCount(CCapMan::WM_CAP_ASYNC_EVENT, 3));
    EXPECT_EQ(Results(), (std::vector<std::string>{"1 8018", "0 8022", "0 8018"}));

    ASSERT_TRUE(process.Stop(60000));
    // The refused request is listed before its type was read.
    std::vector<std::string> received;
    while (process.ReadLine(line, 10000) && line != "STOPPED") received.push_back(line);
    EXPECT_EQ(line, "STOPPED");
    const std::string ids = "client=" + std::to_string(community_test::kClient) +
                            "|user=" + std::to_string(community_test::kUser) +
                            "|session=" + std::to_string(community_test::kSession);
    EXPECT_EQ(received, (std::vector<std::string>{"REQUEST 0|fault=header field client id", "REQUEST 8022|" + ids,
                                                  "REQUEST 8018"}));
}

}  // namespace cap_transport_test
