// The community stores against the community peer: what each asks the
// server for and when (on a fake since-boot clock where it throttles), what
// it keeps of the replies, and the pictures dropped with old entries. The
// test window hands each reply to its store, as the community logic will on
// the window thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CCapGetAPOwnerDataRes.h"
#include "CCapUsersDataLocationRes.h"
#include "CCapUsersDataRes.h"
#include "CCommunityStores.h"
#include "CommunityTestSupport.h"
#include "NFileOpers.h"
#include "SGuiAPInfo.h"
#include "platform/Paths.h"
#include "platform/TimeScale.h"
#include "platform/ui/afx/CString.h"

namespace {

using zuvo::test::CapPeer;

// Stores keep picture paths in the program's own form; this turns one into a path of the host,
// which std::filesystem can look up.
std::string StoresHost(const CZuvoString& path) {
    std::string host;
    zuvo::fs::ToHostPath(path, host);
    return host;
}

// Builds a user for the peer's script. The nick is part of both picture bodies, so the pictures of
// two users differ. ownedAp stays 0 for users to whom a test gives no access point.
zuvo::test::SCapPeerUser StoresUser(uint32_t id, const std::string& nick, uint64_t ownedAp = 0) {
    zuvo::test::SCapPeerUser u;
    u.id = id;
    u.nick = nick;
    u.icon = "GIF89a-icon-" + nick;
    u.large = "GIF89a-large-" + nick;
    u.ownedAp = ownedAp;
    return u;
}

// The stores are singletons that outlive a test, so they are emptied both before and after each
// one. Replies are routed to them by type, and a test reads the stores only after Sent has waited
// for the reply.
class CommunityStores : public community_test::CommunityStoresTest {
protected:
    void SetUp() override {
        community_test::CommunityStoresTest::SetUp();
        ClearStores();
        // The dynamic type of the reply picks its store; a reply of another type is ignored here.
        // The caller deletes the reply as soon as this function returns, so it must not be deleted
        // here.
        HandRepliesTo([this](CCapServerRes* response) {
            if (auto* users = dynamic_cast<CCapUsersDataLocationRes*>(response))
                CUsersMan::GetInstance().UsersInfoArrived(users);
            else if (auto* spots = dynamic_cast<CCapUsersDataRes*>(response))
                CSpotsMan::GetInstance().UsersInfoArrived(spots);
            else if (auto* owners = dynamic_cast<CCapGetAPOwnerDataRes*>(response)) {
                CString mine = CAPsMan::GetInstance().NewAPInfoArrived(owners);
                m_mine = community_test::Narrow(static_cast<const WCHAR*>(mine));
            }
        });
    }
    void TearDown() override {
        // The base fixture terminates the manager, so the stores are emptied only after its
        // transactions have ended.
        community_test::CommunityStoresTest::TearDown();
        ClearStores();
    }
    static void ClearStores() {
        CUsersMan::GetInstance().Clear();
        // The time of the last users' request is reset along with the entries, so that a request
        // of an earlier test cannot hold back the first one here.
        CUsersMan::GetInstance().ZeroLastUpdateTime();
        CSpotsMan::GetInstance().Clear();
        CAPsMan::GetInstance().Clear();
        CConductorDatabase::GetInstance().SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
    }
    // The reply to the n-th request, which the peer read without fault.
    zuvo::test::SCapPeerRequest Sent(size_t n) {
        // This method hides the base's of the same name, so the call must be qualified or it would
        // call itself without end.
        zuvo::test::SCapPeerRequest request = community_test::CommunityStoresTest::Sent(n);
        EXPECT_TRUE(request.fault.empty()) << request.fault;
        return request;
    }

