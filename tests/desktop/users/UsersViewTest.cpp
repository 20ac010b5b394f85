// The users view: the compass, the connecting animation, the guest's
// pictures, the where-are-you question, the page's picture with a friend's
// row open and its state pictures.
#include <gtest/gtest.h>

#include "CBaseBitmap.h"
#include "CCapUserMessageReq.h"
#include "CMessageQueue.h"
#include "NConductorGlobals.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "UsersTestSupport.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace users_test {

class UsersView : public UsersViewTest {
protected:
    void ClickView(CPoint point) {
        view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
        view.UpdateWindow();
        hl::DispatchPending();
    }
};

TEST(UsersCompass, AClickChoosesTheNearestOfTheEightPointsTheFirstOfEqualOnes) {
    struct Case {
        const char* what;
        CPoint offset;
        int direction;
    } cases[] = {
        // N, E, S and W lie at 10000, the diagonals at 10082: N is the first.
        {"the centre", {0, 0}, 0},       {"up and right", {60, -60}, 1}, {"right", {90, 5}, 2},
        {"down and right", {50, 70}, 3}, {"down", {-3, 80}, 4},          {"down and left", {-60, 60}, 5},
        {"left", {-99, 0}, 6},           {"up and left", {-40, -45}, 7}, {"far away, up", {10, -5000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CUsersView::NearestCompassPoint(c.offset), c.direction);
    }
}

TEST_F(UsersView, TheCompassTurnsEveryArrowOfTheListAndThePageShowsTheOpenFriend) {
    Refresh({
        {60, "Nora", 1, true, true, 4, 3, "Out walking"},
        {61, "Otto", 0, true, true, 12, 1},
        {62, "Pia", 2, false, false},
        {63, "Quinn", 3, true, false},
    });
    // Logged in: the open row shows its chat button too.
    CConductorDatabase::GetInstance().SetCAPConnected(true);
    Select("Nora");
    // Everyone stands north of the own user.
    CRefCountPtr<SGuiUserInfo> nora = UserOf("Nora");
    ASSERT_TRUE(nora);
    view.GetUserDistanceText(nora);
    EXPECT_EQ(view.GetUserDirectionIcon(nora), IDI_279);
    // A press outside the compass changes nothing.
    ClickView(view.GetCompassCentre() + CPoint(200, 0));
    EXPECT_EQ(view.GetDirection(), 0);
    // Up and to the right of the centre, inside the compass.
    ClickView(view.GetCompassCentre() + CPoint(20, -20));
    EXPECT_EQ(view.GetDirection(), 1);
    EXPECT_EQ(view.List().GetRotation(), 1);
    view.GetUserDistanceText(nora);
    EXPECT_EQ(view.GetUserDirectionIcon(nora), IDI_280);
    view.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(MatchesFixture(view, "users-view-open-friend"));
    CConductorDatabase::GetInstance().SetCAPConnected(false);
}

TEST_F(UsersView, AChatSenderInNoListHasNoLocationTextNorTheLastRowsIcon) {
    Refresh({{60, "Nora", 1, true, true, 4, 3}, {62, "Pia", 0, false, false}});
    CRefCountPtr<SGuiUserInfo> pia = UserOf("Pia");
    ASSERT_TRUE(pia);
    // A listed user who is away is "Offline", as her row says.
    EXPECT_EQ(std::u16string(view.GetUserDistanceText(pia).GetString()), u"Offline");
    EXPECT_EQ(view.GetUserDirectionIcon(pia), IDI_346);
    // The record the main window makes for a sender it finds in no list.
    CRefCountPtr<SGuiUserInfo> writer(new SGuiUserInfo);
    writer->m_nickName = CZuvoString(u"Rita");
    writer->m_userId = 70;
    EXPECT_EQ(std::u16string(view.GetUserDistanceText(writer).GetString()), u"");
    EXPECT_EQ(view.GetUserDirectionIcon(writer), 0u);
}

TEST_F(UsersView, TheCompassDiscStandsBesideTheBarsFrameWhichHoldsTheCaptionsThreeLines) {
    CBaseBitmap left, middle, right, disc;
    const std::pair<CBaseBitmap*, UINT> pictures[] = {
        {&left, IDB_330}, {&middle, IDB_331}, {&right, IDB_332}, {&disc, IDB_336}};
    for (const auto& [picture, id] : pictures) {
        picture->LoadBitmapW(id);
        ASSERT_TRUE(picture->IsValid()) << id;
    }
    // The bar is drawn at (2, 0) and its left end piece carries no frame but
    // its rounded end at its right edge; the disc's picture covers x 10 to
    // 10 + its width.
    constexpr int kBarX = 2, kDiscX = 10, kRoundedEnd = 12;
    EXPECT_LE(kDiscX + disc.Width(), kBarX + left.Width() - kRoundedEnd);
    // The frame is as tall as the disc and holds the caption's lowest line
    // (14 pixels high at y 38).
    for (CBaseBitmap* piece : {&left, &middle, &right}) {
        EXPECT_EQ(piece->Height(), disc.Height());
        EXPECT_GE(piece->Height(), 38 + 14);
    }
}

TEST_F(UsersView, TheAnimationPlaysFromTheSkinWhileConnectingAndStops) {
    ASSERT_TRUE(view.Animation().m_hWnd);
    EXPECT_GT(view.Animation().GetFrameCount(), 1);
    view.ShowConnecting();
    EXPECT_TRUE(view.Animation().IsWindowVisible());
    EXPECT_TRUE(view.Animation().IsPlaying());
    EXPECT_FALSE(view.List().IsWindowVisible());
    view.StopAnimation();
    EXPECT_FALSE(view.Animation().IsWindowVisible());
    EXPECT_FALSE(view.Animation().IsPlaying());
}

TEST_F(UsersView, TheGuestSeesTheGuestPictureForTheHeadersState) {
    CUserPrefs::GetInstance().SetUserName(CUserPrefs::GUEST_USER_NAME);
    ASSERT_TRUE(CUserPrefs::GetInstance().IsGuest());
    CRect rc;
    view.GetWindowRect(&rc);
    m_host.ScreenToClient(&rc);
    view.OnHeaderCollapsed(true, rc, 0);
    view.ShowConnecting();
    EXPECT_EQ(view.GetStatePicture(), CUsersView::GUEST_COLLAPSED);
    EXPECT_FALSE(view.Animation().IsPlaying());
    view.OnHeaderCollapsed(false, rc, 0);
    EXPECT_EQ(view.GetStatePicture(), CUsersView::GUEST_EXPANDED);
}

TEST_F(UsersView, TheStatePicturesShowWhatThePageWaitsFor) {
    struct Case {
        const char* fixture;
        bool guest;
        bool collapsed;
        bool withOwn;  // the server's answer lists the own user (alone)
        UINT picture;
    } cases[] = {
        {"users-state-guest", true, true, false, CUsersView::GUEST_COLLAPSED},
        {"users-state-alone", false, false, true, CUsersView::ALONE_EXPANDED},
        {"users-state-not-listed", false, false, false, CUsersView::NOT_LISTED_EXPANDED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        CUserPrefs::GetInstance().SetUserName(c.guest ? CUserPrefs::GUEST_USER_NAME : u"ann@example.org");
        CRect rc;
        view.GetWindowRect(&rc);
        m_host.ScreenToClient(&rc);
        view.OnHeaderCollapsed(c.collapsed, rc, 0);
        if (c.guest) view.ShowConnecting();
        else Refresh(c.withOwn ? std::vector<UserSpec>{} : std::vector<UserSpec>{{30, "Dan"}}, c.withOwn);
        ASSERT_EQ(view.GetStatePicture(), c.picture);
        view.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_TRUE(MatchesFixture(view, c.fixture));
    }
}

TEST_F(UsersView, AskingWhereAFriendIsQueuesTheQuestionWithTheNameCut) {
    const char* name = "%s%n friend with a long name";
    Refresh({{70, name, 1, true, false}});
    Select(name);
    view.List().OnMenuCommand(CUsersListBox::CMD_WHERE_ARE_YOU);
    hl::DispatchPending();
    // The box said the message went, and OK sent it.
    ASSERT_EQ(header_test::ShownBoxes().size(), 1u);
    const CCapUserMessageReq* sent = NConductorGlobals::TxMessagesMan.GetFirst();
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->GetItemType(), eMsgItemWhereAreYou);
    EXPECT_EQ(sent->GetToUserId(), 70u);
    // At most 15 characters of the name, formatted as an argument.
    const CString expected = NResMan::FormatString(
        IDS_276, NGuiGlobals::CutStr(u"%s%n friend with a long name", 15).GetString());
    ASSERT_EQ(header_test::Narrow(expected.Str()), "Where are you, %s%n friend wit...?");
    EXPECT_EQ(sent->GetText(), header_test::Narrow(expected.Str()));
    NConductorGlobals::TxMessagesMan.Clear();
    NConductorGlobals::TxMessagesMan.SetSending(false);
}

}  // namespace users_test
