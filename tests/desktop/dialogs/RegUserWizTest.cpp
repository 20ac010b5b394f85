// The registration wizard on the headless display, its request going to the
// community peer on loopback: the first page's check in its order, the
// nickname suggestion, the request with the privacy levels, the three
// answers with Done, Retry and Cancel, and the three pages' pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CCapMan.h"
#include "CCapServerRes.h"
#include "CConductorDatabase.h"
#include "CRegUserWiz.h"
#include "CUserPrefs.h"
#include "CapPeer.h"
#include "DialogsTestSupport.h"
#include "Eventually.h"
#include "NResMan.h"
#include "ScopedEnv.h"
#include "TestWindow.h"
#include "platform/Paths.h"

namespace reg_wizard_test {

using dialogs_test::DialogsTest;
using dialogs_test::ItemText;
namespace hl = zuvo::ui::headless;

// SetUp gives these three to the peer with SetIds and also to the database and the preferences, so
// both ends of the loopback connection work with the same ids.
constexpr uint32_t kClient = 0x0A0B0C0D;
constexpr uint32_t kUser = 41;
constexpr uint32_t kSession = 0x5E55;

// Expected texts are loaded from the resource table by id, so a changed wording doesn't break the
// comparisons.
std::u16string Text(UINT id) { return NResMan::LoadResString(id).Str(); }

// The wizard here sends real requests to the peer, but it doesn't get the peer's answers: those
// arrive at m_window, which just frees them. A test therefore waits until the request is seen at
// the peer and then calls ShowRegistered, ShowEmailExists or ShowFailed itself, which makes the
// moment and the kind of the answer its own choice.
class RegUserWizard : public DialogsTest {
protected:
    // The order matters: the peer must be ready before its port can be written to the hosts file,
    // and the ids, the receiving window and the opener are in place before the wizard is created
    // and shown.
    void SetUp() override {
        DialogsTest::SetUp();
        // The community peer answers the request; where it is.
        ASSERT_TRUE(m_peer.Ready());
        m_peer.SetIds(kClient, kUser, kSession);
        // The peer's port is known only at run time, so it goes into this line, while the model
        // below keeps port 80 for the same address.
        WriteHosts("APP=127.0.0.3:" + std::to_string(m_peer.Port()) + "\nCHAT=127.0.0.1:1\n");
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        CIPAddr address;
        address.SetIPAddress(127, 0, 0, 3);
        model.SetAppSrvIPAddr(address);
        model.SetAppSrvPort(80);
        model.SetClientId(kClient);
        model.SetSessionId(kSession);
        model.SetIsInternet(true);
        CUserPrefs& prefs = CUserPrefs::GetInstance();
        prefs.SetUserName(u"guest@zuvo.example");
        prefs.SetUserID(kUser);
        // Events of the asynchronous requests go to the test window, so its handle has to be set
        // before the first request is made.
        ASSERT_TRUE(CCapMan::GetInstance().SetHandle(m_window.Handle()));
        m_window.OnMessage(CCapMan::WM_CAP_ASYNC_EVENT, [](UINT, WPARAM status, LPARAM data) {
            // With status 0 the message carries a heap object that the receiver must delete, or it
            // would leak. With another status the data isn't treated as such an object.
            if (status == 0) delete reinterpret_cast<CCapServerRes*>(data);
            return std::to_string(status);
        });
        // Web pages go to a recording opener.
        m_opened = m_root.Path() + "/opened.txt";
        // The script appends its arguments to the file, one on a line. The temporary stream is
        // closed at the end of its statement, so the script is complete before it can be started.
        const std::string opener = m_root.Path() + "/opener.sh";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_opened << "'\n";
        // A newly written file has no execute permission, and without it the script couldn't be
        // run as a program.
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        // Held by a member, so the variable stays set after SetUp returns and for the whole test.
        m_openerEnv = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_URL_OPENER", opener);

        // No test deletes this object. The wizard is ended through its window, and after Done or
        // Cancel GetOpen returns null and m_wizard must no longer be used.
        m_wizard = new CRegUserWiz(false);
        ASSERT_TRUE(m_wizard->Create(nullptr));
        m_wizard->ShowWindow(SW_SHOW);
        m_wizard->UpdateWindow();
        hl::DispatchPending();
    }
    // GetOpen is asked instead of m_wizard, because a test may have ended the wizard already and
    // left the pointer stale.
    void TearDown() override {
        if (CRegUserWiz* open = CRegUserWiz::GetOpen()) open->DestroyWindow();
        hl::DispatchPending();
        // Fixture members are destroyed after TearDown, so the manager is stopped here while the
        // window it reports to and the peer still exist.
        CCapMan::GetInstance().Terminate();
        // The database is a single instance shared by the tests of this process, so the flag set
        // in SetUp has to be taken back.
        CConductorDatabase::GetInstance().SetIsInternet(false);
        DialogsTest::TearDown();
    }

