// The login header: what Validate refuses and which box says so (nothing
// queued then), the log-in sent with the fields' texts, the remembered
// addresses (ten newest, newest first, no duplicate, never the guest's,
// bad stored values), the coupled check boxes, the forgotten-password link
// and the fields filled from the newest user's stored profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CLoginHeaderView.h"
#include "CODEdit.h"
#include "CUserPrefs.h"
#include "HeaderTestSupport.h"
#include "NRegEntries.h"
#include "zuvo/resources/LangIds.h"

namespace header_test {

// The header with its controls in reach.
class LoginHeader : public CLoginHeaderView {
public:
    using CLoginHeaderView::m_AutoLogin;
    using CLoginHeaderView::m_EmailCombo;
    using CLoginHeaderView::m_ForgotLink;
    using CLoginHeaderView::m_LoginButton;
    using CLoginHeaderView::m_PasswordEdit;
    using CLoginHeaderView::m_RegisterLink;
    using CLoginHeaderView::m_RememberPassword;

    // Reads the drop-down list row by row in display order, so a comparison with StoredEmails()
    // checks the order as well as the content.
    std::vector<std::u16string> Items() {
        std::vector<std::u16string> items;
        for (int i = 0; i < m_EmailCombo.GetCount(); ++i) {
            CString text;
            m_EmailCombo.GetLBText(i, text);
            items.push_back(text.Str());
        }
        return items;
    }
    // Takes the text of the combo's own field, which need not match a row of its list.
    std::u16string EmailText() {
        CString text;
        m_EmailCombo.GetWindowText(text);
        return text.Str();
    }
    std::u16string PasswordText() {
        CString text;
        m_PasswordEdit.GetWindowText(text);
        return text.Str();
    }
};

// Records what the header asks of its window.
class RecordingOwner : public CLoginHeaderView::IOwner {
public:
    // Each request becomes one string, so comparing the whole vector checks the requests, their
    // order and that there were no others.
    void SetLoginControls(bool enable) override { calls.push_back(enable ? "controls on" : "controls off"); }
    void OpenRegistrationWizard(bool notify) override { calls.push_back(notify ? "wizard, notify" : "wizard"); }
    std::vector<std::string> calls;
};

const WCHAR* const kLoginKey = u"Software\\Telvora\\Zuvo\\Login";

// The index is written without padding: 0 gives "EMail 0" and 10 gives "EMail 10".
std::u16string EmailValueName(int index) { return u"EMail " + U16(std::to_string(index)); }

// The remembered addresses as stored, index 0 on, up to the first missing.
std::vector<std::u16string> StoredEmails() {
    std::vector<std::u16string> out;
    // Looks past the ten places the list may fill: an eleventh address under "EMail 10" would be
    // returned too and fail the comparison, instead of being cut off here.
    for (int i = 0; i <= 11; ++i) {
        const std::u16string value = UserString(kLoginKey, EmailValueName(i));
        // An empty value ends the list just as a missing one does, so addresses stored behind a
        // gap are not returned.
        if (value.empty()) break;
        out.push_back(value);
    }
    return out;
}

std::u16string Address(int n) { return u"user" + U16(std::to_string(n)) + u"@example.org"; }

class LoginHeaderTest : public HeaderTest {
protected:
    void SetUp() override {
        HeaderTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so the failure has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        header.SetOwner(&owner);
    }
    // Kept out of SetUp because the header reads the stored addresses while it is placed: a test
    // that needs some in the registry stores them first, then calls this.
    void Open() { Place(header); }

