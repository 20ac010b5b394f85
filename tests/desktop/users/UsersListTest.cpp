// The users list: location texts and icons, grouping and order, the
// context menu, and a refresh while a confirmation the list opened is up.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

#include "CCapUserMessageReq.h"
#include "CMessageQueue.h"
#include "CProperty.h"
#include "CTraySupport.h"
#include "NConductorGlobals.h"
#include "NResMan.h"
#include "UsersTestSupport.h"
#include "platform/ui/afx/CMenu.h"
#include "zuvo/resources/SkinIds.h"

namespace users_test {

namespace {

// Fills just the five fields these location cases vary. The last three arguments are kind, online
// and mapped, so LocatedUser(5, 0, 2, false) is an offline user of kind 2 who still counts as
// mapped.
SGuiUserInfo LocatedUser(double miles, double bearing, int kind = 1, bool online = true, bool mapped = true) {
    SGuiUserInfo user;
    user.m_distance = miles;
    user.m_bearing = bearing;
    user.m_relationCode = kind;
    user.m_presence = online;
    user.m_location = mapped;
    return user;
}

// The commands left in menu 17 after the list prepared it for its selection.
std::vector<UINT> MenuCommands(CUsersListBox& list) {
    CMenu menu;
    // EXPECT and not ASSERT, because an ASSERT can't return from a function with a result. If
    // loading fails, popup may be null, and the empty vector then fails the caller's comparison.
    EXPECT_TRUE(menu.Attach(NResMan::LoadResMenu(CUsersListBox::CONTEXT_MENU_ID)));
    CMenu* popup = menu.GetSubMenu(0);
    std::vector<UINT> out;
    if (popup) {
        list.PrepareContextMenu(popup);
        // Each position is read after the list has edited the popup, so the comparison covers the
        // order of the commands and leftovers as well as missing ones.
        for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) out.push_back(popup->GetMenuItemID(static_cast<int>(i)));
    }
    menu.DestroyMenu();
    return out;
}

}  // namespace

// The expected icons run clockwise from IDI_279 for north, one for each eighth of a turn. 337.4 /
// 45 is 7.498, which rounds to 7 (north-west, IDI_286), while 359.999 / 45 rounds to 8 and wraps
// to 0, north. Whole miles are cut, not rounded: 1500.7 reads 1500.
TEST(UsersLocation, TheTextAndIconFollowDistanceBearingAndTheCompass) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        SGuiUserInfo user;
        // Eighths of a turn added to the bearing's own eighth, for the icon alone. 315 degrees is
        // eighth 7; with rotation 3 that makes 10, which wraps to 2 and gives IDI_281.
        int rotation;
        const char16_t* text;
        UINT icon;
    } cases[] = {
        {"below a tenth of a mile", LocatedUser(0.05, 90), 0, u"Very close", IDI_379},
        {"a tenth of a mile north", LocatedUser(0.1, 0), 0, u" 0.1 miles (N)", IDI_279},
        {"a hundred keeps its decimal", LocatedUser(100, 90), 0, u" 100.0 miles (E)", IDI_281},
        {"above a hundred: whole miles", LocatedUser(100.5, 180), 0, u" 100 miles (S)", IDI_283},
        {"a thousand: still miles", LocatedUser(1000, 270), 0, u" 1000 miles (W)", IDI_285},
        {"above a thousand: mi.", LocatedUser(1500.7, 45), 0, u" 1500 mi. (NE)", IDI_280},
        {"a billion miles", LocatedUser(1e9, 135), 0, u" 1000000000 mi. (SE)", IDI_282},
        {"337.4 degrees is north-west", LocatedUser(5, 337.4), 0, u" 5.0 miles (NW)", IDI_286},
        {"350 degrees is north", LocatedUser(5, 350), 0, u" 5.0 miles (N)", IDI_279},
        {"359.999 degrees is north", LocatedUser(5, 359.999), 0, u" 5.0 miles (N)", IDI_279},
        {"no bearing points north", LocatedUser(5, nan), 0, u" 5.0 miles (N)", IDI_279},
        {"the compass turns the arrow, not the text", LocatedUser(5, 0), 2, u" 5.0 miles (N)", IDI_281},
        {"the compass wraps round", LocatedUser(5, 315), 3, u" 5.0 miles (NW)", IDI_281},
        {"a friend of kind 2 offline", LocatedUser(5, 0, 2, false), 0, u"Not Shared", IDI_345},
        {"a friend of kind 4 offline", LocatedUser(5, 0, 4, false), 0, u"Not Shared", IDI_345},
        {"another user offline", LocatedUser(5, 0, 0, false), 0, u"Offline", IDI_346},
        {"online without location", LocatedUser(100000, 0, 1, true, false), 0, u"Unmapped", IDI_287},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SUserLocation location = DescribeUserLocation(c.user, c.rotation);
        // c.text is a bare pointer, so both sides are converted first to compare the characters
        // and not the addresses.
        EXPECT_EQ(header_test::Narrow(location.text.Str()), header_test::Narrow(c.text));
        EXPECT_EQ(location.icon, c.icon);
    }
}

