// The location map over groups of user record keys as the users graphic
// list keeps them: where each marker lands around the own position, what is
// never drawn (friend requests, users without a location), the zoom buttons,
// the degenerate extents (nobody mapped, everybody at the own position), and
// the map's picture.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CLocationMapDlg.h"
#include "CUserPrefs.h"
#include "CUsersGraphicList.h"
#include "DialogsTestSupport.h"
#include "SGuiUserInfo.h"
#include "SUtilityGui.h"
#include "platform/Text.h"

namespace location_map_test {

using dialogs_test::DialogsTest;
namespace hl = zuvo::ui::headless;

constexpr DWORD kOwnId = 41;
constexpr double kOwnLat = 48.2;
constexpr double kOwnLong = 16.4;

struct UserSpec {
    DWORD id;
    const char* nick;
    int kind;
    bool mapped;
    double lat, lon;
    double distance;
    UINT caption;  // the group it is listed in
};

class LocationMap : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        CUserPrefs::GetInstance().SetUserID(kOwnId);
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetMyLat(kOwnLat);
        model.SetMyLong(kOwnLong);
    }
    void TearDown() override {
        Close();
        CConductorDatabase::GetInstance().SetGuiUserInfoList({});
        m_records.clear();
        DialogsTest::TearDown();
    }

    // The model's user list and the groups, as a refresh leaves them.
    void Users(const std::vector<UserSpec>& users) {
        m_records.clear();
        m_groups.clear();
        for (UINT caption : {269u, 26u, 279u}) m_groups[caption];
        for (const UserSpec& u : users) {
            CRefCountPtr<SGuiUserInfo> record(new SGuiUserInfo);
            record->m_userId = u.id;
            record->m_nickName = CZuvoString(zuvo::text::FromUtf8(u.nick).c_str());
            record->m_relationCode = u.kind;
            record->m_presence = true;
            record->m_location = u.mapped;
            record->m_lat = u.lat;
            record->m_long = u.lon;
            record->m_distance = u.distance;
            m_groups[u.caption][record->GetKey()] = SGraphicItem{};
            m_records.push_back(record);
        }
        CConductorDatabase::GetInstance().SetGuiUserInfoList(m_records);
    }

    CLocationMapDlg& Open() {
        m_dlg = new CLocationMapDlg(nullptr, &m_groups);
        EXPECT_TRUE(m_dlg->Create(nullptr));
        m_dlg->ShowWindow(SW_SHOW);
        Paint();
        return *m_dlg;
    }
    // A modeless dialog made with new goes with its window.
    void Close() {
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg = nullptr;
    }
    void Paint() {
        m_dlg->View().Invalidate();
        m_dlg->View().UpdateWindow();
        hl::DispatchPending();
    }
    // Each drawn marker's top-left corner relative to the area's centre, by
    // user id (the own position as 0).
    std::map<DWORD, CPoint> Offsets() {
        const CRect area = m_dlg->View().GetMapArea();
        const CPoint centre((area.left + area.right) / 2, (area.top + area.bottom) / 2);
        std::map<DWORD, CPoint> out;
        for (const auto& m : m_dlg->View().LastMarkers())
            out[m.own ? 0 : m.userId] = CPoint(m.rect.left - centre.x, m.rect.top - centre.y);
        return out;
    }

    std::map<UINT, CGraphicGroup> m_groups;
    std::vector<CRefCountPtr<SGuiUserInfo>> m_records;
    CLocationMapDlg* m_dlg = nullptr;
};

TEST_F(LocationMap, MarkersLieAroundTheOwnPositionScaledToTheFarthestUserAndZoomMovesThem) {
    Users({
        {kOwnId, "ann", 0, true, kOwnLat, kOwnLong, 0, 26},
        {51, "bo", 1, true, kOwnLat + 0.1, kOwnLong, 6.9, 269},       // north, half the extent
        {52, "cy", 0, true, kOwnLat, kOwnLong - 0.2, 9.2, 26},        // west, the farthest
        {53, "di", 2, true, kOwnLat - 0.05, kOwnLong + 0.1, 6, 269},  // south-east
        // Never drawn and never widening the box.
        {54, "eve", 3, true, kOwnLat + 5, kOwnLong + 5, 400, 279},
        {55, "fay", 1, false, kOwnLat - 7, kOwnLong - 7, 100000, 269},
    });
    CLocationMapDlg& dlg = Open();
    const CRect area = dlg.View().GetMapArea();
    ASSERT_GT(area.Width(), 100);
    ASSERT_GT(area.Height(), 100);
    // x = (b - own) * width * scale / (2 r), y = -(a - own) * height * scale / (2 r); r = 0.2.
    auto expected = [&](double dLat, double dLong, double scale) {
        return CPoint(static_cast<int>(std::lround(dLong * area.Width() * scale / 0.4)),
                      static_cast<int>(std::lround(-dLat * area.Height() * scale / 0.4)));
    };
    struct Step {
        const char* what;
        UINT command;  // 0: none
        double scale;
    } steps[] = {
        {"at first", 0, 1},
        {"zoomed in", CLocationMapDlg::IDC_ZOOM_IN, 2},
        {"zoomed in twice", CLocationMapDlg::IDC_ZOOM_IN, 4},
        {"zoomed out again", CLocationMapDlg::IDC_ZOOM_OUT, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.command) {
            dlg.SendMessage(WM_COMMAND, s.command, 0);
            Paint();
        }
        EXPECT_FLOAT_EQ(dlg.View().GetScale(), static_cast<float>(s.scale));
        const std::map<DWORD, CPoint> offsets = Offsets();
        // The own position, bo, cy and di; nobody else.
        ASSERT_EQ(offsets.size(), 4u);
        EXPECT_EQ(offsets.at(0), CPoint(0, 0));
        for (const auto& [id, dLat, dLong] : {std::tuple{51u, 0.1, 0.0}, {52u, 0.0, -0.2}, {53u, -0.05, 0.1}}) {
            const CPoint want = expected(dLat, dLong, s.scale);
            const CPoint got = offsets.at(id);
            EXPECT_LE(std::abs(got.x - want.x), 1) << id << ": " << got.x << " " << want.x;
            EXPECT_LE(std::abs(got.y - want.y), 1) << id << ": " << got.y << " " << want.y;
        }
    }
}