    LoginHeader header;
    RecordingOwner owner;
};

TEST_F(LoginHeaderTest, ValidateRefusesWhatTheServerCannotTakeWithItsBoxAndSendsNothing) {
    Open();
    // The domain part with its at sign has 12 characters, so 52 + 12 = 64, the longest address
    // accepted; one more letter in front gives the 65 that are refused.
    const std::u16string at64 = std::u16string(52, u'a') + u"@example.org";  // 64 characters
    const std::u16string at65 = u"b" + at64;
    ASSERT_EQ(at64.size(), 64u);
    struct Case {
        const char* what;
        std::u16string email;
        std::u16string password;
        UINT box;  // 0: accepted
    } cases[] = {
        {"no address", u"", u"secret", IDS_60},
        {"no password", u"me@example.org", u"", IDS_60},
        {"64 characters", at64, u"secret", 0},
        {"65 characters", at65, u"secret", IDS_64},
        {"13-character password", u"me@example.org", u"abcdefghijklm", 0},
        {"14-character password", u"me@example.org", u"abcdefghijklmn", IDS_640},
        {"Latin-1 letters in the password", u"me@example.org", u"s\u00e9cret", 0},
        {"no at sign", u"me.example.org", u"secret", IDS_64},
        {"nothing after the at sign", u"me@", u"secret", IDS_64},
        {"no domain's dot", u"me@example", u"secret", IDS_64},
        {"a blank in the address", u"me @example.org", u"secret", IDS_64},
        {"Latin-1 letters in the address", u"m\u00e9@example.org", u"secret", IDS_64},
        {"address beyond Latin-1", u"m\u0101@example.org", u"secret", IDS_64},
        {"password beyond Latin-1", u"me@example.org", u"\u03a9mega", IDS_640},
    };
    // Gathers the log-ins of the accepted cases over the whole loop. The SDK calls are not cleared
    // between cases, so the one comparison at the end also catches a refused case that sent
    // something.
    std::vector<std::string> expectedCalls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes and owner calls pile up across cases; without clearing them a case would be judged
        // by what an earlier one left.
        ShownBoxes().clear();
        owner.calls.clear();
        header.SetFields(c.email.c_str(), c.password.c_str());
        // Without messages: the same answer, no box.
        EXPECT_EQ(header.Validate(false), c.box == 0);
        EXPECT_TRUE(ShownBoxes().empty());
        // Login checks the same fields again, this time with messages, so a refused case must now
        // show exactly one box.
        header.Login();
        if (c.box == 0) {
            EXPECT_TRUE(ShownBoxes().empty());
            EXPECT_EQ(owner.calls, std::vector<std::string>{"controls off"});
            // The queue carries each character's 8-bit form.
            std::string user, password;
            // The accepted cases hold no character above U+00FF, so the cast loses nothing: U+00E9
            // becomes the single byte E9, not the two bytes of UTF-8.
            for (char16_t ch : c.email) user += static_cast<char>(ch);
            for (char16_t ch : c.password) password += static_cast<char>(ch);
            expectedCalls.push_back("Login:" + user + "," + password);
        } else {
            EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(c.box)});
            EXPECT_TRUE(owner.calls.empty());
        }
    }
    // Three of the cases are accepted, so three log-ins are expected, in table order.
    EXPECT_EQ(SdkCalls(), expectedCalls);
}

TEST_F(LoginHeaderTest, SuccessfulLoginsKeepTheTenNewestAddressesNewestFirstAndNeverTheGuests) {
    Open();
    // Eleven log-ins, one more than the list holds, so the first address has to drop out.
    // RememberEmail takes no address and follows each Login, as it works from what that log-in
    // left behind.
    for (int n = 1; n <= 11; ++n) {
        header.SetFields(Address(n).c_str(), u"secret");
        header.Login();
        header.RememberEmail();
    }
    std::vector<std::u16string> expected;
    // Newest first: user11 down to user2, ten addresses without user1.
    for (int n = 11; n >= 2; --n) expected.push_back(Address(n));
    EXPECT_EQ(StoredEmails(), expected);
    // StoredEmails() cannot tell an empty value from a missing one, so this makes sure that no
    // eleventh value exists at all.
    EXPECT_FALSE(UserValueExists(kLoginKey, EmailValueName(10)));
    EXPECT_EQ(header.Items(), expected);

    // An older address logs in again: it moves to the top, once.
    header.SetFields(Address(5).c_str(), u"secret");
    header.Login();
    header.RememberEmail();
    // user5 is among user11 to user2, so the search finds it. The list becomes 5, 11, 10, 9, 8, 7,
    // 6, 4, 3, 2: still ten, and nothing drops off the end.
    expected.erase(std::find(expected.begin(), expected.end(), Address(5)));
    expected.insert(expected.begin(), Address(5));
    EXPECT_EQ(StoredEmails(), expected);

    // The guest's log-in, whatever the field shows, adds nothing; nor does
    // the guest's address typed in.
    header.SetFields(u"typed@example.org", u"");
    header.LoginAsGuest();
    header.RememberEmail();
    header.SetFields(CUserPrefs::GUEST_USER_NAME, u"x");
    header.Login();
    header.RememberEmail();
    EXPECT_EQ(StoredEmails(), expected);
    // An address the server refused: the profile turns to the guest's and
    // the guest's own log-in that follows remembers nothing.
    header.SetFields(u"refused@example.org", u"secret");
    header.Login();
    // Comes between Login and RememberEmail on purpose: the address was already sent, and the
    // profile's change to the guest is what must keep it out of the list.
    CUserPrefs::GetInstance().SetGuestUser();
    header.RememberEmail();
    EXPECT_EQ(StoredEmails(), expected);

    // Another header (the next run) reads the same list back.
    LoginHeader next;
    next.SetOwner(&owner);
    Place(next);
    EXPECT_EQ(next.Items(), expected);
    // The first address, user5, is also put into the field, not just into the list.
    EXPECT_EQ(next.EmailText(), expected.front());
}

