// The premium account dialog: what it shows for no account, a stored
// account and a removed one (the engine's flag decides, not its texts), what
// OK stores (credentials queued for the engine, the premium flag, the
// premium-connection choice) and what it refuses before anything is queued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "CZuvoPremiumAccountDetailsDlg.h"
#include "DialogsSupport.h"
#include "Eventually.h"
#include "NRegEntries.h"
#include "platform/ui/afx/CWinApp.h"

namespace premium_dialog_test {

using dialogs_support::BoxWatch;
using zuvo::test::Eventually;
namespace hl = zuvo::ui::headless;

constexpr const char16_t* kProvider = u"Trustive";

class PremiumDialog : public dialogs_support::DialogsTest {
protected:
    void TearDown() override {
        // A modeless dialog made with new deletes itself with its window.
        if (m_dlg && m_dlg->m_hWnd) {
            m_dlg->DestroyWindow();
            (void)m_dlg.release();
        }
        m_dlg.reset();
        CConductorDatabase::GetInstance().SetPremiumAccount(false);
        DialogsTest::TearDown();
    }
    void Open() {
        m_dlg = std::make_unique<CZuvoPremiumAccountDetailsDlg>(kProvider);
        ASSERT_TRUE(m_dlg->Create(nullptr));
        m_dlg->ShowWindow(SW_SHOW);
        hl::DispatchPending();
    }
    std::u16string Text(UINT id) {
        CString text;
        m_dlg->GetDlgItemText(id, text);
        return text.Str();
    }
    void Type(UINT id, const std::u16string& text) {
        ::SetDlgItemTextW(m_dlg->m_hWnd, static_cast<int>(id), text.c_str());
    }
    CODButton& Box(UINT id) { return *static_cast<CODButton*>(m_dlg->GetDlgItem(id)); }
    std::vector<std::u16string> PressOK() {
        BoxWatch watch(m_dlg.get());
        m_dlg->SendMessage(WM_COMMAND, IDOK, 0);
        return watch.Texts();
    }
    // The choice as the desktop reads it: the user's own, else the machine's.
    static DWORD Choice() {
        const DWORD own = CProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH);
        return own ? own
                   : static_cast<DWORD>(
                         CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH));
    }
    // Waits for the queue's worker to run what was queued.
    void Settle() { m_queue->Terminate(); }

    std::unique_ptr<CZuvoPremiumAccountDetailsDlg> m_dlg;
};

TEST_F(PremiumDialog, WithoutAnAccountEmptyFieldsStoreNothingAndWriteNoChoice) {
    // Stored texts whose flag is cleared (a removal) show as no account.
    m_target.StoreCredentials("old@provider", "oldpass1", false);
    CConductorDatabase::GetInstance().SetPremiumAccount(true);
    Open();
    CString title;
    m_dlg->GetWindowText(title);
    EXPECT_EQ(title.Str(), u"Zuvo Premium Account");
    for (UINT id : {CZuvoPremiumAccountDetailsDlg::USER_ID, CZuvoPremiumAccountDetailsDlg::PASSWORD_ID,
                    CZuvoPremiumAccountDetailsDlg::CONFIRM_ID})
        EXPECT_EQ(Text(id), u"") << id;
    EXPECT_TRUE(Box(CZuvoPremiumAccountDetailsDlg::ALWAYS_PREMIUM_ID).IsChecked()) << "no choice yet";
    m_dlg.reset();

    CConductorDatabase::GetInstance().SetPremiumAccount(false);
    Open();
    EXPECT_TRUE(PressOK().empty());
    Settle();
    EXPECT_EQ(m_target.CredentialCommands(), 0);
    EXPECT_EQ(Choice(), 0u);
    EXPECT_FALSE(CConductorDatabase::GetInstance().GetPremiumAccount());
}

TEST_F(PremiumDialog, StoredCredentialsShowAndOnlyTheChoiceChangedWritesItWithoutSendingThem) {
    m_target.StoreCredentials("ann@provider", "s3cret-pw", true);
    CConductorDatabase::GetInstance().SetPremiumAccount(true);
    Open();
    EXPECT_EQ(Text(CZuvoPremiumAccountDetailsDlg::USER_ID), u"ann@provider");
    EXPECT_EQ(Text(CZuvoPremiumAccountDetailsDlg::PASSWORD_ID), u"s3cret-pw");
    EXPECT_EQ(Text(CZuvoPremiumAccountDetailsDlg::CONFIRM_ID), u"s3cret-pw");
    ExpectPicture(m_dlg->m_hWnd, "premium-account-dialog");
    Box(CZuvoPremiumAccountDetailsDlg::ALWAYS_PREMIUM_ID).Check(false);
    EXPECT_TRUE(PressOK().empty());
    Settle();
    EXPECT_EQ(m_target.CredentialCommands(), 0);
    EXPECT_EQ(Choice(), 3u);
    // The test runs as the machine root's owner: the machine value too.
    EXPECT_EQ(
        static_cast<DWORD>(CMachineProperty(NRegEntries::PROP_ALWAYS_CONNECT_TO_PREMIUM, NRegEntries::APP_PROP_PATH)),
        3u);
}