    // The address is written before the nickname, because a new address makes the page suggest a
    // nickname of its own; the one given here then replaces it.
    void Fill(const std::u16string& email, const std::u16string& nick, const std::u16string& password,
              const std::u16string& confirmation) {
        CRegUserStep1Dlg& page = m_wizard->Page1();
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_EMAIL, email.c_str());
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_NICK, nick.c_str());
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_PASSWORD, password.c_str());
        ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_CONFIRM, confirmation.c_str());
        hl::DispatchPending();
    }
    // The buttons' commands (a click would leave a button's hover fade
    // running in the pictures).
    void Next() {
        ::SendMessageW(m_wizard->m_hWnd, WM_COMMAND, CBaseWizard::IDC_NEXT, 0);
        hl::DispatchPending();
    }
    // Like Next, this sends the command synchronously: the handler has returned before the
    // messages it left behind are dispatched, so a test can look at the new page at once.
    void Back() {
        ::SendMessageW(m_wizard->m_hWnd, WM_COMMAND, CBaseWizard::IDC_BACK, 0);
        hl::DispatchPending();
    }
    // Page 1 filled well, then Next twice: the request goes out.
    void Register(const std::u16string& email) {
        // The nickname and password reappear in the strings expected from Registrations. The
        // password has seven characters, one more than the shortest that the page check accepts.
        Fill(email, u"annie", u"secret1", u"secret1");
        Next();
        // A failing ASSERT here leaves just this helper, not the test that called it; the test
        // then goes on and reports its own failures as well.
        ASSERT_EQ(m_wizard->GetCurrentIndex(), 1);
        Next();
        ASSERT_EQ(m_wizard->GetCurrentIndex(), 2);
    }
    // The registration requests the peer got: "user,nick,password,seenBy,friendsTo".
    std::vector<std::string> Registrations(size_t atLeast) {
        // Zero skips the wait and gives what has come so far. A wait that runs out is recorded as
        // a failure but still returns the list, so the caller's comparison shows what was missing.
        if (atLeast) {
            EXPECT_TRUE(m_peer.WaitForRequests(atLeast, 60000));
        }
        std::vector<std::string> out;
        for (const auto& r : m_peer.Requests())
            if (r.type == 8021 && r.fault.empty())
                out.push_back(r.Field("userName") + "," + r.Field("nick") + "," + r.Field("password") + "," +
                              r.Field("seenBy") + "," + r.Field("showFriendsTo"));
        return out;
    }
    // What the peer received, for a failure's message.
    std::string Received() const {
        // Requests of other types and those with a fault are listed too, since Registrations
        // filters them out and one of them may be the reason for a mismatch.
        std::string out;
        for (const auto& r : m_peer.Requests()) out += r.Describe() + " fault=" + r.fault + "\n";
        return out;
    }
    // Whether page 3 shows its turning arc, playing (its thread starts a
    // moment later), in the place of the page's picture, or the picture.
    void ExpectWaiting(bool waiting) {
        // The arc and the picture exclude each other: waiting means that the arc is visible and
        // control 1843 hidden, otherwise the reverse.
        const CRegUserStep3Dlg& page = m_wizard->Page3();
        const CPictureEx& arc = page.ProgressAnimation();
        ASSERT_TRUE(arc.m_hWnd);
        // With a single frame nothing would turn, however long it played.
        EXPECT_GT(arc.GetFrameCount(), 1);
        EXPECT_EQ(::IsWindowVisible(arc.m_hWnd) != FALSE, waiting);
        EXPECT_EQ(::IsWindowVisible(::GetDlgItem(page.m_hWnd, 1843)) != FALSE, !waiting);
        // The start is polled because a thread brings it about, while after an answer the arc must
        // have stopped by the time of this call.
        if (waiting) EXPECT_TRUE(zuvo::test::Eventually([&] { return arc.IsPlaying(); }));
        else EXPECT_FALSE(arc.IsPlaying());
    }
    std::string Opened() {
        // If no page has been opened yet the file doesn't exist, and the result is an empty
        // string.
        std::ifstream in(m_opened);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    zuvo::test::CapPeer m_peer;
    zuvo::test::TestWindow m_window;
    // Not owned by the fixture; see GetOpen in TearDown.
    CRegUserWiz* m_wizard = nullptr;
    std::string m_opened;
    std::unique_ptr<zuvo::test::ScopedEnv> m_openerEnv;
};