class UsersList : public UsersViewTest {};

TEST_F(UsersList, UsersGoUnderTheirKindsCaptionNearestFirstOrByNameAndTheOwnUserGoesToTheHeader) {
    // Kinds 1, 2 and 4 belong under [269], kind 0 under [26] and kind 3 under [279]; kind 7 has no
    // caption and gets no row. The ids follow neither distance nor name, so arrival order can't
    // pass for a sort.
    Refresh({
        {21, "Zed", 1, true, true, 30},
        {22, "amy", 2, true, true, 3},
        {23, "Far friend", 4, false, false},
        {24, "Bob", 0, true, true, 12},
        {25, "Cy", 0, true, false},
        {26, "Asking", 3, true, true, 2},
        {27, "Strange kind", 7, true, true, 1},
    });
    // Users without a place carry the model's sentinel distances: last.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"[269]", "amy", "Zed", "Far friend", "[26]", "Bob", "Cy", "[279]", "Asking"}));
    // The lookup by nick ignores case and covers the rows alone: the own user and the user of kind
    // 7 are not found, although the view knows that the own user is in the answer.
    EXPECT_EQ(view.List().FindUserByNick(u"AMY"), UserOf("amy"));
    EXPECT_FALSE(view.List().FindUserByNick(u"me"));
    EXPECT_FALSE(view.List().FindUserByNick(u"Strange kind"));
    EXPECT_TRUE(view.IsOwnUserListed());
    const CGraphicGroup* friends = view.GraphicList().GetGroup(CUsersGraphicList::CAPTION_FRIENDS);
    ASSERT_NE(friends, nullptr);
    EXPECT_EQ(friends->size(), 3u);
    // 30 miles become 300, since the sort key is a whole number of tenths of a mile.
    EXPECT_EQ(friends->at(UserOf("Zed")->GetKey()).sortKey, 300);

    // By name.
    CProperty(CUsersListBox::SORT_VALUE, u"").Set(static_cast<DWORD>(1));
    // Storing the sort value doesn't reorder rows by itself here; this call applies it to the
    // users already listed, with no new answer.
    view.ApplyUsersSort();
    // Names compare with case, unlike the lookup by nick: capital Z comes before small a, so Zed
    // stands above amy.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"[269]", "Far friend", "Zed", "amy", "[26]", "Bob", "Cy", "[279]", "Asking"}));

    // A user who leaves the answer leaves the list; one whose kind changes moves.
    CProperty(CUsersListBox::SORT_VALUE, u"").Set(static_cast<DWORD>(0));
    view.ApplyUsersSort();
    // Far friend, Cy and Strange kind are missing from this answer, and Bob changes from kind 0 to
    // kind 1.
    Refresh({
        {21, "Zed", 1, true, true, 30},
        {22, "amy", 2, true, true, 3},
        {24, "Bob", 1, true, true, 12},
        {26, "Asking", 3, true, true, 2},
    });
    // The [26] caption stays although no user is left under it. Bob, at 12 miles, lands between
    // amy at 3 and Zed at 30.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[269]", "amy", "Bob", "Zed", "[26]", "[279]", "Asking"}));
    // The graphic list's groups hold this answer's users alone, each with
    // its distance in tenths of a mile.
    auto group = [&](UINT caption) {
        // Copies a group into a map from nick to sort key, so that one comparison finds extra,
        // missing and misplaced users. A group that doesn't exist gives an empty map.
        std::map<std::string, int> out;
        const CGraphicGroup* held = view.GraphicList().GetGroup(caption);
        if (held)
            for (const auto& [key, item] : *held) {
                // The group stores keys, not users. A key the database can't resolve shows up as
                // "(gone)", which exposes an item left over from an earlier answer.
                CRefCountPtr<SGuiUserInfo> user = CConductorDatabase::GetInstance().GetUserByPointer(key);
                out[user ? header_test::Narrow(user->m_nickName.c_str()) : "(gone)"] = item.sortKey;
            }
        return out;
    };
    EXPECT_EQ(group(CUsersGraphicList::CAPTION_FRIENDS),
              (std::map<std::string, int>{{"Bob", 120}, {"Zed", 300}, {"amy", 30}}));
    // The own user has no row but does have an item in this group, at distance 0. Bob must have
    // left the group when his kind changed.
    EXPECT_EQ(group(CUsersGraphicList::CAPTION_OTHERS), (std::map<std::string, int>{{"me", 0}}));
    EXPECT_EQ(group(CUsersGraphicList::CAPTION_REQUESTS), (std::map<std::string, int>{{"Asking", 20}}));
}

