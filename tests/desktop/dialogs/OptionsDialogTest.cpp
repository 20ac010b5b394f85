// The options dialog over a fresh user's registry: what each page shows
// (pictures against fixtures), what OK and Apply store where, what reaches
// the engine (a recording stand-in for the internal SDK's call), the
// refusals of each page, and the connection values that stay pending when
// the engine refused them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CConfiguration.h"
#include "CGUIToCoreMsg.h"
#include "CMachineProperty.h"
#include "COptDlg.h"
#include "CProperty.h"
#include "CUserPrefs.h"
#include "DialogsSupport.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "ScopedEnv.h"
#include "TaskSchedulerWrapper.h"

namespace options_dialog_test {

using dialogs_support::BoxWatch;
namespace hl = zuvo::ui::headless;

constexpr const char16_t* kUserKey = u"Software\\Telvora\\Zuvo\\Users\\Ann";

DWORD UserValue(const WCHAR* name) { return CProperty(name, u""); }
std::u16string AppText(const WCHAR* name) {
    WCHAR text[65] = {};
    CProperty(name, NRegEntries::APP_PROP_PATH).GetStr(text, 65);
    return text;
}

class OptionsDialog : public dialogs_support::DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        NRegEntries::SetPropUserId(kUserKey);
        COptDlg::UsePreferencesSender([this](const SGUIToCorePreferences& values) {
            m_sent.push_back(values);
            return m_engineTakes;
        });
    }
    void TearDown() override {
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        m_dlg.reset();
        COptDlg::UsePreferencesSender(nullptr);
        CConductorDatabase::GetInstance().SetCAPConnected(false);
        CUserPrefs::GetInstance().SetUserName(u"");
        NRegEntries::SetPropUserId(nullptr);
        DialogsTest::TearDown();
    }
    void Open() {
        m_dlg.emplace(nullptr);
        ASSERT_TRUE(m_dlg->Create(nullptr));
        m_dlg->ShowWindow(SW_SHOW);
        hl::DispatchPending();
    }
    // Presses OK (or Apply) with every box the dialog shows read and closed.
    std::vector<std::u16string> Press(UINT id = IDOK) {
        BoxWatch watch(&*m_dlg);
        m_dlg->SendMessage(WM_COMMAND, id, 0);
        return watch.Texts();
    }
    static std::u16string String(UINT id) { return NResMan::LoadResString(id).Str(); }
    CWnd* Ctrl(CBaseForm& page, UINT id) { return page.GetDlgItem(id); }
    bool Checked(CBaseForm& page, UINT id) { return static_cast<CODButton*>(Ctrl(page, id))->IsChecked(); }
    void SetChecked(CBaseForm& page, UINT id, bool check) {
        static_cast<CODButton*>(Ctrl(page, id))->Check(check);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    void Type(CBaseForm& page, UINT id, const std::u16string& text) {
        ::SendMessageW(Ctrl(page, id)->m_hWnd, EM_SETLIMITTEXT, 100, 0);
        ::SetWindowTextW(Ctrl(page, id)->m_hWnd, text.c_str());
    }
    std::u16string Shown(CBaseForm& page, UINT id) {
        CString text;
        Ctrl(page, id)->GetWindowText(text);
        return text.Str();
    }
    int CurrentRow() { return m_dlg->PageList().GetCurSel(); }
    // A user logged in to the community, with the stored password.
    void LogIn() {
        CUserPrefs::GetInstance().SetUserName(u"ann@example.org");
        CUserPrefs::GetInstance().SetPassword(u"annpass1");
        CConductorDatabase::GetInstance().SetCAPConnected(true);
        NRegEntries::SetPropUserId(kUserKey);
    }

    // Not made with new: the dialog's window does not delete it.
    std::optional<COptDlg> m_dlg;
    std::vector<SGUIToCorePreferences> m_sent;
    bool m_engineTakes = true;
};

