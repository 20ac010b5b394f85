// The user list rebuilt from the community users manager: distance and
// bearing from the own position, the radius filter and the distance
// sentinels, which records come, stay (the same record, updated) and go,
// and the lifetime of a record handed out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CUserPrefs.h"
#include "MachineRootFixture.h"

namespace {

// The entry with this id supplies the own position. Tests use other ids, such as 50, for the users
// they examine.
constexpr unsigned kUserListOwnId = 7;

// One users manager entry as the tests vary it.
struct SUserListEntry {
    unsigned id;
    double lat = 0;
    double lon = 0;
    // 2 and 4 are the kinds subject to the radius filter and 1 is a friend; the other kinds used
    // here are not filtered by distance.
    int relation = 0;
    // Only exactly 1 counts as set, for this field and for location; a 2 comes out as false in the
    // record.
    int presence = 1;
    int location = 1;
    // 0 means the user was in the latest update. With any other value used here the entry stays in
    // the map but gets no record, and loses one it had.
    unsigned aging = 0;
    const char* nick = "";
};

}  // namespace

// A machine root of its own: the user preferences read the registry.
class GuiUserList : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        // The manager is a single instance shared by the whole test program, so it is emptied
        // before and after each test to keep entries from leaking from one to another.
        CUsersMan::GetInstance().Clear();
        CUserPrefs::GetInstance().SetUserID(kUserListOwnId);
    }
    void TearDown() override { CUsersMan::GetInstance().Clear(); }

    // Puts the entry into the manager's map, replacing one of the same id.
    static void Put(const SUserListEntry& e) {
        // The map holds plain pointers and owns what they point to: the entry is freed when it is
        // replaced here, when Drop removes it, or by the manager's Clear.
        auto* entry = new CUsersDataLocationInfo;
        entry->m_aging = e.aging;
        entry->m_info.m_userId = e.id;
        std::strncpy(entry->m_info.m_nickName, e.nick, sizeof entry->m_info.m_nickName - 1);
        std::strncpy(entry->m_info.m_tagLine, "null", sizeof entry->m_info.m_tagLine - 1);
        // The value depends on the id so that users can be told apart: id 50 gives 30 and id 51
        // gives 31.
        entry->m_info.m_profileValue = static_cast<BYTE>(30 + e.id % 10);
        entry->m_info.m_profileCode = 1;
        entry->m_info.m_latitude = e.lat;
        entry->m_info.m_longitude = e.lon;
        entry->m_info.m_relation = e.relation;
        entry->m_info.m_presence = e.presence;
        entry->m_info.m_location = e.location;
        entry->m_info.m_extra1 = 11;
        entry->m_info.m_extra2 = 12;
        std::memcpy(entry->m_info.m_ssid, "Cafe", 4);
        CUsersMan::UsersMap& map = *CUsersMan::GetInstance().GetUsersMap();
        // emplace leaves an existing element untouched and reports added as false. The old entry
        // is then deleted and the pointer swapped, which keeps the new entry from leaking.
        auto [it, added] = map.emplace(e.id, entry);
        if (!added) {
            delete it->second;
            it->second = entry;
        }
    }
    static void Drop(unsigned id) {
        CUsersMan::UsersMap& map = *CUsersMan::GetInstance().GetUsersMap();
        auto it = map.find(id);
        if (it == map.end()) return;
        // The entry must be deleted before the erase, since erasing removes only the pointer and
        // the iterator is invalid afterwards.
        delete it->second;
        map.erase(it);
    }

    std::vector<CRefCountPtr<SGuiUserInfo>> List() const {
        std::vector<CRefCountPtr<SGuiUserInfo>> list;
        m_model.GetGuiUserInfoList(list);
        return list;
    }
    // The one record of a user; empty when none.
    CRefCountPtr<SGuiUserInfo> Record(unsigned id) const {
        // The temporary list lives until the loop ends, and the returned pointer takes its own
        // reference before that, so the record remains valid for the caller.
        for (const auto& user : List())
            if (user->m_userId == id) return user;
        return {};
    }

    CConductorDatabase m_model;
};

