// The community logic's key download: an update response's stamps start it,
// its timer 1 rescues a hanging one, and Terminate ends a running one.
#include <string>

#include "CCapLogic.h"
#include "CCapUpdateRes.h"
#include "CKeySharing.h"
#include "CommunityTestSupport.h"

namespace {

std::string LogicKeysLe(uint64_t v, unsigned width) {
    std::string out;
    for (unsigned i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// An update reply carrying only the users list and the key stamps.
bool MakeKeysUpdate(CCapUpdateRes& update, uint64_t privateStamp, uint64_t publicStamp) {
    const std::string users = LogicKeysLe(0, 2) + LogicKeysLe(1000, 2);
    const std::string stamps = LogicKeysLe(privateStamp, 8) + LogicKeysLe(publicStamp, 8);
    const std::string body = LogicKeysLe(2, 1) + LogicKeysLe(38, 2) + LogicKeysLe(users.size() + 4, 2) + users +
                             LogicKeysLe(39, 2) + LogicKeysLe(stamps.size() + 4, 2) + stamps;
    update.SetMsgId(8018);
    return update.DeSerialize(reinterpret_cast<const unsigned char*>(body.data()), static_cast<unsigned>(body.size()),
                              8) &&
           update.VerifyData();
}

// 300 s of rescue take 1 s.
class CapLogicKeys : public community_test::CommunityTest {
protected:
    CapLogicKeys() : CommunityTest("300") {}
    void SetUp() override {
        CommunityTest::SetUp();
        NConductorGlobals::KeySharing.Clear();
    }
    void TearDown() override {
        CCapLogic::GetInstance().Terminate();
        CommunityTest::TearDown();
    }
    bool WaitForIdle() const {
        return community_test::Eventually([] { return !CCapLogic::GetInstance().IsRetrievingKeys(); });
    }
};

TEST_F(CapLogicKeys, AnUpdateStartsTheDownloadTheRescueTimerEndsAHangingOneAndTerminateARunningOne) {
    CCapLogic& logic = CCapLogic::GetInstance();
    zuvo::test::SCapPeerKeysReply complete;
    complete.stamp = 10;
    complete.entries = {{7, "seven", 1}};
    m_peer.SetKeysReply(1, complete);
    CCapUpdateRes first;
    ASSERT_TRUE(MakeKeysUpdate(first, 10, 0));
    logic.HandleKeysUpdate(&first);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PRIVATE), 10u);
    EXPECT_EQ(NConductorGlobals::KeySharing.GetTable(KEY_SHARING_TABLE_PRIVATE).count(7), 1u);
    EXPECT_EQ(logic.GetCurrentKeysRetrieveState(), KEYS_RETRIEVE_IDLE);

    // Table 2 hangs: the logic's timer 1 ends it.
    zuvo::test::SCapPeerKeysReply silent;
    silent.form = zuvo::test::SCapPeerKeysReply::EForm::Silent;
    m_peer.SetKeysReply(2, silent);
    CCapUpdateRes second;
    ASSERT_TRUE(MakeKeysUpdate(second, 10, 20));
    logic.HandleKeysUpdate(&second);
    ASSERT_TRUE(m_peer.WaitForKeysHeld(1, 30000));
    EXPECT_EQ(logic.GetCurrentKeysRetrieveState(), KEYS_RETRIEVE_PUBLIC);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(NConductorGlobals::KeySharing.GetStamp(KEY_SHARING_TABLE_PUBLIC), 0u);

    // Held again, until the logic stops: its Terminate waits for the thread.
    logic.HandleKeysRetrieve(KEY_SHARING_TABLE_PUBLIC);
    ASSERT_TRUE(m_peer.WaitForKeysHeld(2, 30000));
    logic.Terminate();
    EXPECT_FALSE(logic.IsRetrievingKeys());
    EXPECT_EQ(m_peer.KeyRequests().size(), 3u);
}

}  // namespace