    // What NewAPInfoArrived returned for the latest owners reply: the path of the user's own
    // picture, or empty when the reply names none.
    std::string m_mine;
};

TEST_F(CommunityStores, UsersAreAskedForOncePerIntervalEachOnceWithPicturesWhenNew) {
    zuvo::test::SCapPeerScript script;
    script.users = {StoresUser(51, "Ann"), StoresUser(52, "Bob")};
    m_peer.SetScript(script);
    CUsersMan& users = CUsersMan::GetInstance();
    const unsigned first[] = {51, 52, 51};
    ASSERT_TRUE(users.Update(first, 3));
    EXPECT_EQ(Sent(1).Field("requests"), "51/1,52/1") << "an id twice in one list is asked once";
    ASSERT_NE(users.Get(51), nullptr);
    EXPECT_STREQ(users.Get(52)->m_info.m_nickName, "Bob");
    const std::string icon = StoresHost(users.Get(51)->m_firstPicPath);
    EXPECT_TRUE(std::filesystem::exists(icon)) << icon;
    EXPECT_NE(icon.find("/users/"), std::string::npos) << "pictures go to the user's own folder";
    EXPECT_EQ(users.GetUsersMap()->size(), 2u);

    // The throttle, step by step on the clock moved on (the real one runs
    // too: each step inside the interval leaves half a minute for the
    // test's own time).
    struct Case {
        uint64_t advanceMs;
        bool zero;
        bool sent;
    };
    // Times add up from the last request sent: after 0 and 40,000 ms nothing goes out, at 40,000 +
    // 30,001 = 70,001 ms a request does. 10 ms later the store is throttled again, until the reset
    // makes it due at once with no time passed.
    const Case cases[] = {{0, false, false},  {40'000, false, false}, {30'001, false, true},
                          {10, false, false}, {0, true, true},        {70'001, false, true}};
    // The store's own category survives the replies.
    users.Get(51)->m_info.m_category = 2;
    // Starts at 1 for the request of the first update, since Sent counts from the start of the
    // test.
    size_t requests = 1;
    const unsigned again[] = {51};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.advanceMs << " " << c.zero);
        Advance(c.advanceMs);
        if (c.zero) users.ZeroLastUpdateTime();
        EXPECT_EQ(users.Update(again, 1), c.sent);
        if (c.sent) {
            ++requests;
            // A known user's pictures are asked for again only every few
            // updates.
            EXPECT_EQ(Sent(requests).Field("requests"), "51/0");
        }
    }
    // Catches a request that went out although Update returned false.
    EXPECT_EQ(m_peer.Requests().size(), requests);
    EXPECT_EQ(users.Get(51)->m_info.m_category, 2);
}

TEST_F(CommunityStores, AUserMissingForMoreThanAThousandUpdatesIsDroppedWithItsPictures) {
    zuvo::test::SCapPeerScript script;
    script.users = {StoresUser(51, "Ann"), StoresUser(52, "Bob")};
    m_peer.SetScript(script);
    CUsersMan& users = CUsersMan::GetInstance();
    const unsigned both[] = {51, 52};
    ASSERT_TRUE(users.Update(both, 2));
    // Called for its wait alone: the entries exist only once the reply has been handled.
    Sent(1);
    ASSERT_NE(users.Get(51), nullptr);
    // The paths are copied now because the entry that holds them will be gone when the files are
    // looked for. Both files must exist first, or their absence later would prove nothing.
    const std::string icon = StoresHost(users.Get(51)->m_firstPicPath);
    const std::string large = StoresHost(users.Get(51)->m_secondPicPath);
    ASSERT_TRUE(std::filesystem::exists(icon) && std::filesystem::exists(large));
    // Empty lists from now on: nothing is asked, everyone ages.
    for (int update = 1; update <= 1000; ++update) {
        // Makes each round due at once, so a thousand updates pass without moving the clock.
        users.ZeroLastUpdateTime();
        EXPECT_FALSE(users.Update(nullptr, 0));
    }
    ASSERT_NE(users.Get(51), nullptr) << "missing for 1,000 updates";
    users.ZeroLastUpdateTime();
    // Update 1,001 is the first past the limit: the entry was still there after 1,000.
    users.Update(nullptr, 0);
    EXPECT_EQ(users.Get(51), nullptr);
    EXPECT_FALSE(std::filesystem::exists(icon));
    EXPECT_FALSE(std::filesystem::exists(large));
    EXPECT_EQ(m_peer.Requests().size(), 1u);
}

TEST_F(CommunityStores, AccessPointOwnersAreAskedForEightAtATimeAndTheUsersOwnPictureIsNamed) {
    zuvo::test::SCapPeerScript script;
    // The ids asked for run from 1001 to 1009. Both owned ones, 1003 and 1005, fall among the
    // first eight, so the first reply already covers them.
    script.users = {StoresUser(community_test::kUser, "Me", 1003), StoresUser(71, "Other", 1005)};
    m_peer.SetScript(script);
    std::vector<CAppAPInfoUpdateItem> items(9);
    for (unsigned i = 0; i < items.size(); ++i) {
        items[i].m_apId = 1001 + i;
        items[i].m_bssid[0] = 2;
        items[i].m_bssid[5] = static_cast<BYTE>(i + 1);
    }
    CAPsMan& aps = CAPsMan::GetInstance();
    aps.Update(items.data(), static_cast<unsigned>(items.size()));
    const std::string sent = Sent(1).Field("aps");
    // Entries are separated by commas, so eight entries hold seven commas.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ',') + 1, 8) << sent;
    EXPECT_EQ(sent.rfind("1001/", 0), 0u) << sent;
    // Only the ninth item, index 8, is marked as left out of the request.
    for (unsigned i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].m_notRequested, i == 8 ? 1 : 0) << i;
    // The file name starts with the user id, 41 for kUser, who owns 1003; the owner of 1005 is
    // somebody else.
    EXPECT_NE(m_mine.find("41_Large.gif"), std::string::npos) << m_mine;
    ASSERT_NE(aps.GetAP(1005), nullptr);
    EXPECT_EQ(aps.GetAP(1005)->m_info.m_userId, 71u);
    // The ninth has an entry even though its owner has not been asked for yet.
    ASSERT_NE(aps.GetAP(1009), nullptr);