// The cases run in the order of the rules: address present, address well formed, nickname,
// password, confirmation, password length, equality. A case with several faults shows which rule
// comes first: "ann.example.org" with the other fields empty gives 634 for the address, not 636
// for the nickname.
TEST_F(RegUserWizard, ThePageCheckShowsTheFirstFailingRulesTextAndMarkOnly) {
    // 54 letters and the 9 characters of "@test.org" make the 63-character address of the last
    // case.
    const std::u16string local64(54, u'a');
    struct Case {
        const char* what;
        std::u16string email, nick, password, confirmation;
        // A passing case has 0 here and in mark, which stands for no text and no mark shown.
        UINT text;  // 0: the check passes
        UINT mark;
    } cases[] = {
        {"everything empty", u"", u"", u"", u"", 635, CRegUserStep1Dlg::IDC_EMAIL_MARK},
        {"an address with a space", u"ann lee@example.org", u"annie", u"secret1", u"secret1", 634,
         CRegUserStep1Dlg::IDC_EMAIL_MARK},
        {"an address without @", u"ann.example.org", u"", u"", u"", 634, CRegUserStep1Dlg::IDC_EMAIL_MARK},
        {"no nickname", u"ann@example.org", u"", u"secret1", u"secret1", 636, CRegUserStep1Dlg::IDC_NICK_MARK},
        {"no password", u"ann@example.org", u"annie", u"", u"secret1", 637, CRegUserStep1Dlg::IDC_PASSWORD_MARK},
        {"no confirmation", u"ann@example.org", u"annie", u"secret1", u"", 638, CRegUserStep1Dlg::IDC_CONFIRM_MARK},
        {"five characters", u"ann@example.org", u"annie", u"12345", u"12345", 639, CRegUserStep1Dlg::IDC_PASSWORD_MARK},
        {"a different confirmation", u"ann@example.org", u"annie", u"secret1", u"secret2", 642,
         CRegUserStep1Dlg::IDC_CONFIRM_MARK},
        {"six characters", u"ann@example.org", u"annie", u"123456", u"123456", 0, 0},
        {"twelve characters", u"ann@example.org", u"annie", u"123456789012", u"123456789012", 0, 0},
        {"an address of 63 characters", local64 + u"@test.org", u"annie", u"secret1", u"secret1", 0, 0},
    };
    CRegUserStep1Dlg& page = m_wizard->Page1();
    for (const Case& c : cases) {
        Fill(c.email, c.nick, c.password, c.confirmation);
        // The address just set may have brought a suggested nickname, so the case's own is written
        // again after Fill's dispatch. An empty one is left as Fill set it.
        if (!c.nick.empty()) ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_NICK, c.nick.c_str());
        // The check is called directly, not through Next, so a passing case doesn't leave the
        // first page and the loop can go on.
        const bool passed = page.CheckData();
        EXPECT_EQ(passed, c.text == 0) << c.what;
        EXPECT_EQ(page.GetShownMark(), c.mark) << c.what;
        EXPECT_EQ(page.GetErrorText().Str(), c.text ? Text(c.text) : u"") << c.what;
        EXPECT_EQ(::IsWindowVisible(::GetDlgItem(page.m_hWnd, CRegUserStep1Dlg::IDC_ERROR_MARK)) != 0, c.text != 0)
            << c.what;
    }
    // The fields' limits: 64 characters of address, 13 of password and 32 of
    // nickname are cut as they are typed in.
    Fill(u"", u"", u"", u"");
    // EM_REPLACESEL inserts at the selection as typing does and so meets the field's limit,
    // whereas text set as a whole, as Fill does it, isn't held to it.
    auto type = [&](UINT id, const std::u16string& text) {
        ::SendDlgItemMessageW(page.m_hWnd, id, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    };
    // 60 letters and the 6 characters of "@x.org" make 66. The length read below must equal the
    // limit exactly, so the excess is dropped while the rest is kept.
    type(CRegUserStep1Dlg::IDC_EMAIL, std::u16string(60, u'b') + u"@x.org");
    type(CRegUserStep1Dlg::IDC_NICK, std::u16string(32, u'n'));
    type(CRegUserStep1Dlg::IDC_PASSWORD, std::u16string(13, u'p'));
    hl::DispatchPending();
    EXPECT_EQ(page.GetEmail().GetLength(), CRegUserStep1Dlg::EMAIL_LIMIT);
    EXPECT_EQ(page.GetNick().GetLength(), CRegUserStep1Dlg::NICK_LIMIT);
    EXPECT_EQ(page.GetPassword().GetLength(), CRegUserStep1Dlg::PASSWORD_LIMIT);
    // Next stays on the page with the check's text.
    Next();
    EXPECT_EQ(m_wizard->GetCurrentIndex(), 0);
    // Fill left the confirmation empty and nothing was typed into it. Text 638 thus also shows
    // that the cut address, the nickname and the password pass the rules before it.
    EXPECT_EQ(page.GetErrorText().Str(), Text(638));
}