TEST_F(LocationMap, LabelsOfUsersOnTheMapsEdgesStayWholeInsideTheView) {
    Users({
        {51, "a friend far in the west", 1, true, kOwnLat, kOwnLong - 0.2, 9.2, 269},
        {52, "a user far in the east", 0, true, kOwnLat, kOwnLong + 0.2, 9.2, 26},
        {53, "a user far in the north", 0, true, kOwnLat + 0.2, kOwnLong, 13.8, 26},
        {54, "a user far in the south", 0, true, kOwnLat - 0.2, kOwnLong, 13.8, 26},
    });
    CLocationMapDlg& dlg = Open();
    CRect client;
    dlg.View().GetClientRect(&client);
    ASSERT_EQ(dlg.View().LastMarkers().size(), 5u);
    for (const auto& m : dlg.View().LastMarkers()) {
        if (m.own) continue;
        SCOPED_TRACE(m.userId);
        // Not touching either side, and still just above its marker.
        EXPECT_GT(m.label.Width(), 60);
        EXPECT_GT(m.label.left, client.left);
        EXPECT_LT(m.label.right, client.right);
        EXPECT_GE(m.label.top, client.top);
        EXPECT_LE(m.label.bottom, m.rect.top + 2);
    }
}

TEST_F(LocationMap, NobodyMappedOrEverybodyAtTheOwnPositionDrawsAtTheCentre) {
    struct Case {
        const char* what;
        std::vector<UserSpec> users;
        size_t others;  // markers besides the own position, all at the centre
    } cases[] = {
        {"no users", {}, 0},
        {"nobody mapped", {{51, "bo", 1, false, 0, 0, 100000, 269}, {52, "cy", 0, false, 0, 0, 100001, 26}}, 0},
        {"everybody at the own position",
         {{kOwnId, "ann", 0, true, kOwnLat, kOwnLong, 0, 26},
          {51, "bo", 1, true, kOwnLat, kOwnLong, 0, 269},
          {52, "cy", 0, true, kOwnLat, kOwnLong, 0, 26}},
         2},
        {"a user's coordinates not numbers",
         {{51, "bo", 1, true, std::nan(""), kOwnLong, 1, 269}, {52, "cy", 0, true, kOwnLat, INFINITY, 1, 26}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Users(c.users);
        Open();
        const std::map<DWORD, CPoint> offsets = Offsets();
        EXPECT_EQ(offsets.size(), c.others + 1);
        for (const auto& [id, offset] : offsets) EXPECT_EQ(offset, CPoint(0, 0)) << id;
        Close();
    }
}

TEST_F(LocationMap, ClosingHidesTheMapAndAUserGoneSinceTheLastRefreshIsSkipped) {
    Users({
        {51, "bo", 1, true, kOwnLat + 0.1, kOwnLong, 6.9, 269},
        {52, "cy", 0, true, kOwnLat, kOwnLong - 0.2, 9.2, 26},
    });
    CLocationMapDlg& dlg = Open();
    EXPECT_EQ(Offsets().size(), 3u);
    // bo's record leaves the model; the group still names its key.
    CConductorDatabase::GetInstance().SetGuiUserInfoList({m_records[1]});
    Paint();
    const std::map<DWORD, CPoint> offsets = Offsets();
    EXPECT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets.count(51), 0u);
    // The window stays for the next request.
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    hl::DispatchPending();
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(dlg.m_hWnd));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
}