// Trace of the second case: nan, 5 and 7 are appended in turn; 3 goes before 5, as nan is not
// farther; the second nan is appended; 6 goes before 7. That gives nan, 3, 5, 6, 7, nan, or
// indexes 0, 3, 1, 5, 2, 4. An ordinary sort can't be relied on for this, because nan breaks the
// ordering it requires.
TEST_F(UsersList, EachUserTakesThePlaceInsertingInTurnGivesADistanceThatIsNoNumberIncluded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each user goes before the first listed one farther away, in the order
    // the users arrive (by id); a distance that is no number is never
    // farther nor nearer than another, so it splits the list.
    struct Case {
        const char* what;
        std::vector<double> miles;  // < 0: online without location
        std::vector<int> order;     // indexes into miles
    } cases[] = {
        {"nearest first, equal ones in their arrival order", {5, 2, 5, 1, 2}, {3, 1, 4, 0, 2}},
        {"a distance that is no number splits the list", {nan, 5, 7, 3, nan, 6}, {0, 3, 1, 5, 2, 4}},
        {"users without location after the located ones", {-1, 4, nan, 2, -1, 3}, {3, 5, 1, 0, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        // All names are made before any spec takes a c_str(): a vector that grows moves its
        // strings, and pointers taken earlier could dangle.
        for (size_t i = 0; i < c.miles.size(); ++i) names.push_back("n" + std::to_string(i));
        std::vector<UserSpec> users;
        // Ids rise with the index, so arrival order equals index order. nan < 0 is false, so a
        // user with a nan distance stays mapped and keeps it; only negative entries become
        // unmapped, with a harmless 1 as miles.
        for (size_t i = 0; i < c.miles.size(); ++i)
            users.push_back({static_cast<unsigned>(300 + i), names[i].c_str(), 0, true, !(c.miles[i] < 0),
                             c.miles[i] < 0 ? 1 : c.miles[i]});
        std::vector<std::string> expected = {"[269]", "[26]"};
        // All users here are of kind 0, so they stand between the second and third captions. In
        // the third case the unmapped user 0 counts as very far: 4, 2 and 3 go before it, while
        // the nan and the other unmapped user are appended.
        for (int i : c.order) expected.push_back(names[static_cast<size_t>(i)]);
        expected.push_back("[279]");
        Refresh(users);
        EXPECT_EQ(Rows(), expected);
        // A refresh over the rows already shown keeps the order.
        Refresh(users);
        EXPECT_EQ(Rows(), expected);
        // Takes all rows away, because the next case uses the same ids from 300 up and must insert
        // its users afresh.
        Refresh({});
    }
}

TEST_F(UsersList, ManyUsersLeavingInOneRefreshLeaveTheOthersInOrderWithTheSelectionOpen) {
    // 600 users of the three kinds; a refresh keeps every seventh.
    std::vector<std::string> names;
    std::vector<UserSpec> all, kept;
    // The names are completed first here too, since the specs keep pointers into them.
    for (unsigned i = 0; i < 600; ++i) names.push_back("u" + std::to_string(1000 + i));
    for (unsigned i = 0; i < 600; ++i) {
        // The distance grows with the index, so within a kind the nearest-first order is simply
        // the index order. For i = 595, 595 % 3 is 1 and 595 % 2 is 1, giving kind 1; 595 is also
        // 85 * 7, so this friend is kept.
        const UserSpec user{100 + i, names[i].c_str(), static_cast<int>(i % 3 == 2 ? 3 : i % 2), true, true, 1.0 + i};
        all.push_back(user);
        if (i % 7 == 0) kept.push_back(user);
    }
    Refresh(all);
    std::vector<std::string> expected;
    // The kinds are walked in the order of the captions on screen, and kept is already nearest
    // first within each.
    for (int kind : {1, 0, 3}) {
        expected.push_back(kind == 1 ? "[269]" : kind == 0 ? "[26]" : "[279]");
        for (const UserSpec& user : kept)
            if (user.kind == kind) expected.push_back(user.nick);
    }
    struct Case {
        const char* what;
        const char* selected;  // the user selected before the refresh
        bool stays;
    } cases[] = {
        {"a kept friend near the end stays selected and open", "u1595", true},
        {"a leaving user's selection goes", "u1596", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the full list again, so the refresh below has 514 of the 600 users
        // to remove.
        Refresh(all);
        Select(c.selected);
        // The selection has to follow its user and not its index: u1595 moves from row 199 to row
        // 29, because 170 friends listed above it leave.
        Refresh(kept);
        EXPECT_EQ(Rows(), expected);
        CUsersListBox& list = view.List();
        const int selected = list.GetCurSel();
        if (c.stays) {
            ASSERT_EQ(selected, RowOf(c.selected));
        } else {
            // Key 0 is what a caption row has. A neighbour that inherited the selection of the
            // departed user would have another key and fail here.
            EXPECT_EQ(list.GetRowKey(selected), 0);
        }
        // Only the open row is tall.
        for (int row = 0; row < list.GetCount(); ++row) {
            // Captions are left out of the height check. ASSERT ends the test at the first wrong
            // row, so one mistake doesn't produce dozens of reports.
            if (row != selected && list.GetRowKey(row) != 0) {
                ASSERT_EQ(list.GetItemHeight(row), CInfoListBox::ROW_HEIGHT) << row;
            }
        }
        if (c.stays) {
            EXPECT_EQ(list.GetItemHeight(selected), CInfoListBox::SELECTED_ROW_HEIGHT);
        }
    }
}

TEST_F(UsersList, TheOwnUserAloneOrMissingShowsAPictureForTheHeadersState) {
    struct Case {
        const char* what;
        bool withOwn;
        std::vector<UserSpec> others;
        bool collapsed;
        // 0 stands for no picture, which means that the list itself is visible.
        UINT picture;
    } cases[] = {
        {"alone, header collapsed", true, {}, true, CUsersView::ALONE_COLLAPSED},
        {"alone, header expanded", true, {}, false, CUsersView::ALONE_EXPANDED},
        {"not listed, header collapsed", false, {{30, "Dan"}}, true, CUsersView::NOT_LISTED_COLLAPSED},
        {"not listed, header expanded", false, {{30, "Dan"}}, false, CUsersView::NOT_LISTED_EXPANDED},
        {"listed with others: the list", true, {{30, "Dan"}}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRect rc;
        // The view's present rectangle, turned into the host's coordinates, is handed back to it,
        // so the case changes the header's state without moving the view to another place.
        view.GetWindowRect(&rc);
        m_host.ScreenToClient(&rc);
        view.OnHeaderCollapsed(c.collapsed, rc, 0);
        Refresh(c.others, c.withOwn);
        EXPECT_EQ(view.GetStatePicture(), c.picture);
        // The list and the picture exclude each other: exactly one of them is up in each case.
        EXPECT_EQ(view.List().IsWindowVisible() != FALSE, c.picture == 0);
    }
}

TEST_F(UsersList, TheMenuKeepsTheCommandsThatFitTheUser) {
    using L = CUsersListBox;
    Refresh({
        {40, "mapped friend", 1, true, true, 5},
        {41, "unmapped friend", 1, true, false},
        {42, "offline other", 0, false, false},
        {43, "mapped other", 0, true, true, 6},
        {44, "asking", 3, true, false},
        {45, "far friend", 2, true, false},
    });
    // The rows show what decides each command: chat needs a login and an online user, the spots
    // page needs a mapped one, and an unmapped online friend gets the question where he is
    // instead. "mapped other" comes twice to isolate the login.
    struct Case {
        const char* name;
        bool loggedIn;
        std::vector<UINT> commands;
    } cases[] = {
        {"mapped friend", true, {L::CMD_PROFILE, L::CMD_REMOVE_FRIEND, L::CMD_SPOTS_PAGE, L::CMD_CHAT}},
        {"unmapped friend", true, {L::CMD_PROFILE, L::CMD_REMOVE_FRIEND, L::CMD_WHERE_ARE_YOU, L::CMD_CHAT}},
        {"offline other", true, {L::CMD_PROFILE, L::CMD_FRIEND_REQUEST}},
        {"mapped other", true, {L::CMD_PROFILE, L::CMD_FRIEND_REQUEST, L::CMD_SPOTS_PAGE, L::CMD_CHAT}},
        {"mapped other", false, {L::CMD_PROFILE, L::CMD_FRIEND_REQUEST, L::CMD_SPOTS_PAGE}},
        {"asking", true, {L::CMD_PROFILE, L::CMD_ANSWER_REQUEST, L::CMD_CHAT}},
        // Kind 2 outside the radius reads offline and unmapped: nobody to ask.
        {"far friend", true, {L::CMD_PROFILE, L::CMD_REMOVE_FRIEND}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.loggedIn ? ", logged in" : ", not logged in"));
        // The login state is set before the menu is prepared, because the commands are chosen at
        // that moment.
        CConductorDatabase::GetInstance().SetCAPConnected(c.loggedIn);
        Select(c.name);
        EXPECT_EQ(MenuCommands(view.List()), c.commands);
    }
    // The database is shared by the whole process, so the login must not carry over to later
    // tests.
    CConductorDatabase::GetInstance().SetCAPConnected(false);
}

TEST_F(UsersList, ARefreshWhileTheRemoveQuestionIsUpChangesNothingAndTheNextOneDoes) {
    Refresh({{50, "Fay", 1, true, true, 5}, {51, "Gus", 0, true, true, 6}});
    Select("Fay");
    std::vector<std::string> duringBox;
    bool answered = false;
    // Runs while the question is open, and writes to the test's own locals by reference. That is
    // how the rows seen during the question reach the checks further down.
    header_test::CurrentModalAnswer() = [&](CDialogBox& box) {
        // The flag lets the drop, the refresh and the answer happen once, even if the handler is
        // called again before the box has closed.
        if (answered) return false;
        answered = true;
        // The next answer of the server arrives while the question is up.
        DropUser(51);
        view.UpdateUsers();
        duringBox = Rows();
        ::ShowWindow(box.m_hWnd, SW_HIDE);
        // Posted and not sent, so OK is handled after this handler has returned and not from
        // inside it.
        box.PostMessage(WM_COMMAND, IDOK, 0);
        return true;
    };
    // A press on the open row's group button.
    CRect row;
    view.List().GetItemRect(RowOf("Fay"), &row);
    const CRect button = view.List().GroupButtonRect();
    // An empty rectangle would put the click at a meaningless point. The button belongs to the
    // open row, which is why Fay was selected first.
    ASSERT_FALSE(button.IsRectEmpty());
    view.List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y));
    view.List().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y));
    hl::DispatchPending();
    ASSERT_TRUE(answered);
    // Gus is already gone from the manager but must still be listed by name. "(gone)" in his place
    // would mean that the refresh had replaced the users behind the rows.
    EXPECT_EQ(duringBox, (std::vector<std::string>{"[269]", "Fay", "[26]", "Gus", "[279]"}));
    EXPECT_FALSE(view.List().IsBusy());
    // The removal waits with the pending messages: type 5, empty text.
    const CCapUserMessageReq* sent = NConductorGlobals::TxMessagesMan.GetFirst();
    // The queue still owns the message, so its type is read before Clear empties the queue.
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->GetItemType(), eMsgItemRemoveFriend);
    NConductorGlobals::TxMessagesMan.Clear();
    NConductorGlobals::TxMessagesMan.SetSending(false);
    // Gus was dropped only once, during the question; this refresh catches up with that. Fay
    // stays, because her removal was only queued and the manager still holds her.
    view.UpdateUsers();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[269]", "Fay", "[26]", "[279]"}));
}

