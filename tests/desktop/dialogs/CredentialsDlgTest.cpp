// The hotspot credentials dialog over a recording command queue: a new
// request, the stored ones corrected, none stored, removal, one dialog per
// access point, the user-name prompt, text the engine's 8-bit form cannot
// keep, and the taskbar button's flashing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAutoLoginCredentialsDlg.h"
#include "CBaseMsgBox.h"
#include "DialogsTestSupport.h"
#include "SGuiAPInfo.h"
#include "platform/Text.h"

namespace credentials_dlg_test {

using dialogs_test::BoxText;
using dialogs_test::DialogsTest;
namespace hl = zuvo::ui::headless;

const char* const kBssid = "001122334455";

class CredentialsDlg : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        m_ap = CRefCountPtr<SGuiAPInfo>(new SGuiAPInfo);
        m_ap->m_bssid.FromStdString(kBssid);
        m_ap->m_ssid = u"Cafe\x01Net";
    }
    void SetFields(CDialogBox& dlg, const std::u16string& user, const std::u16string& password) {
        ::SetDlgItemTextW(dlg.m_hWnd, CAutoLoginCredentialsDlg::IDC_USER, user.c_str());
        ::SetDlgItemTextW(dlg.m_hWnd, CAutoLoginCredentialsDlg::IDC_PASSWORD, password.c_str());
    }
    static std::u16string Field(CDialogBox& dlg, UINT id) { return dialogs_test::ItemText(dlg, id); }
    std::string Open(bool open) {
        return std::string("SetAutoLoginCredDlgOpen:") + dialogs_test::Hex(kBssid) + "," + (open ? "1" : "0");
    }
    std::string Stored(const std::string& user, const std::string& password, bool shared) {
        return "SetAutoLoginCred:" + dialogs_test::Hex(kBssid) + "," + user + "," + password + "," +
               (shared ? "1" : "0");
    }

    CRefCountPtr<SGuiAPInfo> m_ap;
};

