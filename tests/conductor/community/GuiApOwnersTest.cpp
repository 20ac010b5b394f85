// The access-point list's owner requests against the community peer: when a
// rebuild asks the community for the owners of the access points listed,
// what the request carries, what the records take from the answer, and the
// order of the model's lock and the community manager's request lock while
// rebuilds, community requests and readers run side by side.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "CCapGetAPOwnerDataRes.h"
#include "CCapUpdateReq.h"
#include "CCommunityStores.h"
#include "CommunityTestSupport.h"
#include "SGuiAPInfo.h"
#include "platform/TimeScale.h"
#include "zuvoeng/CApInfoExt.h"
#include "zuvoeng/CApInfoExtVec.h"

namespace {

namespace zo = zuvo::zuvoeng;

// The access points of the given indexes, the i-th with cnr id 1001 + i and
// BSSID ending in i + 1.
zo::CApInfoExtVec OwnersApListOf(const std::vector<int>& indexes) {
    std::vector<zo::CApInfoExt> records;
    for (const int i : indexes) {
        zo::CApInfoExt engine;
        char bssid[13];
        std::snprintf(bssid, sizeof bssid, "02000000%04x", i + 1);
        engine.SetBssid(bssid);
        engine.SetSsid("Spot" + std::to_string(i + 1));
        engine.SetCnrId(1001 + i);
        engine.SetApInfo(zo::AP_INFO_AVAIL);
        engine.SetNormalRssi(5);
        records.push_back(engine);
    }
    zo::CApInfoExtVec list;
    list.SetApInfoExtVec(records);
    return list;
}

// n access points from the first-th on.
zo::CApInfoExtVec OwnersApList(int n, int first = 0) {
    std::vector<int> indexes;
    for (int i = first; i < first + n; ++i) indexes.push_back(i);
    return OwnersApListOf(indexes);
}

zuvo::test::SCapPeerUser OwnersUser(uint32_t id, const std::string& nick, uint64_t ownedAp) {
    zuvo::test::SCapPeerUser u;
    u.id = id;
    u.nick = nick;
    u.tagLine = "tag of " + nick;
    u.profileCode = 1;
    u.profileValue = static_cast<uint8_t>(20 + id % 10);
    u.icon = "GIF89a-icon-" + nick;
    u.large = "GIF89a-large-" + nick;
    u.ownedAp = ownedAp;
    return u;
}

class GuiApOwners : public community_test::CommunityStoresTest {
protected:
    void SetUp() override {
        community_test::CommunityStoresTest::SetUp();
        CAPsMan::GetInstance().Clear();
        HandRepliesTo([](CCapServerRes* response) {
            if (auto* owners = dynamic_cast<CCapGetAPOwnerDataRes*>(response))
                CAPsMan::GetInstance().NewAPInfoArrived(owners);
        });
    }
    void TearDown() override {
        community_test::CommunityStoresTest::TearDown();
        CAPsMan::GetInstance().Clear();
    }
};

TEST_F(GuiApOwners, ARebuildAsksForTheOwnersOfEightAccessPointsAtMostOnceAMinute) {
    // The first eight have owners; the store asks again for those without.
    zuvo::test::SCapPeerScript script;
    for (uint32_t i = 0; i < 8; ++i) script.users.push_back(OwnersUser(81 + i, "O" + std::to_string(i), 1001 + i));
    m_peer.SetScript(script);
    CConductorDatabase model;
    model.SetLoggingIn(false);
    model.PrepareGuiAPInfoList(OwnersApList(9));
    const std::string aps = Sent(1).Field("aps");
    EXPECT_EQ(std::count(aps.begin(), aps.end(), ',') + 1, 8) << aps;
    EXPECT_EQ(aps.rfind("1001/020000000001,", 0), 0u) << "cnr id and BSSID of each, in list order: " << aps;
    ASSERT_NE(CAPsMan::GetInstance().GetAP(1009), nullptr) << "all nine were offered";

    // Within the minute the store is not even offered the new tenth. The
    // clock is the real one moved on: half a minute leaves the test's own
    // time, however slow, inside the minute.
    Advance(30'000);
    model.PrepareGuiAPInfoList(OwnersApList(10));
    EXPECT_EQ(CAPsMan::GetInstance().GetAP(1010), nullptr);
    Advance(30'001);
    model.PrepareGuiAPInfoList(OwnersApList(10));
    ASSERT_NE(CAPsMan::GetInstance().GetAP(1010), nullptr);
    EXPECT_EQ(Sent(2).Field("aps"), "1009/020000000009,1010/02000000000a");
}

TEST_F(GuiApOwners, NoOwnerRequestLeavesWhileLoggingIn) {
    CConductorDatabase model;
    ASSERT_TRUE(model.IsLoggingIn()) << "a login is in progress from the start";
    model.PrepareGuiAPInfoList(OwnersApList(3));
    EXPECT_EQ(CAPsMan::GetInstance().GetCount(), 0u);
    EXPECT_TRUE(m_peer.Requests().empty());
    // Cleared, the same rebuild asks at once.
    model.SetLoggingIn(false);
    model.PrepareGuiAPInfoList(OwnersApList(3));
    EXPECT_EQ(CAPsMan::GetInstance().GetCount(), 3u);
    EXPECT_EQ(Sent(1).Field("aps").substr(0, 5), "1001/");
}

TEST_F(GuiApOwners, TheOwnersThatArrivedFillTheRecordsAndLeaveTheChangedFlagsAlone) {
    zuvo::test::SCapPeerScript script;
    script.users = {OwnersUser(71, "Ola", 1002), OwnersUser(72, "Pia", 1003)};
    m_peer.SetScript(script);
    CConductorDatabase model;
    model.SetLoggingIn(false);
    model.PrepareGuiAPInfoList(OwnersApList(3));
    Sent(1);
    ASSERT_NE(CAPsMan::GetInstance().GetAP(1002), nullptr);
    // Within the minute: the fourth is listed but not offered to the store.
    model.PrepareGuiAPInfoList(OwnersApList(4));
    ASSERT_EQ(CAPsMan::GetInstance().GetAP(1004), nullptr);
    std::vector<CRefCountPtr<SGuiAPInfo>> list;
    model.GetGuiApInfoList(list);
    ASSERT_EQ(list.size(), 4u);
    std::vector<bool> changedBefore;
    for (const auto& ap : list) changedBefore.push_back(ap->m_changed);
    model.UpdateCapGetApOwnerResults();

    struct Case {
        const char* what;
        const char* nick;
        const char* tagLine;
        BYTE profileValue;
        BYTE profileCode;
        bool pictures;
    };
    const Case cases[] = {
        {"an entry still waiting for its answer holds an empty owner", "", "", 0, 0, false},
        {"owner Ola", "Ola", "tag of Ola", 21, 1, true},
        {"owner Pia", "Pia", "tag of Pia", 22, 1, true},
        {"no entry: the new record's owner", "", "", 18, 0, false},
    };
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const SGuiUserInfo& owner = list[i]->m_owner;
        EXPECT_EQ(list[i]->m_changed, changedBefore[i]);
        EXPECT_EQ(community_test::Narrow(owner.m_nickName.c_str()), cases[i].nick);
        EXPECT_EQ(community_test::Narrow(owner.m_tagLine.c_str()), cases[i].tagLine);
        EXPECT_EQ(owner.m_profileValue, cases[i].profileValue);
        EXPECT_EQ(owner.m_profileCode, cases[i].profileCode);
        if (!cases[i].pictures) {
            EXPECT_TRUE(owner.m_firstPicturePath.IsEmpty());
            continue;
        }
        const CUserInfo* stored = CAPsMan::GetInstance().GetAP(1001 + i);
        ASSERT_NE(stored, nullptr);
        ASSERT_FALSE(stored->m_secondPicPath.IsEmpty());
        EXPECT_EQ(owner.m_firstPicturePath, stored->m_secondPicPath) << "the large picture serves as both";
        EXPECT_EQ(owner.m_secondPicturePath, stored->m_secondPicPath);
    }
    EXPECT_TRUE(changedBefore[3]) << "the new fourth record";
    EXPECT_FALSE(changedBefore[1]) << "an unchanged record";
}

TEST_F(GuiApOwners, RebuildsCommunityRequestsAndReadersNeverDeadlock) {
    // The process's model, whose lock CAPsMan::Update takes again (for the
    // connected access point) under the community manager's calls.
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    model.SetLoggingIn(false);
    constexpr int kRounds = 200;
    std::atomic<bool> stop{false};
    // The rebuilds start once the other two threads have run once each: on a
    // loaded machine they could otherwise all end before either was scheduled.
    std::atomic<int> running{0};
    auto rebuilds = std::async(std::launch::async, [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (running.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round) {
            // A minute on each time, so that every rebuild offers the store
            // its access points and the store asks the manager.
            Advance(60'001);
            model.PrepareGuiAPInfoList(OwnersApList(9, round % 5));
        }
    });
    auto requests = std::async(std::launch::async, [&] {
        int sent = 0;
        while (!stop) {
            // Queued only while the queue is empty, so that it stays short.
            CCapMan::GetInstance().SendCapMsg(new CCapUpdateReq(), true);
            if (++sent == 1) ++running;
            std::this_thread::yield();
        }
        return sent;
    });
    auto readers = std::async(std::launch::async, [&] {
        bool ran = false;
        int read = 0;
        while (!stop) {
            std::vector<CRefCountPtr<SGuiAPInfo>> list;
            model.GetGuiApInfoList(list);
            if (!list.empty()) model.SetConnectedAP(list.front());
            read += static_cast<int>(list.size());
            if (!ran) {
                ran = true;
                ++running;
            }
            std::this_thread::yield();
        }
        return read;
    });
    // A deadlock would hold the rebuilds for ever; a minute is far beyond
    // any loaded machine's time for them.
    const bool finished = rebuilds.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    stop = true;
    ASSERT_TRUE(finished) << "the rebuilds did not finish: a lock-order deadlock";
    ASSERT_EQ(requests.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_EQ(readers.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_GT(requests.get(), 0);
    rebuilds.get();
    readers.get();

    model.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
    model.PrepareGuiAPInfoList(zo::CApInfoExtVec());
    model.SetLoggingIn(true);
}

TEST_F(GuiApOwners, OwnersStoredOnTheWindowThreadMeetRebuildsOnAnEngineThreadOneAtATime) {
    // The window thread stores each owners answer (NewAPInfoArrived) while
    // the engine notifications' thread rebuilds the list, which ages the
    // same store and copies its owners into the records: the store's own
    // lock keeps them apart (ThreadSanitizer shows a race without it).
    zuvo::test::SCapPeerScript script;
    for (uint32_t i = 0; i < 4; ++i) script.users.push_back(OwnersUser(91 + i, "R" + std::to_string(i), 1001 + i));
    m_peer.SetScript(script);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    model.SetLoggingIn(false);
    // New access points on every round, so that the store keeps asking
    // while answers arrive; until three answers have been stored. The four
    // owned ones are listed on every round: the store rightly drops an entry
    // that a thousand rebuilds have not offered, and a loaded machine can
    // run that many before the third answer.
    auto answered = [&] { return m_window.Messages(CCapMan::WM_CAP_ASYNC_EVENT).size() >= 3; };
    auto rebuilds = std::async(std::launch::async, [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int round = 0; !answered() && std::chrono::steady_clock::now() < limit; ++round) {
            std::vector<int> listed = {0, 1, 2, 3};
            for (int i = 0; i < 5; ++i) listed.push_back(4 + (round + i) % 46);
            Advance(60'001);
            model.PrepareGuiAPInfoList(OwnersApListOf(listed));
            model.UpdateCapGetApOwnerResults();
        }
    });
    ASSERT_EQ(rebuilds.wait_for(std::chrono::seconds(90)), std::future_status::ready);
    rebuilds.get();
    ASSERT_TRUE(answered());
    {
        auto hold = CAPsMan::GetInstance().Hold();
        for (uint64_t id = 1001; id <= 1004; ++id) {
            const CUserInfo* stored = CAPsMan::GetInstance().GetAP(id);
            std::string answers;
            for (const auto& p : m_window.Messages(CCapMan::WM_CAP_ASYNC_EVENT)) answers += p.note + " ";
            ASSERT_NE(stored, nullptr) << id << "; the answers' types or failures: " << answers;
        }
    }
    model.PrepareGuiAPInfoList(zo::CApInfoExtVec());
    model.SetLoggingIn(true);
}

}  // namespace