TEST_F(OptionsDialog, AFreshUserSeesTheDefaultsOnFourPagesAndOKWithoutChangesAsksNothingOfTheEngine) {
    Open();
    CString title;
    m_dlg->GetWindowText(title);
    EXPECT_EQ(title.Str(), String(18));
    ASSERT_EQ(m_dlg->PageList().GetCount(), 4);
    COptGenView& general = m_dlg->GeneralPage();
    for (UINT id : {COptGenView::START_ID, COptGenView::MIN_TO_TRAY_ID, COptGenView::CHECK_VERSION_ID,
                    COptGenView::FRIEND_ID, COptGenView::BROWSER_ID})
        EXPECT_TRUE(Checked(general, id)) << id;
    EXPECT_FALSE(Checked(general, COptGenView::STORE_CREDENTIALS_ID));
    EXPECT_EQ(Checked(general, COptGenView::DETECT_ACCEPT_ID), CConfiguration::GetDefAutoDetectAccept());
    EXPECT_EQ(Checked(general, COptGenView::DETECT_CREDENTIALS_ID), CConfiguration::GetDefAutoDetectCredentials());
    EXPECT_EQ(Checked(general, COptGenView::AUTO_CREDENTIALS_ID), CConfiguration::GetDefAutoConnectToCredentials());
    EXPECT_EQ(Shown(general, COptGenView::DAYS_ID), u"7");
    std::vector<std::u16string> timeouts;
    for (UINT id : COptAdvView::EDIT_IDS) timeouts.push_back(Shown(m_dlg->AdvancedPage(), id));
    EXPECT_EQ(timeouts, (std::vector<std::u16string>{u"30", u"90", u"5", u"30", u"10", u"20", u"60", u"120", u"5"}));

    const char* names[4] = {"options-general", "options-account", "options-notifications", "options-advanced"};
    for (int row = 0; row < 4; ++row) {
        m_dlg->PageList().SetCurSel(row);
        m_dlg->OnListSelChange();
        m_dlg->UpdateWindow();
        hl::DispatchPending();
        EXPECT_EQ(m_dlg->GetCurrentForm(), m_dlg->PageOfRow(row));
        ExpectPicture(m_dlg->m_hWnd, names[row]);
    }

    EXPECT_TRUE(Press().empty());
    EXPECT_TRUE(m_sent.empty());
    // The pages' values are stored as shown.
    EXPECT_EQ(UserValue(u"Min to Tray"), 1u);
    EXPECT_EQ(UserValue(u"Store credentials"), 0u);
    EXPECT_EQ(AppText(u"Days For Update"), u"7");
}

TEST_F(OptionsDialog, OnlyMinToTrayChangedIsWrittenWithoutTheEngineAndAConnectionBoxIsSent) {
    Open();
    SetChecked(m_dlg->GeneralPage(), COptGenView::MIN_TO_TRAY_ID, false);
    EXPECT_TRUE(Press(CListDlg::IDC_APPLY).empty());
    EXPECT_EQ(UserValue(u"Min to Tray"), 0u);
    EXPECT_TRUE(m_sent.empty());

    SetChecked(m_dlg->GeneralPage(), COptGenView::STORE_CREDENTIALS_ID, true);
    EXPECT_TRUE(Press(CListDlg::IDC_APPLY).empty());
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_TRUE(m_sent[0].storeCredentials);
    EXPECT_EQ(m_sent[0].manualConnectTimeout, 30);
    EXPECT_EQ(m_sent[0].httpDelayTimeout, 5);
    EXPECT_EQ(UserValue(u"Store credentials"), 1u);
    // Applied once: the next Apply has nothing new for the engine.
    EXPECT_TRUE(Press(CListDlg::IDC_APPLY).empty());
    EXPECT_EQ(m_sent.size(), 1u);
}

TEST_F(OptionsDialog, ARefusedTimeOutSavesNothingSelectsTheAdvancedPageAndIsSentAgainByTheNextOK) {
    Open();
    Type(m_dlg->AdvancedPage(), COptAdvView::EDIT_IDS[1], u"45");
    SetChecked(m_dlg->GeneralPage(), COptGenView::MIN_TO_TRAY_ID, false);
    m_engineTakes = false;
    EXPECT_EQ(Press(), std::vector<std::u16string>{String(82)});
    EXPECT_EQ(CurrentRow(), COptDlg::ROW_ADVANCED);
    EXPECT_EQ(m_dlg->GetCurrentForm(), &m_dlg->AdvancedPage());
    EXPECT_EQ(UserValue(u"Manual obtain timeout"), 0u) << "nothing saved";
    EXPECT_EQ(UserValue(u"Min to Tray"), 1u) << "no page saved";
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd));

    // The engine answers again: the same OK sends the pending value and
    // stores it (a refused value no longer counts as the one in force).
    m_engineTakes = true;
    EXPECT_TRUE(Press(CListDlg::IDC_APPLY).empty());
    ASSERT_EQ(m_sent.size(), 2u);
    EXPECT_EQ(m_sent[1].manualObtainTimeout, 45);
    EXPECT_EQ(UserValue(u"Manual obtain timeout"), 45u);
}