    // The owners now known are not asked again; the ninth is.
    aps.Update(items.data(), static_cast<unsigned>(items.size()));
    EXPECT_EQ(Sent(2).Field("aps").substr(0, 5), "1009/");
    EXPECT_EQ(aps.GetCount(), 9u);
}

TEST_F(CommunityStores, AReplyForAccessPointsOfOthersNamesNoPicture) {
    zuvo::test::SCapPeerScript script;
    // The only owner in the script is 71, not the current user 41, so the handler is given an
    // empty path.
    script.users = {StoresUser(71, "Other", 2001)};
    m_peer.SetScript(script);
    CAppAPInfoUpdateItem item;
    item.m_apId = 2001;
    CAPsMan::GetInstance().Update(&item, 1);
    Sent(1);
    EXPECT_EQ(m_mine, "");
    ASSERT_NE(CAPsMan::GetInstance().GetAP(2001), nullptr);
    EXPECT_EQ(CAPsMan::GetInstance().GetAP(2001)->m_aging, CAPsMan::FRESH_AGING);
}

TEST_F(CommunityStores, UsersOfSpotsAreAskedForOncePerIntervalAndKeepCategoryTwo) {
    zuvo::test::SCapPeerScript script;
    script.users = {StoresUser(61, "Cy"), StoresUser(62, "Di"), StoresUser(63, "Ed")};
    m_peer.SetScript(script);
    CSpotsMan& spots = CSpotsMan::GetInstance();
    const unsigned ids[] = {61, 62, 63};
    // The last argument splits the list: the first two ids get category 0 and the rest category 1,
    // as the column "first" below expects.
    ASSERT_TRUE(spots.Update(ids, 3, 2));
    EXPECT_EQ(Sent(1).Field("ids"), "61,62,63");
    struct Case {
        unsigned id;
        BYTE first;
        BYTE later;
    };
    // The second update passes 0 as the split, so 61 moves from 0 to 1 and 63 stays at 1. 62 would
    // move to 1 as well, but it is set to 2 by hand in between and keeps that.
    const Case cases[] = {{61, 0, 1}, {62, 0, 2}, {63, 1, 1}};
    for (const Case& c : cases) {
        ASSERT_NE(spots.Get(c.id), nullptr) << c.id;
        EXPECT_EQ(spots.Get(c.id)->m_info.m_category, c.first) << c.id;
    }
    EXPECT_STREQ(spots.Get(63)->m_info.m_nickName, "Ed");
    spots.Get(62)->m_info.m_category = 2;

    EXPECT_FALSE(spots.Update(ids, 3, 0)) << "within the interval";
    Advance(65'001);
    ASSERT_TRUE(spots.Update(ids, 3, 0));
    EXPECT_EQ(Sent(2).Field("ids"), "61,62,63") << "data that arrived are asked for again after the interval";
    for (const Case& c : cases) EXPECT_EQ(spots.Get(c.id)->m_info.m_category, c.later) << c.id;
    EXPECT_STREQ(spots.Get(61)->m_info.m_nickName, "Cy");
    // Two requests for three calls: the one within the interval sent nothing.
    EXPECT_EQ(m_peer.Requests().size(), 2u);
}

}  // namespace