TEST_F(RegUserWizard, TheNicknameFollowsTheAddressesLocalPartUntilOnlyTheDomainChanges) {
    CRegUserStep1Dlg& page = m_wizard->Page1();
    const HWND email = ::GetDlgItem(page.m_hWnd, CRegUserStep1Dlg::IDC_EMAIL);
    ::SetFocus(email);
    // Typed text goes to the focused field, hence the SetFocus before. The local part has 25
    // letters, a to y, and the suggestion keeps the first 20, a to t.
    hl::Type(u"abcdefghijklmnopqrstuvwxy@example.org");
    hl::DispatchPending();
    EXPECT_EQ(page.GetNick().Str(), u"abcdefghijklmnopqrst");
    // An edited nickname survives a change of the domain...
    ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_NICK, u"mine");
    ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_EMAIL, u"abcdefghijklmnopqrstuvwxy@example.net");
    hl::DispatchPending();
    EXPECT_EQ(page.GetNick().Str(), u"mine");
    // ... not of the local part.
    ::SetDlgItemTextW(page.m_hWnd, CRegUserStep1Dlg::IDC_EMAIL, u"bob@example.net");
    hl::DispatchPending();
    // The local part is now another one, so even the nickname edited by hand is replaced.
    EXPECT_EQ(page.GetNick().Str(), u"bob");
}