TEST_F(GuiUserList, DistanceAndBearingRunFromTheOwnPositionToTheUser) {
    struct Case {
        const char* what;
        double ownLat, ownLong, lat, lon;
        double distance, bearing;
    };
    // One degree is (1/57.3) radians: 69.0434 statute miles.
    const Case cases[] = {
        {"equal points", 32.1, 34.8, 32.1, 34.8, 0, 0},
        {"one degree north on one meridian", 10, 20, 11, 20, 69.0434, 0},
        {"one degree south", 11, 20, 10, 20, 69.0434, 180.0000002},
        {"due east on the equator: 180/3.14159265, not 180/pi", 0, 0, 0, 1, 69.0434, 90.0000001},
        {"due west on the equator", 0, 1, 0, 0, 69.0434, 269.9999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The own entry is put again for each case, since the rebuild takes the position from it.
        // Both entries have to be in place before the rebuild.
        Put({kUserListOwnId, c.ownLat, c.ownLong});
        Put({50, c.lat, c.lon});
        m_model.PrepareGuiUserInfoList();
        CRefCountPtr<SGuiUserInfo> user = Record(50);
        ASSERT_TRUE(user);
        EXPECT_NEAR(user->m_distance, c.distance, 5e-5);
        // Dividing by 3.14159265 instead of pi shifts a bearing of 180 by about 2e-7 and one of 90
        // by about 1e-7. The tolerance of 2e-8 is tight enough to tell the two constants apart.
        EXPECT_NEAR(user->m_bearing, c.bearing, 2e-8);
    }
}

TEST_F(GuiUserList, TheRadiusFilterAndTheSentinelsOfUsersWithoutAPlace) {
    m_model.SetMaxDist(2000);  // 2 degrees each way
    // With the own user at 0, 0 the coordinates in the cases are directly the offsets in degrees
    // that the filter looks at.
    Put({kUserListOwnId, 0, 0});
    struct Case {
        const char* what;
        SUserListEntry entry;
        bool presence, location;
        // Negative: a real distance.
        double distance;
    };
    // The filter is a square, not a circle: latitude and longitude are tested separately, so 1 and
    // 2.5 fails on longitude alone. It applies to kinds 2 and 4 while online, and clears both
    // presence and location. The sentinels are 100000 for a friend online without a place, 100001
    // for a friend offline and 100002 for the rest.
    const Case cases[] = {
        {"kind 2 exactly at the edge is inside", {50, 2.0, 0, 2}, true, true, -1},
        {"kind 2 just beyond the edge", {50, 2.0001, 0, 2}, false, false, 100002},
        {"kind 4 at the other edge", {50, 0, -2.0, 4}, true, true, -1},
        {"kind 4 beyond in longitude", {50, 1, 2.5, 4}, false, false, 100002},
        {"kind 2 online without a place", {50, 0, 0, 2, 1, 0}, false, false, 100002},
        {"kind 2 offline far away is not filtered", {50, 5, 0, 2, 0, 1}, false, true, -1},
        {"a friend offline", {50, 1, 1, 1, 0, 1}, false, true, 100001},
        {"a friend online without a place", {50, 1, 1, 1, 1, 0}, true, false, 100000},
        {"a friend far away is not filtered", {50, 5, 0, 1, 1, 1}, true, true, -1},
        {"another kind without a place", {50, 1, 1, 0, 1, 0}, true, false, 100002},
        {"another kind far away is not filtered", {50, 5, 0, 3, 1, 1}, true, true, -1},
        {"presence and location other than 1 are clear", {50, 1, 1, 0, 2, 2}, false, false, 100002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(c.entry);
        // The same record serves all the cases, so a sentinel or a cleared flag from the case
        // before has to be overwritten, not just left when nothing applies.
        m_model.PrepareGuiUserInfoList();
        CRefCountPtr<SGuiUserInfo> user = Record(50);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->m_presence, c.presence);
        EXPECT_EQ(user->m_location, c.location);
        // Sentinels are whole numbers assigned as they are, so exact comparison works. Real
        // distances are only checked to lie below 100000; half way round the Earth is about 12,400
        // miles, so they cannot reach a sentinel.
        if (c.distance >= 0) EXPECT_EQ(user->m_distance, c.distance);
        else EXPECT_LT(user->m_distance, 100000);
        EXPECT_TRUE(user->m_changed) << "every update marks the record";
    }
}

TEST_F(GuiUserList, RecordsFollowTheUsersPresentInTheLatestUpdate) {
    struct Step {
        const char* what;
        std::vector<SUserListEntry> put;
        std::vector<unsigned> drop;
        // Records in list order: "id:nick".
        const char* list;
        // Ids whose record is the one of the step before.
        std::vector<unsigned> same;
    };
    // Entries persist between steps unless put again or dropped. Bo is not put in the second step
    // and still keeps its record. Al comes last there although 10 is the lowest id, because
    // records already listed keep their places. When Bo returns after aging out it is a new record
    // at the end, so 20 is missing from that step's same ids. Di stays in the map, aged, until the
    // last step drops it.
    const Step steps[] = {
        {"present users get records in id order; an aged one does not",
         {{30, 0, 0, 0, 1, 1, 0, "Cy"}, {20, 0, 0, 0, 1, 1, 0, "Bo"}, {40, 0, 0, 0, 1, 1, 3, "Di"}},
         {},
         "20:Bo 30:Cy",
         {}},
        {"known users are updated in place; a new one comes last",
         {{30, 0, 0, 0, 1, 1, 0, "Cyd"}, {10, 0, 0, 0, 1, 1, 0, "Al"}},
         {},
         "20:Bo 30:Cyd 10:Al",
         {20, 30}},
        {"absent from the latest update: the record goes",
         {{20, 0, 0, 0, 1, 1, 1, "Bo"}},
         {},
         "30:Cyd 10:Al",
         {30, 10}},
        {"left the map: the record goes", {}, {30}, "10:Al", {10}},
        {"present again: a new record", {{20, 0, 0, 0, 1, 1, 0, "Bo"}}, {}, "10:Al 20:Bo", {10}},
        {"an empty map empties the list", {}, {10, 20, 40}, "", {}},
    };
    std::vector<CRefCountPtr<SGuiUserInfo>> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (const auto& e : step.put) Put(e);
        for (unsigned id : step.drop) Drop(id);
        m_model.PrepareGuiUserInfoList();
        const std::vector<CRefCountPtr<SGuiUserInfo>> after = List();
        std::string text;
        for (const auto& user : after) {
            if (!text.empty()) text += ' ';
            text += std::to_string(user->m_userId) + ":";
            // Keeps the low byte of each wide character, which is enough for the plain ASCII
            // nicknames used here.
            for (const WCHAR* c = user->m_nickName.c_str(); *c; ++c) text += static_cast<char>(*c);
        }
        EXPECT_EQ(text, step.list);
        for (unsigned id : step.same) {
            CRefCountPtr<SGuiUserInfo> was, is;
            for (const auto& user : before)
                if (user->m_userId == id) was = user;
            for (const auto& user : after)
                if (user->m_userId == id) is = user;
            // Without the first check two empty pointers would compare equal, and a user missing
            // from both lists would pass as the same record.
            EXPECT_TRUE(was && was == is) << id;
        }
        before = after;
    }
}