TEST_F(LoginHeaderTest, RememberingAnAddressKeepsAnotherThatBeginsWithIt) {
    // The stored address begins with the one about to log in. A combo box search by prefix, as
    // CB_FINDSTRING does it, would take the two for the same and remove the longer one; the
    // comparison has to be of whole strings.
    SetUserString(kLoginKey, u"EMail 0", u"me@example.org.uk");
    Open();
    header.SetFields(u"me@example.org", u"secret");
    header.Login();
    header.RememberEmail();
    EXPECT_EQ(StoredEmails(), (std::vector<std::u16string>{u"me@example.org", u"me@example.org.uk"}));
}

TEST_F(LoginHeaderTest, TheListStopsAtTheFirstBadStoredValueAndTheHeaderStillWorks) {
    const DWORD number = 7;
    struct Case {
        const char* what;
        std::u16string second;  // "EMail 1"; empty: a number instead
        bool gap;               // "EMail 1" missing, "EMail 2" present
    } cases[] = {
        {"a number", u"", false},
        {"260 characters", std::u16string(248, u'x') + u"@example.org", false},
        {"a gap", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has rewritten the list, so the values this loop can leave behind are
        // removed first; otherwise the gap would not be a gap.
        for (int i = 0; i <= 3; ++i) DeleteUserValue(kLoginKey, EmailValueName(i));
        SetUserString(kLoginKey, u"EMail 0", u"first@example.org");
        // Asked before the empty text, because the gap case has an empty second value too and
        // would otherwise store the number.
        if (c.gap) {
            SetUserString(kLoginKey, u"EMail 2", u"third@example.org");
        } else if (c.second.empty()) {
            SetUserValue(kLoginKey, u"EMail 1", REG_DWORD, &number, sizeof number);
        } else {
            ASSERT_EQ(c.second.size(), 260u);
            SetUserString(kLoginKey, u"EMail 1", c.second);
        }
        // A good address behind the bad place. It must not appear in the list, which ends at the
        // first value that cannot be used.
        SetUserString(kLoginKey, u"EMail 3", u"fourth@example.org");
        LoginHeader view;
        view.SetOwner(&owner);
        Place(view);
        EXPECT_EQ(view.Items(), std::vector<std::u16string>{u"first@example.org"});
        view.SetFields(u"new@example.org", u"secret");
        EXPECT_TRUE(view.Validate(false));
        view.Login();
        view.RememberEmail();
        EXPECT_EQ(StoredEmails(), (std::vector<std::u16string>{u"new@example.org", u"first@example.org"}));
        view.DestroyWindow();
    }
}

TEST_F(LoginHeaderTest, TheCheckBoxesAreCoupledAndSavedWhenClicked) {
    Open();
    const WCHAR* app = NRegEntries::APP_PROP_PATH;
    // The clicks below toggle, so each expectation depends on both boxes starting unchecked.
    ASSERT_FALSE(header.m_AutoLogin.IsChecked());
    ASSERT_FALSE(header.m_RememberPassword.IsChecked());

    // Logging in by itself needs the password kept.
    ClickOn(header.m_AutoLogin);
    EXPECT_TRUE(header.m_AutoLogin.IsChecked());
    EXPECT_TRUE(header.m_RememberPassword.IsChecked());
    EXPECT_EQ(UserNumber(app, u"Auto Login"), 1u);
    EXPECT_EQ(UserNumber(app, u"Remember Password"), 1u);

    // Forgetting the password ends logging in by itself.
    ClickOn(header.m_RememberPassword);
    EXPECT_FALSE(header.m_RememberPassword.IsChecked());
    EXPECT_FALSE(header.m_AutoLogin.IsChecked());
    EXPECT_EQ(UserNumber(app, u"Auto Login"), 0u);
    EXPECT_EQ(UserNumber(app, u"Remember Password"), 0u);

    // Each alone: "Remember Password" on leaves "Auto Login" off; "Auto
    // Login" off leaves the password kept.
    ClickOn(header.m_RememberPassword);
    EXPECT_TRUE(header.m_RememberPassword.IsChecked());
    EXPECT_FALSE(header.m_AutoLogin.IsChecked());
    // The first click turns "Auto Login" on while the password is already kept, the second turns
    // it off again.
    ClickOn(header.m_AutoLogin);
    ClickOn(header.m_AutoLogin);
    EXPECT_FALSE(header.m_AutoLogin.IsChecked());
    EXPECT_TRUE(header.m_RememberPassword.IsChecked());
    EXPECT_EQ(UserNumber(app, u"Auto Login"), 0u);
    EXPECT_EQ(UserNumber(app, u"Remember Password"), 1u);

    // The window disables the three together during a log-in.
    header.EnableLoginControls(false);
    EXPECT_FALSE(header.m_EmailCombo.IsWindowEnabled());
    EXPECT_FALSE(header.m_AutoLogin.IsWindowEnabled());
    EXPECT_FALSE(header.m_RememberPassword.IsWindowEnabled());
    // The password field is not one of the three and stays usable.
    EXPECT_TRUE(header.m_PasswordEdit.IsWindowEnabled());
    header.EnableLoginControls(true);
    EXPECT_TRUE(header.m_EmailCombo.IsWindowEnabled());
}

TEST_F(LoginHeaderTest, TheForgottenPasswordLinkSendsOnlyAValidAddress) {
    Open();
    // An empty address has a box of its own here, IDS_96, where logging in answers IDS_60; a
    // malformed one gets IDS_64 in both. The password is left empty in each case, as the link does
    // not need one.
    struct Case {
        const char16_t* email;
        UINT box;  // 0: sent
    } cases[] = {{u"", IDS_96}, {u"abc", IDS_64}, {u"me@example.org", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.email));
        ShownBoxes().clear();
        header.SetFields(c.email, u"");
        ClickOn(header.m_ForgotLink);
        if (c.box) EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(c.box)});
        else EXPECT_TRUE(ShownBoxes().empty());
    }
    // Compared once after the loop, so it also shows that the two refused addresses sent nothing.
    EXPECT_EQ(SdkCalls(), std::vector<std::string>{"RetrievePassword:me@example.org"});

    ClickOn(header.m_RegisterLink);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"wizard, notify"});
}