TEST_F(PremiumDialog, RefusesBadInputBeforeQueueingAndStoresGoodCredentialsForTheProvider) {
    Open();
    struct Case {
        const char* what;
        std::u16string user, password, confirmation;
        const char16_t* warning;
        UINT focus;
    };
    const Case cases[] = {
        {"no user name", u"", u"pw", u"pw", u"User name is empty", CZuvoPremiumAccountDetailsDlg::USER_ID},
        {"no password", u"bob", u"", u"", u"Password is empty", CZuvoPremiumAccountDetailsDlg::PASSWORD_ID},
        {"empty confirmation", u"bob", u"pw", u"", u"Password and Password Confirmation mismatch",
         CZuvoPremiumAccountDetailsDlg::CONFIRM_ID},
        {"confirmation differs", u"bob", u"pw1", u"pw2", u"Password and Password Confirmation mismatch",
         CZuvoPremiumAccountDetailsDlg::CONFIRM_ID},
        {"password outside Latin-1", u"bob", u"p\u0142w", u"p\u0142w",
         u"User name and password can hold only Latin-1 characters", CZuvoPremiumAccountDetailsDlg::PASSWORD_ID},
        {"user outside Latin-1", u"b\u20acb", u"pw", u"pw", u"User name and password can hold only Latin-1 characters",
         CZuvoPremiumAccountDetailsDlg::USER_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Type(CZuvoPremiumAccountDetailsDlg::USER_ID, c.user);
        Type(CZuvoPremiumAccountDetailsDlg::PASSWORD_ID, c.password);
        Type(CZuvoPremiumAccountDetailsDlg::CONFIRM_ID, c.confirmation);
        EXPECT_EQ(PressOK(), std::vector<std::u16string>{c.warning});
        EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), static_cast<int>(c.focus));
        EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd));
        EXPECT_EQ(Text(CZuvoPremiumAccountDetailsDlg::PASSWORD_ID), c.password) << "what was typed stays";
    }
    Type(CZuvoPremiumAccountDetailsDlg::USER_ID, u"  b\u00f6b@provider ");
    Type(CZuvoPremiumAccountDetailsDlg::PASSWORD_ID, u"pa\u00dfword");
    Type(CZuvoPremiumAccountDetailsDlg::CONFIRM_ID, u"pa\u00dfword");
    EXPECT_TRUE(PressOK().empty());
    Settle();
    EXPECT_EQ(m_target.CredentialCommands(), 1);
    const auto stored = m_target.Credentials();
    EXPECT_EQ(stored.user,
              "b\xf6"
              "b@provider");
    EXPECT_EQ(stored.password, "pa\xdfword");
    EXPECT_EQ(stored.provider, kProvider);
    EXPECT_EQ(stored.bssid.find_first_not_of("0:-"), std::string::npos) << stored.bssid;
    EXPECT_TRUE(stored.shared);
    EXPECT_TRUE(CConductorDatabase::GetInstance().GetPremiumAccount());
    EXPECT_EQ(Choice(), 1u);
}

TEST_F(PremiumDialog, TheLinkAsksTheMainWindowForTheCreateAccountPage) {
    Open();
    // A window of the test's as the application's main window.
    CZuvoPremiumAccountDetailsDlg main(kProvider);
    ASSERT_TRUE(main.Create(nullptr));
    {
        CWinApp app(u"Zuvo");
        ASSERT_EQ(AfxGetApp(), &app);
        app.m_pMainWnd = &main;
        m_dlg->OnLinkClicked(CZuvoPremiumAccountDetailsDlg::LINK_ID);
        app.m_pMainWnd = nullptr;
    }
    MSG msg;
    EXPECT_TRUE(::PeekMessageW(&msg, main.m_hWnd, CZuvoPremiumAccountDetailsDlg::WM_OPEN_CREATE_ACCOUNT,
                               CZuvoPremiumAccountDetailsDlg::WM_OPEN_CREATE_ACCOUNT, PM_REMOVE));
    EXPECT_TRUE(::IsWindowVisible(m_dlg->m_hWnd));
    main.DestroyWindow();
}

}  // namespace premium_dialog_test