TEST_F(UsersList, ANewUserCloseByRaisesTheNoticeAsTheUsersValuesSay) {
    struct Case {
        const char* what;
        DWORD someoneClose, friendClose;
        int kind;
        double miles;
        bool online, mapped;
        bool shown;
    };
    std::vector<Case> cases;
    // "Friend Close" 1: friends of kind 1 only; 0: every kind.
    for (int kind = 0; kind <= 4; ++kind) {
        cases.push_back({"friends only", 1, 1, kind, 50, true, true, kind == 1});
        cases.push_back({"everyone", 1, 0, kind, 50, true, true, true});
    }
    // This row and the next three each change one condition of an "everyone" case that would raise
    // the notice, so each shows that its condition alone is enough to prevent it.
    cases.push_back({"notices of close users off", 0, 0, 1, 50, true, true, false});
    cases.push_back({"a hundred miles away", 1, 0, 1, 100.5, true, true, false});
    cases.push_back({"offline", 1, 0, 0, 50, false, true, false});
    cases.push_back({"not mapped", 1, 0, 0, 50, true, false, false});
    unsigned id = 80;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", kind " << c.kind);
        CTraySupport tray;
        // The tray object lives for one pass of the loop, so the pointer registered here has to be
        // taken back before the pass ends.
        CTraySupport::UseInstance(&tray);
        CProperty(CUsersListBox::SOMEONE_CLOSE_VALUE, u"").Set(c.someoneClose);
        CProperty(CUsersListBox::FRIEND_CLOSE_VALUE, u"").Set(c.friendClose);
        // A user new to the list each time.
        const UserSpec user{++id, "Close one", c.kind, c.online, c.mapped, c.miles};
        Refresh({user});
        // Makes sure the user did reach the list, so that a missing notice can only come from the
        // notice rules.
        ASSERT_TRUE(view.List().IsListed(UserOf("Close one")->GetKey()));
        EXPECT_EQ(tray.GetNoticeType(), c.shown ? 2 : CTraySupport::NO_NOTICE);
        // A notice asked for is made on the support's own thread, which then
        // records its type again: wait for it before the type is cleared.
        if (c.shown) {
            // The limit turns a notice that never comes into a failed check instead of a test that
            // hangs.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (tray.NoticesShown() == 0 && std::chrono::steady_clock::now() < end) {
                hl::DispatchPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(tray.NoticesShown(), 1u);
        }
        // The same user in the next answer is no longer new.
        tray.SetNoticeType(CTraySupport::NO_NOTICE);
        // The manager gets a new entry object for the same id, so being known has to depend on the
        // user and not on the object.
        Refresh({user});
        EXPECT_EQ(tray.GetNoticeType(), CTraySupport::NO_NOTICE);
        tray.Terminate();
        CTraySupport::UseInstance(nullptr);
    }
}

}  // namespace users_test