TEST_F(LoginHeaderTest, TheFieldsShowTheNewestUserWithTheStoredPasswordOnlyWhenRemembered) {
    // The newest user's profile in the user's folder, with its password.
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    prefs.Load(u"newest@example.org", false);
    prefs.SetUserName(u"newest@example.org");
    prefs.SetPassword(u"kept-secret");
    prefs.Save(u"newest@example.org");
    // Turns the profile in memory back to the guest's, so the password expected below has to come
    // from the saved profile and not from what was just set here.
    prefs.SetGuestUser();
    SetUserString(kLoginKey, u"EMail 0", u"newest@example.org");
    SetUserString(kLoginKey, u"EMail 1", u"older@example.org");
    const DWORD on = 1;
    SetUserValue(NRegEntries::APP_PROP_PATH, u"Remember Password", REG_DWORD, &on, sizeof on);

    Open();
    EXPECT_EQ(header.Items(), (std::vector<std::u16string>{u"newest@example.org", u"older@example.org"}));
    EXPECT_EQ(header.EmailText(), u"newest@example.org");
    EXPECT_EQ(header.PasswordText(), u"kept-secret");
    EXPECT_TRUE(header.m_RememberPassword.IsChecked());
    EXPECT_FALSE(header.m_AutoLogin.IsChecked());
    EXPECT_TRUE(MatchesFixture(header, "login-header"));

    // Another address chosen from the list empties the password.
    header.m_EmailCombo.SetCurSel(1);
    // SetCurSel from code does not raise CBN_SELCHANGE, so the notification a user's choice would
    // cause is sent by hand: control and code in wParam, the combo's window in lParam.
    header.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_1475, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(header.m_EmailCombo.m_hWnd));
    EXPECT_EQ(header.PasswordText(), u"");

    // Without "Remember Password" the stored password stays where it is.
    const DWORD off = 0;
    // Changes the stored value behind the header's back, without a click, so FillLoginFields has
    // to read it again. The address field also returns from the older user to the newest.
    SetUserValue(NRegEntries::APP_PROP_PATH, u"Remember Password", REG_DWORD, &off, sizeof off);
    header.FillLoginFields();
    EXPECT_EQ(header.EmailText(), u"newest@example.org");
    EXPECT_EQ(header.PasswordText(), u"");
}