TEST_F(GuiUserList, ARecordCarriesTheEntrysValues) {
    Put({50, 1.5, 2.5, 3, 1, 1, 0, "Eve"});
    // This is the entry in the map itself, not a copy, so the paths set on it are seen by the
    // rebuild. Put has no parameters for them.
    CUsersDataLocationInfo* entry = CUsersMan::GetInstance().Get(50);
    entry->m_firstPicPath = u"C:\\Pics\\50_Icon.gif";
    entry->m_secondPicPath = u"C:\\Pics\\50_Large.gif";
    m_model.PrepareGuiUserInfoList();
    CRefCountPtr<SGuiUserInfo> user = Record(50);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->m_profileValue, 30) << "the entry's, over the new record's 18";
    EXPECT_EQ(user->m_profileCode, 1);
    EXPECT_TRUE(user->m_nickName == u"Eve");
    EXPECT_TRUE(user->m_tagLine == u"null");
    EXPECT_TRUE(user->m_firstPicturePath == u"C:\\Pics\\50_Icon.gif");
    EXPECT_TRUE(user->m_secondPicturePath == u"C:\\Pics\\50_Large.gif");
    EXPECT_EQ(user->m_relationCode, 3);
    EXPECT_EQ(user->m_ssid.GetAsStdString().c_str(), std::string("Cafe"));
    EXPECT_EQ(user->m_extraValue1, 11u);
    EXPECT_EQ(user->m_extraValue2, 12u);
    EXPECT_EQ(user->m_lat, 1.5);
    EXPECT_EQ(user->m_long, 2.5);
    // The pictures' files belong to the store's entry, which is not freed here.
    entry->m_firstPicPath.Empty();
    entry->m_secondPicPath.Empty();
}