TEST_F(RegUserWizard, UntouchedPrivacySendsFriendsOnlyAndSuccessEndsWithDone) {
    EXPECT_EQ(ItemText(*m_wizard, CBaseWizard::IDC_NEXT), Text(33));
    EXPECT_FALSE(m_wizard->IsBackShown());
    Register(u"ann@example.org");
    // The last two fields are the levels of page 2, which Register passes without touching: 2 for
    // who sees the user and 2 for who sees the friends.
    EXPECT_EQ(Registrations(1), std::vector<std::string>{"ann@example.org,annie,secret1,2,2"}) << Received();
    EXPECT_EQ(CConductorDatabase::GetInstance().GetIsRegSuccess(), CRegUserWiz::REG_STATE_SENT);
    EXPECT_EQ(m_wizard->Page3().GetTitle().Str(), u"Registration in progress ...");
    EXPECT_FALSE(m_wizard->IsNextEnabled());
    EXPECT_FALSE(m_wizard->IsBackEnabled());
    // While it waits the turning arc plays in the place of the picture.
    ExpectWaiting(true);

    // Stands in for the program's handling of a successful answer, as the peer's reply ended at
    // the test window.
    m_wizard->ShowRegistered();
    hl::DispatchPending();
    ExpectWaiting(false);
    EXPECT_EQ(m_wizard->Page3().GetTitle().Str(), u"Welcome annie!");
    EXPECT_TRUE(m_wizard->Page3().IsAccountGroupShown());
    EXPECT_FALSE(m_wizard->Page3().IsTakenGroupShown());
    EXPECT_EQ(ItemText(m_wizard->Page3(), CRegUserStep3Dlg::IDC_EMAIL_TEXT), u"ann@example.org");
    // The password shows only while the box is checked.
    EXPECT_EQ(m_wizard->Page3().GetPasswordText().Str(), u"************");
    // The mask has twelve asterisks for the seven characters of "secret1", so it doesn't give away
    // the length. The first click shows the password and the second hides it again.
    dialogs_test::ClickOn(::GetDlgItem(m_wizard->Page3().m_hWnd, CRegUserStep3Dlg::IDC_SHOW_PASSWORD));
    EXPECT_EQ(m_wizard->Page3().GetPasswordText().Str(), u"secret1");
    dialogs_test::ClickOn(::GetDlgItem(m_wizard->Page3().m_hWnd, CRegUserStep3Dlg::IDC_SHOW_PASSWORD));
    EXPECT_EQ(m_wizard->Page3().GetPasswordText().Str(), u"************");
    EXPECT_FALSE(m_wizard->IsBackShown());
    EXPECT_EQ(m_wizard->GetNextText().Str(), u"Done");

    // Done: state 71, the welcome page, and the wizard is gone.
    // The welcome page is for a logged-in user: the main window logs the
    // new one in at the answer.
    CConductorDatabase::GetInstance().SetLoggingIn(false);
    CConductorDatabase::GetInstance().SetClientLoggedIn(true);
    Next();
    EXPECT_EQ(CConductorDatabase::GetInstance().GetIsRegSuccess(), CRegUserWiz::REG_STATE_ENDED);
    EXPECT_EQ(CRegUserWiz::GetOpen(), nullptr);
    // The opener is a separate process that may still be writing, so the file is polled. Just the
    // page number is looked for, not the whole address.
    EXPECT_TRUE(zuvo::test::Eventually([&] { return Opened().find("45") != std::string::npos; }));
}

// On page 3 the Next button takes the role of Retry, so the same command that moved through the
// pages now sends the request again.
TEST_F(RegUserWizard, ARefusedAddressIsRetriedOnlyWithAValidNewOne) {
    Register(u"ann@example.org");
    ASSERT_EQ(Registrations(1).size(), 1u);
    m_wizard->ShowEmailExists();
    hl::DispatchPending();
    CRegUserStep3Dlg& page = m_wizard->Page3();
    EXPECT_EQ(page.GetTitle().Str(), u"E-mail already registered");
    EXPECT_TRUE(page.IsTakenGroupShown());
    EXPECT_EQ(ItemText(page, CRegUserStep3Dlg::IDC_TAKEN_EMAIL), u"ann@example.org");
    EXPECT_EQ(m_wizard->GetNextText().Str(), u"Retry");
    EXPECT_TRUE(m_wizard->IsBackEnabled());

    // An invalid new address: the error, nothing sent, Retry still there.
    ::SetDlgItemTextW(page.m_hWnd, CRegUserStep3Dlg::IDC_NEW_EMAIL, u"not an address");
    Next();
    // That nothing was sent is proved at the end of the test: the peer's list holds exactly two
    // registrations, and an extra one would make the comparison fail.
    EXPECT_TRUE(page.IsErrorShown());
    EXPECT_TRUE(m_wizard->IsNextEnabled());
    EXPECT_EQ(m_wizard->GetNextText().Str(), u"Retry");

    // A valid one goes out in place of the refused one.
    ::SetDlgItemTextW(page.m_hWnd, CRegUserStep3Dlg::IDC_NEW_EMAIL, u"ann2@example.org");
    Next();
    EXPECT_FALSE(page.IsErrorShown());
    EXPECT_FALSE(page.IsTakenGroupShown());
    EXPECT_EQ(Registrations(2),
              (std::vector<std::string>{"ann@example.org,annie,secret1,2,2", "ann2@example.org,annie,secret1,2,2"}));
}