TEST_F(CredentialsDlg, ANewRequestStoresWhatTheUserTypedBracketedByTheOpenNotices) {
    std::u16string heading, note;
    bool flashing = false;
    StartSteps({[&](CDialogBox& dlg) {
        heading = Field(dlg, CAutoLoginCredentialsDlg::IDC_HEADING);
        note = Field(dlg, CAutoLoginCredentialsDlg::IDC_NOTE);
        flashing = hl::IsFlashing(dlg.m_hWnd);
        EXPECT_TRUE(::GetWindowLongW(dlg.m_hWnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
        EXPECT_EQ(Field(dlg, CAutoLoginCredentialsDlg::IDC_USER), u"");
        EXPECT_TRUE(::SendDlgItemMessageW(dlg.m_hWnd, CAutoLoginCredentialsDlg::IDC_SHARED, BM_GETCHECK, 0, 0));
        // The dialog is open for this access point: a second request opens none.
        EXPECT_TRUE(CAutoLoginCredentialsDlg::IsOpenFor(m_ap->m_bssid));
        EXPECT_TRUE(CAutoLoginCredentialsDlg::AskNew(m_ap));
        // Another access point's dialog is not this one: its request is not
        // taken as answered while this dialog is up.
        CMacAddr other = m_ap->m_bssid;
        other.Swap();
        EXPECT_FALSE(CAutoLoginCredentialsDlg::IsOpenFor(other));
        EXPECT_FALSE(CAutoLoginCredentialsDlg::IsOpenFor(CMacAddr()));
        EXPECT_TRUE(MatchesFixture(dlg.m_hWnd, "credentials-dialog"));
        SetFields(dlg, u"  guest17 ", u"pw 1");
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        return true;
    }});
    EXPECT_TRUE(CAutoLoginCredentialsDlg::AskNew(m_ap));
    EXPECT_EQ(StepsDone(), 1u);
    // The name's control character shows as a blank.
    EXPECT_EQ(heading, u"Log in to the network Cafe Net");
    EXPECT_EQ(note, u"Enter the login details for Cafe Net");
    EXPECT_TRUE(flashing);
    EXPECT_FALSE(CAutoLoginCredentialsDlg::IsOpenFor(m_ap->m_bssid));
    EXPECT_EQ(SdkCalls(), (std::vector<std::string>{Open(true), Stored("guest17", "pw 1", true), Open(false)}));
}

// A name from the air in UTF-8 (Chinese, emoji) reads as the spots list shows it.
TEST_F(CredentialsDlg, TheHeadingShowsAUtf8NameAsTheSpotsListDoes) {
    for (const std::u16string& name :
         {std::u16string(u"\u5496\u5561\u9986"), std::u16string(u"Caf\u00e9 \u2615\U0001F600")}) {
        m_ap->m_ssid.FromStdString(zuvo::text::ToUtf8(name));
        std::u16string heading;
        StartSteps({[&](CDialogBox& dlg) {
            heading = Field(dlg, CAutoLoginCredentialsDlg::IDC_HEADING);
            dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
            return true;
        }});
        CAutoLoginCredentialsDlg::AskNew(m_ap);
        StopSteps();
        EXPECT_EQ(heading, u"Log in to the network " + name);
    }
}

TEST_F(CredentialsDlg, OkWithoutAUserNameKeepsThePromptAndCancelStoresNothing) {
    StartSteps({[&](CDialogBox& dlg) {
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_EQ(Field(dlg, CAutoLoginCredentialsDlg::IDC_USER), CAutoLoginCredentialsDlg::USER_PROMPT);
        // The prompt itself is no user name either.
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_EQ(Field(dlg, CAutoLoginCredentialsDlg::IDC_USER), CAutoLoginCredentialsDlg::USER_PROMPT);
        EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
        return true;
    }});
    EXPECT_FALSE(CAutoLoginCredentialsDlg::AskNew(m_ap));
    EXPECT_EQ(SdkCalls(), (std::vector<std::string>{Open(true), Open(false)}));
}

TEST_F(CredentialsDlg, TextWithoutAnEightBitFormIsRefusedBeforeAnythingIsQueued) {
    std::u16string warning;
    StartSteps({[&](CDialogBox& dlg) {
                    SetFields(dlg, u"user\u0416", u"pw");
                    dlg.PostMessage(WM_COMMAND, IDOK, 0);
                    return true;
                },
                [&](CDialogBox& box) {
                    // The warning box over the dialog.
                    warning = BoxText(box);
                    box.EndDialog(IDOK);
                    return true;
                },
                [&](CDialogBox& dlg) {
                    // Latin-1 is kept as it is.
                    SetFields(dlg, u"j\u00f6rg", u"pa\u00df");
                    dlg.SendMessage(WM_COMMAND, IDOK, 0);
                    return true;
                }});
    EXPECT_TRUE(CAutoLoginCredentialsDlg::AskNew(m_ap));
    EXPECT_NE(warning.find(u"Latin"), std::u16string::npos);
    EXPECT_EQ(SdkCalls(), (std::vector<std::string>{Open(true), Stored("j\xF6rg", "pa\xDF", true), Open(false)}));
}

TEST_F(CredentialsDlg, EditingNeedsStoredCredentialsAndCorrectsThem) {
    // Nothing set: the engine still answers its query, with empty texts.
    m_sdk.StoreCredentials("", "", false, false);
    EXPECT_FALSE(CAutoLoginCredentialsDlg::EditStored(m_ap, true));
    EXPECT_EQ(StepsDone(), 0u);

    m_sdk.StoreCredentials("old", "oldpw", false, true);
    std::u16string user, password, note;
    StartSteps({[&](CDialogBox& dlg) {
        user = Field(dlg, CAutoLoginCredentialsDlg::IDC_USER);
        password = Field(dlg, CAutoLoginCredentialsDlg::IDC_PASSWORD);
        note = Field(dlg, CAutoLoginCredentialsDlg::IDC_NOTE);
        EXPECT_FALSE(::SendDlgItemMessageW(dlg.m_hWnd, CAutoLoginCredentialsDlg::IDC_SHARED, BM_GETCHECK, 0, 0));
        SetFields(dlg, u"new", u"newpw");
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        return true;
    }});
    EXPECT_TRUE(CAutoLoginCredentialsDlg::EditStored(m_ap, true));
    EXPECT_EQ(user, u"old");
    EXPECT_EQ(password, u"oldpw");
    EXPECT_EQ(note, u"Change the login details for Cafe Net");
    EXPECT_TRUE(CAutoLoginCredentialsDlg::RemoveStored(m_ap));
    EXPECT_EQ(SdkCalls(), (std::vector<std::string>{Open(true), Stored("new", "newpw", false), Open(false),
                                                    "RemoveAutoLoginCred:" + dialogs_test::Hex(kBssid)}));
}

TEST_F(CredentialsDlg, APasswordTheEngineKeepsToItselfStaysStoredWhenUntouched) {
    // A member's desktop: the name comes back, the password empty, "set".
    m_sdk.StoreCredentials("old", "", true, true);
    std::u16string shown;
    StartSteps({[&](CDialogBox& dlg) {
        shown = Field(dlg, CAutoLoginCredentialsDlg::IDC_PASSWORD);
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        return true;
    }});
    EXPECT_TRUE(CAutoLoginCredentialsDlg::EditStored(m_ap, false));
    // Something stands masked in the field; nothing is stored over it.
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(SdkCalls(), (std::vector<std::string>{Open(true), Open(false)}));
}

TEST_F(CredentialsDlg, NoAccessPointOpensNothing) {
    EXPECT_TRUE(CAutoLoginCredentialsDlg::AskNew(CRefCountPtr<SGuiAPInfo>()));
    EXPECT_TRUE(CAutoLoginCredentialsDlg::EditStored(CRefCountPtr<SGuiAPInfo>(), true));
    EXPECT_TRUE(SdkCalls().empty());
}

}  // namespace credentials_dlg_test
