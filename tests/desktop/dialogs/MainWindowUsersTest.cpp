// The main window's community page: the guest's press on a row's group
// button asks to register first (its yes opens the registration wizard,
// its no does nothing), and the users refresh timer stops the connecting
// animation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CCapUserMessageReq.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CMessageQueue.h"
#include "CRegUserWiz.h"
#include "CUserPrefs.h"
#include "CUsersView.h"
#include "DialogsTestSupport.h"
#include "NConductorGlobals.h"
#include "NResMan.h"
#include "zuvo/resources/LangIds.h"

namespace main_window_users_test {

namespace hl = zuvo::ui::headless;

constexpr unsigned kOwnId = 7;

// A community user as the server's answer leaves it, `miles` north of the
// own user at (0, 0).
void PutCommunityUser(unsigned id, const char* nick, int kind, double miles) {
    auto* entry = new CUsersDataLocationInfo;
    entry->m_info.m_userId = id;
    std::strncpy(entry->m_info.m_nickName, nick, sizeof entry->m_info.m_nickName - 1);
    std::strncpy(entry->m_info.m_tagLine, "null", sizeof entry->m_info.m_tagLine - 1);
    entry->m_info.m_relation = kind;
    entry->m_info.m_presence = 1;
    entry->m_info.m_location = 1;
    entry->m_info.m_latitude = miles / 69.0434;
    CUsersMan::UsersMap& map = *CUsersMan::GetInstance().GetUsersMap();
    auto [at, added] = map.emplace(id, entry);
    if (!added) {
        delete at->second;
        at->second = entry;
    }
}

class MainWindowUsers : public dialogs_test::DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        CUsersMan::GetInstance().Clear();
        CConductorDatabase::GetInstance().SetMaxDist(100000);
        CUserPrefs::GetInstance().SetUserID(kOwnId);
    }
    void TearDown() override {
        StopSteps();
        if (CRegUserWiz* open = CRegUserWiz::GetOpen()) open->DestroyWindow();
        if (m_dlg) {
            if (m_dlg->m_hWnd) m_dlg->DestroyWindow();
            hl::DispatchPending();
            m_dlg.reset();
        }
        g_pMainDlg = nullptr;
        CUsersMan::GetInstance().Clear();
        CConductorDatabase::GetInstance().PrepareGuiUserInfoList();
        NConductorGlobals::TxMessagesMan.Clear();
        NConductorGlobals::TxMessagesMan.SetSending(false);
        DialogsTest::TearDown();
    }
    // The main window on its community page, painted once.
    CMainDlg& Open() {
        m_dlg = std::make_unique<CMainDlg>();
        g_pMainDlg = m_dlg.get();
        EXPECT_TRUE(m_dlg->Create(IDD_548));
        m_dlg->ShowWindow(SW_SHOW);
        m_dlg->ShowUsersPage();
        m_dlg->UpdateWindow();
        hl::DispatchPending();
        // The page makes its controls at its first paint.
        m_dlg->UsersView().RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        hl::DispatchPending();
        EXPECT_TRUE(m_dlg->UsersView().IsWindowVisible());
        EXPECT_TRUE(m_dlg->UsersView().List().m_hWnd);
        return *m_dlg;
    }

    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(MainWindowUsers, TheGuestsGroupButtonAsksToRegisterAndItsYesOpensTheWizard) {
    struct Case {
        const char* what;
        UINT answer;
        bool wizard;
    } cases[] = {
        {"yes", IDOK, true},
        {"no", IDCANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUsersMan::GetInstance().Clear();
        PutCommunityUser(kOwnId, "me", 0, 0);
        PutCommunityUser(30, "Hal", 0, 5);
        CMainDlg& main = Open();
        // The guest, known to the community under the own id.
        CUserPrefs::GetInstance().SetUserName(CUserPrefs::GUEST_USER_NAME);
        CUserPrefs::GetInstance().SetUserID(kOwnId);
        ASSERT_TRUE(CUserPrefs::GetInstance().IsGuest());
        main.UpdateUsers();
        CUsersListBox& list = main.UsersView().List();
        std::vector<CRefCountPtr<SGuiUserInfo>> users;
        CConductorDatabase::GetInstance().GetGuiUserInfoList(users);
        int halRow = -1;
        for (const auto& user : users)
            if (user->m_userId == 30) halRow = list.FindRow(user->GetKey());
        ASSERT_GE(halRow, 0);
        list.SetCurSel(halRow);
        list.OnSelChange();
        main.UpdateWindow();
        hl::DispatchPending();
        const CRect button = list.GroupButtonRect();
        ASSERT_FALSE(button.IsRectEmpty());

        std::u16string question;
        StartSteps({[&](CDialogBox& box) {
            question = dialogs_test::BoxText(box);
            box.SendMessage(WM_COMMAND, c.answer, 0);
            return true;
        }});
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y));
        list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y));
        hl::DispatchPending();
        StopSteps();
        EXPECT_EQ(question, NResMan::LoadResString(IDS_217).GetString());
        EXPECT_EQ(CRegUserWiz::GetOpen() != nullptr, c.wizard);
        // The question stands in for the friend request: nothing is sent.
        EXPECT_EQ(NConductorGlobals::TxMessagesMan.GetFirst(), nullptr);
        if (CRegUserWiz* wizard = CRegUserWiz::GetOpen()) {
            ::SendMessageW(wizard->m_hWnd, WM_COMMAND, IDCANCEL, 0);
            hl::DispatchPending();
        }
        m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg.reset();
        g_pMainDlg = nullptr;
    }
}

TEST_F(MainWindowUsers, TheUsersRefreshTimerStopsTheConnectingAnimation) {
    CMainDlg& main = Open();
    CUserPrefs::GetInstance().SetUserName(u"ann@example.org");
    ASSERT_FALSE(CUserPrefs::GetInstance().IsGuest());
    main.ShowUsersConnecting();
    CUsersView& view = main.UsersView();
    ASSERT_TRUE(view.Animation().m_hWnd);
    EXPECT_TRUE(view.Animation().IsPlaying());
    EXPECT_TRUE(view.Animation().IsWindowVisible());
    main.SendMessage(WM_TIMER, CMainDlg::TIMER_USERS_REFRESH, 0);
    hl::DispatchPending();
    EXPECT_FALSE(view.Animation().IsPlaying());
    EXPECT_FALSE(view.Animation().IsWindowVisible());
}

}  // namespace main_window_users_test