TEST_F(RegUserWizard, AFailureIsRetriedAsItWasAndBackKeepsWhatWasTyped) {
    Register(u"ann@example.org");
    ASSERT_EQ(Registrations(1).size(), 1u);
    m_wizard->ShowFailed();
    hl::DispatchPending();
    EXPECT_EQ(m_wizard->Page3().GetTitle().Str(), u"Registration failed");
    EXPECT_TRUE(m_wizard->IsFailed());
    ExpectWaiting(false);
    // Next is Retry here. It sends the request once more without a new entry and puts the page
    // back into its waiting state.
    Next();
    EXPECT_FALSE(m_wizard->IsFailed());
    EXPECT_EQ(Registrations(2).size(), 2u);
    ExpectWaiting(true);

    // Back after another failure: the levels changed on page 2 go with the
    // same page-1 data.
    m_wizard->ShowFailed();
    Back();
    ASSERT_EQ(m_wizard->GetCurrentIndex(), 1);
    EXPECT_TRUE(m_wizard->IsNextEnabled());
    // What is sent isn't the index of the button: the first choice for being seen gives 1 and the
    // third for showing friends gives 5, as the last expectation shows.
    dialogs_test::ClickOn(::GetDlgItem(m_wizard->Page2().m_hWnd, CRegUserStep2Dlg::IDC_SEEN_BY[0]));
    dialogs_test::ClickOn(::GetDlgItem(m_wizard->Page2().m_hWnd, CRegUserStep2Dlg::IDC_FRIENDS_TO[2]));
    Back();
    ASSERT_EQ(m_wizard->GetCurrentIndex(), 0);
    EXPECT_FALSE(m_wizard->IsBackShown());
    EXPECT_EQ(m_wizard->Page1().GetEmail().Str(), u"ann@example.org");
    // From page 1 it takes two steps, the first passing the check on the kept data and the second
    // sending the third request.
    Next();
    Next();
    const auto sent = Registrations(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], "ann@example.org,annie,secret1,1,5");
}

// Cancel comes while the request is unanswered. It leaves the same ended state as Done and no open
// wizard, so a handler that asks GetOpen for one gets null.
TEST_F(RegUserWizard, CancelEndsTheWizardAndALateAnswerFindsNone) {
    Register(u"ann@example.org");
    ::SendMessageW(m_wizard->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    hl::DispatchPending();
    EXPECT_EQ(CConductorDatabase::GetInstance().GetIsRegSuccess(), CRegUserWiz::REG_STATE_ENDED);
    EXPECT_EQ(CRegUserWiz::GetOpen(), nullptr);
    m_wizard = nullptr;
}

TEST_F(RegUserWizard, ThePagesLookAsTheUserSeesThem) {
    EXPECT_TRUE(MatchesFixture(m_wizard->m_hWnd, "registration-page-1"));
    // "secret" has six characters and so passes the length rule; the error in the picture is the
    // one for a different confirmation.
    Fill(u"ann@example.org", u"annie", u"secret1", u"secret");
    m_wizard->Page1().CheckData();
    EXPECT_TRUE(MatchesFixture(m_wizard->m_hWnd, "registration-page-1-error"));
    Fill(u"ann@example.org", u"annie", u"secret1", u"secret1");
    Next();
    EXPECT_TRUE(MatchesFixture(m_wizard->m_hWnd, "registration-page-2"));
    Next();
    // Answered at once, so the picture shows the finished page and not an arc caught at some point
    // of its turn.
    m_wizard->ShowRegistered();
    EXPECT_TRUE(MatchesFixture(m_wizard->m_hWnd, "registration-page-3"));
}

}  // namespace reg_wizard_test