TEST_F(LoginHeaderTest, EnterLogsInWithValidFieldsOnlyWhileNoLoginIsInProgress) {
    Open();
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    // The log-in button's state is looked at after a repaint: Invalidate marks the header,
    // UpdateWindow paints it at once and DispatchPending handles what is still queued.
    auto repaint = [this] {
        header.Invalidate();
        header.UpdateWindow();
        hl::DispatchPending();
    };
    header.SetFields(u"me@example.org", u"secret");
    model.SetLoggingIn(true);
    repaint();
    EXPECT_FALSE(header.m_LoginButton.IsWindowEnabled());
    // The fields are valid here, so the log-in in progress is the one reason for Enter to do
    // nothing.
    header.SendMessage(WM_COMMAND, CODEdit::CMD_ENTER, 0);
    EXPECT_TRUE(owner.calls.empty());

    model.SetLoggingIn(false);
    repaint();
    EXPECT_TRUE(header.m_LoginButton.IsWindowEnabled());
    // Enter with a field the server would refuse: no box, nothing sent.
    header.SetFields(u"me@example.org", u"");
    header.SendMessage(WM_COMMAND, CODEdit::CMD_ENTER, 0);
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_TRUE(owner.calls.empty());
    header.SetFields(u"me@example.org", u"secret");
    header.SendMessage(WM_COMMAND, CODEdit::CMD_ENTER, 0);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"controls off"});
    // Of the three Enters just the last one reached the queue.
    EXPECT_EQ(SdkCalls(), std::vector<std::string>{"Login:me@example.org,secret"});
}

TEST_F(LoginHeaderTest, TheGuestLoginSendsTheStoredGuestPasswordAndEmptiesAnUnrememberedField) {
    Open();
    header.SetFields(u"me@example.org", u"typed");
    header.LoginAsGuest();
    // "Remember Password" is off in a fresh header, so the typed text is cleared; the log-in
    // compared at the end carries the stored guest password instead of it.
    EXPECT_EQ(header.PasswordText(), u"");
    const std::u16string guestPassword = CUserPrefs::GuestPassword().c_str();
    std::string password;
    for (char16_t c : guestPassword) password += static_cast<char>(c);
    std::string guest;
    for (const char16_t* c = CUserPrefs::GUEST_USER_NAME; *c; ++c) guest += static_cast<char>(*c);
    // A newly registered user logs in with both check boxes off.
    header.m_RememberPassword.Check(true);
    header.LoginWith(u"new@example.org", u"fresh");
    EXPECT_FALSE(header.m_RememberPassword.IsChecked());
    EXPECT_EQ(SdkCalls(), (std::vector<std::string>{"Login:" + guest + "," + password, "Login:new@example.org,fresh"}));
}

}  // namespace header_test