TEST_F(LocationMap, TheUsersGraphicListMakesTheMapOnceOverItsGroupsAndMakesItAgainAfterTheExitClosedIt) {
    Users({
        {kOwnId, "ann", 0, true, kOwnLat, kOwnLong, 0, 26},
        {51, "bo", 1, true, kOwnLat + 0.1, kOwnLong, 6.9, 269},
        {52, "cy", 3, true, kOwnLat, kOwnLong - 0.2, 9.2, 279},
    });
    CUsersGraphicList list;
    list.InitGroups();
    for (const auto& record : m_records) list.AddItem(record->GetKey());
    list.OpenLocationMap();
    CLocationMapDlg* first = list.LocationMap();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(::IsWindowVisible(first->m_hWnd));
    first->View().UpdateWindow();
    hl::DispatchPending();
    // The own position and bo; cy's friend request is not drawn.
    std::vector<DWORD> drawn;
    for (const auto& m : first->View().LastMarkers()) drawn.push_back(m.own ? 0 : m.userId);
    EXPECT_EQ(drawn, (std::vector<DWORD>{51, 0}));

    // Closed by the user, shown again: the same dialog with its zoom.
    first->SendMessage(WM_COMMAND, CLocationMapDlg::IDC_ZOOM_IN, 0);
    first->SendMessage(WM_COMMAND, IDCANCEL, 0);
    hl::DispatchPending();
    EXPECT_FALSE(::IsWindowVisible(first->m_hWnd));
    list.OpenLocationMap();
    EXPECT_EQ(list.LocationMap(), first);
    EXPECT_TRUE(::IsWindowVisible(first->m_hWnd));
    EXPECT_FLOAT_EQ(first->View().GetScale(), 2.0f);

    // The program's exit closes every modeless dialog; a later request (and
    // the list's end) must not reach the deleted one.
    CDialogBox::CloseAllModelessDlgs();
    hl::DispatchPending();
    list.OpenLocationMap();
    ASSERT_NE(list.LocationMap(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(list.LocationMap()->m_hWnd));
    EXPECT_FLOAT_EQ(list.LocationMap()->View().GetScale(), 1.0f);
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 1);
}

TEST_F(LocationMap, TheGraphicListForgetsItsMapAsTheMapGoesAndNeverTakesAnotherDialogForIt) {
    Users({{51, "bo", 1, true, kOwnLat + 0.1, kOwnLong, 6.9, 269}});
    struct Case {
        const char* what;
        void (*end)(CLocationMapDlg* map);
    } cases[] = {
        {"its window destroyed", [](CLocationMapDlg* map) { map->DestroyWindow(); }},
        {"the program's exit", [](CLocationMapDlg*) { CDialogBox::CloseAllModelessDlgs(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUsersGraphicList list;
        list.InitGroups();
        for (const auto& record : m_records) list.AddItem(record->GetKey());
        list.OpenLocationMap();
        ASSERT_NE(list.LocationMap(), nullptr);
        c.end(list.LocationMap());
        hl::DispatchPending();
        EXPECT_EQ(list.LocationMap(), nullptr);
        // Another dialog of the same kind opens next (the allocator may hand
        // it the freed map's address): the list makes its own map.
        auto* other = new CLocationMapDlg(nullptr, &m_groups);
        ASSERT_TRUE(other->Create(nullptr));
        other->ShowWindow(SW_HIDE);
        list.OpenLocationMap();
        ASSERT_NE(list.LocationMap(), nullptr);
        EXPECT_NE(list.LocationMap(), other);
        EXPECT_FALSE(::IsWindowVisible(other->m_hWnd));
        EXPECT_TRUE(::IsWindowVisible(list.LocationMap()->m_hWnd));
        other->DestroyWindow();
        hl::DispatchPending();
    }
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0);
}

// A stored picture of a user: a figure on a warm ground.
bool WriteUserPicture(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 48, 48);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.98, 0.85, 0.55);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.20, 0.45, 0.75);
    cairo_arc(cr, 24, 48, 17, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.95, 0.78, 0.62);
    cairo_arc(cr, 24, 20, 10, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.15, 0.12, 0.10);
    cairo_arc(cr, 24, 17, 10.5, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

TEST_F(LocationMap, TheMapShowsPicturesNamesDistancesAndTheFriendsBadge) {
    Users({
        {kOwnId, "ann", 0, true, kOwnLat, kOwnLong, 0, 26},
        {51, "bo", 1, true, kOwnLat + 0.1, kOwnLong + 0.05, 7.6, 269},
        {52, "cy", 0, true, kOwnLat - 0.04, kOwnLong - 0.16, 7.9, 26},
        {53, "%s%n", 2, true, kOwnLat - 0.12, kOwnLong + 0.1, 9.5, 269},
        {54, "eve", 3, true, kOwnLat + 0.02, kOwnLong - 0.02, 1.6, 279},
    });
    // bo has a stored picture; the others draw the default one.
    const std::string file = m_root.Path() + "/51_Large.png";
    ASSERT_TRUE(WriteUserPicture(file));
    const CString path(zuvo::text::FromUtf8(file).c_str());
    m_records[1]->m_attached = std::make_unique<SUtilityGui>(path, path);
    Open();
    EXPECT_TRUE(MatchesFixture(m_dlg->m_hWnd, "location-map"));
}

}  // namespace location_map_test