TEST_F(OptionsDialog, BadDaysAndTimeOutsAreRefusedOnTheirPageAndStoredTimeOutsOutOfRangeReadAsDefaults) {
    // Stored: 0, a negative DWORD, above 999, a text; and one in range.
    CProperty(COptAdvView::NAMES[0], 0, true, u"");
    CProperty(COptAdvView::NAMES[1], static_cast<DWORD>(-5), true, u"");
    CProperty(COptAdvView::NAMES[2], 1000, true, u"");
    CProperty(COptAdvView::NAMES[3], true, u"45", u"");
    CProperty(COptAdvView::NAMES[4], 12, true, u"");
    CProperty(u"Days For Update", true, u"abc", NRegEntries::APP_PROP_PATH);
    Open();
    std::vector<std::u16string> shown;
    for (int i = 0; i < 5; ++i) shown.push_back(Shown(m_dlg->AdvancedPage(), COptAdvView::EDIT_IDS[i]));
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"30", u"90", u"5", u"30", u"12"}));
    EXPECT_EQ(Shown(m_dlg->GeneralPage(), COptGenView::DAYS_ID), u"7");

    for (const char16_t* days : {u"0", u"007", u"abc", u"", u"1234", u"1 2"}) {
        SCOPED_TRACE(zuvo::text::ToUtf8(days));
        Type(m_dlg->GeneralPage(), COptGenView::DAYS_ID, days);
        EXPECT_EQ(Press(), std::vector<std::u16string>{String(66)});
        EXPECT_EQ(CurrentRow(), COptDlg::ROW_GENERAL);
    }
    Type(m_dlg->GeneralPage(), COptGenView::DAYS_ID, u"14");
    for (const char16_t* timeout : {u"0", u"", u"x"}) {
        SCOPED_TRACE(zuvo::text::ToUtf8(timeout));
        m_dlg->PageList().SetCurSel(0);
        m_dlg->OnListSelChange();
        Type(m_dlg->AdvancedPage(), COptAdvView::EDIT_IDS[8], timeout);
        EXPECT_EQ(Press(CListDlg::IDC_APPLY), std::vector<std::u16string>{String(103)});
        EXPECT_EQ(CurrentRow(), COptDlg::ROW_ADVANCED);
    }
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(AppText(u"Days For Update"), u"abc") << "nothing saved";
    // The defaults button puts the nine defaults back, saving nothing.
    m_dlg->AdvancedPage().SendMessage(WM_COMMAND, MAKEWPARAM(COptAdvView::DEFAULTS_ID, BN_CLICKED), 0);
    EXPECT_EQ(Shown(m_dlg->AdvancedPage(), COptAdvView::EDIT_IDS[4]), u"10");
    EXPECT_EQ(Shown(m_dlg->AdvancedPage(), COptAdvView::EDIT_IDS[8]), u"5");
    EXPECT_EQ(UserValue(COptAdvView::NAMES[4]), 12u);
}