TEST_F(GuiUserList, TheOwnPositionComesOnlyFromTheOwnUsersEntry) {
    m_model.SetMyLat(1);
    m_model.SetMyLong(2);
    // The only entry belongs to someone else, so a rebuild that took the position from whichever
    // user came along would end up at 30, 40.
    Put({50, 30, 40});
    m_model.PrepareGuiUserInfoList();
    EXPECT_EQ(m_model.GetMyLat(), 1) << "no entry of the own user: the position stays";
    EXPECT_EQ(m_model.GetMyLong(), 2);
    Put({kUserListOwnId, 31.5, 35.25});
    m_model.PrepareGuiUserInfoList();
    EXPECT_EQ(m_model.GetMyLat(), 31.5);
    EXPECT_EQ(m_model.GetMyLong(), 35.25);
    // With the own entry gone the last known position is kept rather than reset to 0 or to the 1
    // set at the start, so distances can still be worked out.
    Drop(kUserListOwnId);
    m_model.PrepareGuiUserInfoList();
    EXPECT_EQ(m_model.GetMyLat(), 31.5);
}

TEST_F(GuiUserList, ARecordHandedOutOutlivesTheListAndIsFoundByItsKeyOnlyWhileListed) {
    Put({50, 1, 1, 0, 1, 1, 0, "Eve"});
    Put({51, 1, 1, 0, 1, 1, 0, "Fay"});
    m_model.PrepareGuiUserInfoList();
    // This reference keeps the record alive by itself. The list drops its own at the rebuild after
    // Drop, and a plain pointer would then be left dangling.
    CRefCountPtr<SGuiUserInfo> eve = Record(50);
    ASSERT_TRUE(eve);
    EXPECT_EQ(m_model.GetUserByPointer(eve->GetKey()), eve);
    EXPECT_FALSE(m_model.GetUserByPointer(0));
    // A key that neither of the two records has; the lookup must give an empty pointer rather than
    // the nearest or the first record.
    EXPECT_FALSE(m_model.GetUserByPointer(eve->GetKey() + 1000));
    const LONG key = eve->GetKey();

    Drop(50);
    m_model.PrepareGuiUserInfoList();
    EXPECT_FALSE(m_model.GetUserByPointer(key)) << "gone from the list";
    // Still a whole record (ASan reports a use after free here otherwise).
    EXPECT_TRUE(eve->m_nickName == u"Eve");
    EXPECT_EQ(eve->m_userId, 50u);
    ASSERT_EQ(List().size(), 1u);
}
