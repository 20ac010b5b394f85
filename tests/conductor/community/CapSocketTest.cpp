// The transport alone, driven on a thread of the test as the manager's TCP
// thread drives it: a transaction waiting for its reply ends exactly once,
// whichever of the time-out, the disconnect notice and the cancel ends it,
// and the reply that comes afterwards is dropped; the cookie of the last
// successful call survives a failed one.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CCapSocket.h"
#include "CCapUpdateReq.h"
#include "CommunityTestSupport.h"

namespace cap_socket_test {

using zuvo::test::CapPeer;

// Records every end of a transaction.
class RecordingCapSocket : public CCapSocket {
public:
    void SendReport(EReportState, unsigned, unsigned, unsigned short, const WCHAR*) override {}
    void OnCAPMsgReceived(NStatusDefs::ECStatus status, CCapServerRes* response, unsigned type) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ends.push_back(std::to_string(status) + " " + std::to_string(type) + (response ? " response" : ""));
        delete response;
        m_changed.notify_all();
    }
    bool WaitForEnds(size_t count) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, std::chrono::seconds(60), [&] { return m_ends.size() >= count; });
    }
    std::vector<std::string> Ends() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_ends;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_ends;
};

class CapSocketEnds : public community_test::CommunityTest {
protected:
    void TearDown() override {}  // no manager here
};

TEST_F(CapSocketEnds, AWaitingTransactionEndsOnceWhateverEndsIt) {
    struct Row {
        const char* name;
        void (*end)(CCapSocket&);
        std::string expected;
    };
    const Row rows[] = {
        {"time-out", [](CCapSocket& s) { s.HandleTransactionTimeout(); }, "3 8018"},
        {"disconnect notice", [](CCapSocket& s) { s.OnDisconnect_FromCAPContext(true); }, "42 8018"},
        {"cancel", [](CCapSocket& s) { s.CancelCall(); }, "1 8018"},
    };
    for (const Row& row : rows) {
        RecordingCapSocket socket;
        CCapUpdateReq request;
        m_peer.Spoil(CapPeer::EFault::Hold, 1);
        bool sent = false;
        std::thread tcp([&] { sent = socket.SendCapMsg(&request); });
        ASSERT_TRUE(m_peer.WaitForHeld(1, 60000)) << row.name;
        row.end(socket);
        ASSERT_TRUE(socket.WaitForEnds(1)) << row.name;
        // The reply, released now, comes too late and ends nothing more.
        m_peer.Release();
        tcp.join();
        EXPECT_EQ(socket.Ends(), std::vector<std::string>{row.expected}) << row.name;
        // Only a cancelled call comes back without a reply.
        EXPECT_EQ(sent, row.expected[0] != '1') << row.name;

        // Idle, the notices end nothing; the next transaction is whole.
        socket.OnDisconnect_FromCAPContext(true);
        socket.HandleTransactionTimeout();
        EXPECT_TRUE(socket.SendCapMsg(&request)) << row.name;
        EXPECT_EQ(socket.Ends(), (std::vector<std::string>{row.expected, "0 8018 response"})) << row.name;
    }
}

TEST_F(CapSocketEnds, TheCookieOfTheLastSuccessfulCallSurvivesAFailedOne) {
    RecordingCapSocket socket;
    CCapUpdateReq request;
    m_peer.SetCookie("JSESSIONID=first");
    ASSERT_TRUE(socket.SendCapMsg(&request));
    m_peer.SetCookie("JSESSIONID=second");
    m_peer.Spoil(CapPeer::EFault::Drop, 1);
    EXPECT_FALSE(socket.SendCapMsg(&request));
    WCHAR cookie[128];
    socket.GetCookie(cookie);
    EXPECT_EQ(community_test::Narrow(cookie), "JSESSIONID=first");
    EXPECT_EQ(socket.Ends(), (std::vector<std::string>{"0 8018 response", "1 8018"}));
}

}  // namespace cap_socket_test