TEST_F(OptionsDialog, PasswordRulesAreCheckedOnlyForALoggedInUserAndTheGuestsPageIsNeverChecked) {
    LogIn();
    Open();
    COptAcctSetView& account = m_dlg->AccountPage();
    struct Case {
        const char* what;
        std::u16string current, fresh, confirmation;
        UINT refusal;  // 0: accepted
    };
    const Case cases[] = {
        {"new without the current", u"", u"newpass1", u"newpass1", 102},
        {"wrong current password", u"annpass2", u"newpass1", u"newpass1", 99},
        {"5 characters", u"annpass1", u"abcde", u"abcde", 75},
        {"13 characters", u"annpass1", std::u16string(13, u'a'), std::u16string(13, u'a'), 75},
        {"confirmation differs", u"annpass1", u"newpass1", u"newpass2", 74},
        {"empty new, a confirmation", u"annpass1", u"", u"newpass1", 74},
        {"6 characters", u"annpass1", u"abcdef", u"abcdef", 0},
        {"12 characters", u"annpass1", std::u16string(12, u'b'), std::u16string(12, u'b'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Type(account, COptAcctSetView::CURRENT_ID, c.current);
        Type(account, COptAcctSetView::NEW_ID, c.fresh);
        Type(account, COptAcctSetView::CONFIRM_ID, c.confirmation);
        std::vector<std::u16string> shown;
        bool saved;
        {
            BoxWatch watch(&*m_dlg);
            saved = m_dlg->SaveAllForms();
            shown = watch.Texts();
        }
        if (c.refusal) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(shown, std::vector<std::u16string>{String(c.refusal)});
            EXPECT_EQ(CurrentRow(), COptDlg::ROW_ACCOUNT);
            EXPECT_EQ(Shown(account, COptAcctSetView::CURRENT_ID), c.current) << "what was typed stays";
        } else {
            EXPECT_TRUE(saved);
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(Shown(account, COptAcctSetView::NEW_ID), u"") << "the edits are emptied once saved";
        }
    }

    // The guest's page: never checked, nothing saved.
    m_dlg->DestroyWindow();
    m_dlg.reset();
    CUserPrefs::GetInstance().SetGuestUser();
    Open();
    Type(m_dlg->AccountPage(), COptAcctSetView::NEW_ID, u"x");
    {
        BoxWatch watch(&*m_dlg);
        EXPECT_TRUE(m_dlg->SaveAllForms());
        EXPECT_TRUE(watch.Texts().empty());
    }
    EXPECT_FALSE(m_dlg->AccountPage().IsAccountChanged());
}

TEST_F(OptionsDialog, TheLogonTaskChangesOnlyWithItsBoxAndTheDisclaimerChoiceIsKeptForTheUser) {
    // The logon task is the user's autostart entry: it goes into the test's
    // root, not the home of whoever runs the test.
    const zuvo::test::ScopedEnv config{"XDG_CONFIG_HOME", m_root.Path() + "/xdg"};
    CProperty(u"DestFolder", true, u"C:\\Program Files\\Zuvo", NRegEntries::APP_PROP_PATH);
    TaskSchedulerWrapper task;
    ASSERT_TRUE(task.CreateStartupTask());
    // The box stored unchecked while the task exists: OK leaves the task.
    CProperty(u"Start with Windows", 0, true, u"");
    Open();
    EXPECT_FALSE(Checked(m_dlg->GeneralPage(), COptGenView::START_ID));
    EXPECT_TRUE(Press(CListDlg::IDC_APPLY).empty());
    EXPECT_TRUE(task.IsStartupTaskExist());
    // Checked, then unchecked again: made, then removed.
    SetChecked(m_dlg->GeneralPage(), COptGenView::START_ID, true);
    task.RemoveStartupTask();
    EXPECT_TRUE(Press(CListDlg::IDC_APPLY).empty());
    EXPECT_TRUE(task.IsStartupTaskExist());
    SetChecked(m_dlg->GeneralPage(), COptGenView::START_ID, false);
    EXPECT_TRUE(Press(CListDlg::IDC_APPLY).empty());
    EXPECT_FALSE(task.IsStartupTaskExist());
    EXPECT_EQ(UserValue(u"Start with Windows"), 0u);

    // The terms box unchecked: "ConfirmationNotRequired" 1 in both hives
    // (the test runs as the machine root's owner).
    auto* terms = static_cast<CODButton*>(Ctrl(m_dlg->NotificationsPage(), COptNotifView::DISCLAIMER_ID));
    terms->Check(false);
    EXPECT_TRUE(Press(CListDlg::IDC_APPLY).empty());
    EXPECT_EQ(static_cast<DWORD>(CMachineProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH)),
              1u);
    EXPECT_EQ(static_cast<DWORD>(CProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH)), 1u);
}

TEST(OptionsDefaults, TheDefaultWritersFillOnlyWhatIsAbsentButTheUpdateCheckIsReset) {
    zuvo::test::MachineRoot root;
    NRegEntries::SetPropUserId(kUserKey);
    CProperty(u"Bandwidth", 3, true, NRegEntries::APP_PROP_PATH);
    CProperty(NRegEntries::PROP_SEEN_BY_VAL, 5, true, u"");
    CProperty(u"Where am I", 0, true, u"");
    CProperty(u"Days For Update", true, u"30", NRegEntries::APP_PROP_PATH);
    COptGenView::SetClientDefaults();
    COptGenView::ResetUpdateCheckDefaults();
    COptAcctSetView::SetPrivacyDefaults();
    COptNotifView::SetNotifDefaults();
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Bandwidth", NRegEntries::APP_PROP_PATH)), 3u);
    EXPECT_EQ(static_cast<DWORD>(CProperty(u"Start with Windows", NRegEntries::APP_PROP_PATH)), 1u);
    EXPECT_EQ(AppText(u"Days For Update"), u"7");
    EXPECT_EQ(AppText(u"Check Version"), u"1");
    EXPECT_EQ(UserValue(NRegEntries::PROP_SEEN_BY_VAL), 5u);
    EXPECT_EQ(UserValue(NRegEntries::PROP_SHOW_FRIENDS_TO_VAL), 2u);
    EXPECT_EQ(UserValue(u"Where am I"), 0u);
    EXPECT_EQ(UserValue(u"Someone Close"), 1u);
    NRegEntries::SetPropUserId(nullptr);
}

}  // namespace options_dialog_test
