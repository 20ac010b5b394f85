// The handlers' decisions that need no tray: the update check's dates, the
// login and password results, the engine's browser, auto-login and
// disclaimer requests, and the community's friend request.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "CC2AAutoLoginMsg.h"
#include "CC2ADisclaimerMsg.h"
#include "CAutoLoginCredentialsDlg.h"
#include "CC2AOpenBrowserMsg.h"
#include "CCapUserMessageReq.h"
#include "CLoginHeaderView.h"
#include "CMessageQueue.h"
#include "CProperty.h"
#include "CUserPrefs.h"
#include "Eventually.h"
#include "HandlerTestSupport.h"
#include "NConductorGlobals.h"
#include "NRegEntries.h"
#include "ScopedEnv.h"
#include "CZuvoConfirmConnectionDlg.h"
#include "platform/ui/afx/COleDateTime.h"
#include "zuvo/resources/LangIds.h"

namespace handlers_test {
namespace {

const WCHAR* const kUserKey = u"Software\\Telvora\\Zuvo\\UserIdHandlers";

class Decisions : public HandlersTest {
protected:
    void SetUp() override {
        HandlersTest::SetUp();
        m_userKey = kUserKey;
        // A user who chose a bandwidth: the window keeps the user's settings.
        CProperty(u"Bandwidth", NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
    }
    static std::u16string AppValue(const WCHAR* name) {
        WCHAR buffer[256] = {};
        CProperty(name, NRegEntries::APP_PROP_PATH).GetStr(buffer, 256);
        return buffer;
    }
    static void SetAppValue(const WCHAR* name, const std::u16string& value) {
        if (value.empty()) CProperty(name, NRegEntries::APP_PROP_PATH).Delete();
        else CProperty(name, NRegEntries::APP_PROP_PATH).Set(value.c_str());
    }
    static void SetUserSetting(const WCHAR* name, DWORD value) { CProperty(name, kUserKey).Set(value); }
    static std::u16string DaysAgo(int days) {
        return (COleDateTime::GetCurrentTime() - COleDateTimeSpan(days, 0, 0, 0)).Format().Str();
    }
};

TEST_F(Decisions, TheUpdateCheckKeepsItsDatesInOneFormAndCountsTheDays) {
    CMainDlg& dlg = Open(false);
    struct Case {
        const char* name;
        std::u16string check, start, days;
        bool offered;
        bool startsToday;  // today and "7" stored
    };
    const Case cases[] = {
        {"\"0\": always", u"0", u"", u"", true, false},
        {"\"0\" within the days", u"0", DaysAgo(1), u"7", true, false},
        {"no date yet", u"1", u"", u"", true, true},
        {"no value at all", u"", u"", u"", true, true},
        {"within seven days", u"1", DaysAgo(3), u"7", false, false},
        {"after seven days", u"1", DaysAgo(8), u"7", true, false},
        {"no days: seven", u"1", DaysAgo(3), u"", false, false},
        {"a date that does not parse", u"1", u"the day after", u"30", true, true},
        {"days beyond the span: seven", u"1", DaysAgo(8), u"3615898", true, false},
        {"days beyond the span, within seven", u"1", DaysAgo(3), u"99999999999", false, false},
        {"negative days: seven", u"1", DaysAgo(3), u"-5", false, false},
        {"no days to wait", u"1", DaysAgo(0), u"0", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetAppValue(u"Check Version", c.check);
        SetAppValue(u"Starting Date", c.start);
        SetAppValue(u"Days For Update", c.days);
        EXPECT_EQ(dlg.CheckVersionUpdate(), c.offered);
        if (c.startsToday) {
            COleDateTime stored;
            ASSERT_TRUE(stored.ParseDateTime(AppValue(u"Starting Date").c_str()));
            EXPECT_LT((COleDateTime::GetCurrentTime() - stored).GetTotalMinutes(), 5.0);
            EXPECT_EQ(AppValue(u"Days For Update"), u"7");
            // The next request within the days offers nothing.
            EXPECT_FALSE(dlg.CheckVersionUpdate());
        } else {
            EXPECT_EQ(AppValue(u"Starting Date"), c.start);
        }
    }
}

TEST_F(Decisions, LoginResultsByStatus) {
    struct Case {
        const char* name;
        WORD status;
        bool ownLoginOfAUser;  // this window asked for a user's login, the profile fell back to the guest's
        int handledAs;
        bool warning;
        bool guestLoginFirst = false;  // a guest's login was queued before the user's and not answered yet
    };
    const Case cases[] = {
        {"success", 0, false, 0, false},
        {"another failure", 5, false, 5, false},
        {"refused", 18, false, 18, true},
        {"a success after this window's login of a user, with the guest's profile", 0, true, 18, true},
        {"the answer of a guest's login queued before this window's login of a user", 0, true, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMainDlg& dlg = Open(true);
        CUserPrefs::GetInstance().SetGuestUser();
        // Whatever the window's start queued was answered before the row.
        CZuvoApp::Queue().SetGuestLoginAnswered();
        if (c.guestLoginFirst) {
            ASSERT_TRUE(CZuvoApp::Queue().Login(CUserPrefs::GUEST_USER_NAME, u"guest-password"));
        }
        if (c.ownLoginOfAUser) {
            dlg.LoginHeader().SetFields(u"ann@example.org", u"annpass1");
            dlg.LoginHeader().Login();
            ASSERT_TRUE(CConductorDatabase::GetInstance().IsLoggingIn());
            // The relay switched the profile to the guest's meanwhile.
            CUserPrefs::GetInstance().SetGuestUser();
        } else {
            dlg.SetLoginControls(false);
        }
        dlg.OnLoginRes(c.status);
        EXPECT_EQ(dlg.GetLastLoginStatus(), c.handledAs);
        if (c.warning) {
            EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(IDS_561)});
            // The controls are back for another try.
            EXPECT_FALSE(CConductorDatabase::GetInstance().IsLoggingIn());
        } else {
            EXPECT_TRUE(ShownBoxes().empty());
        }
        // The caption follows the result (success or refusal).
        if (c.handledAs == 0 || c.handledAs == 18) {
            EXPECT_NE(dlg.GetCaptionType(), 0);
        }
        m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg.reset();
        CConductorDatabase::GetInstance().SetLoggingIn(false);
    }
}

// Once the guest's login the window queued has had its answer (no user's
// login waiting), the next success that leaves the guest's profile after a
// user's login is that user's refusal again.
TEST_F(Decisions, AfterTheGuestsOwnAnswerAGuestSuccessForAUsersLoginIsItsRefusal) {
    CMainDlg& dlg = Open(true);
    CZuvoApp::Queue().SetGuestLoginAnswered();
    ASSERT_TRUE(CZuvoApp::Queue().Login(CUserPrefs::GUEST_USER_NAME, u"guest-password"));
    CUserPrefs::GetInstance().SetGuestUser();
    dlg.SetLoginControls(true);
    dlg.OnLoginRes(0);
    EXPECT_EQ(dlg.GetLastLoginStatus(), 0);
    EXPECT_FALSE(CZuvoApp::Queue().IsGuestLoginDue());
    dlg.LoginHeader().SetFields(u"ann@example.org", u"annpass1");
    dlg.LoginHeader().Login();
    ASSERT_TRUE(CConductorDatabase::GetInstance().IsLoggingIn());
    CUserPrefs::GetInstance().SetGuestUser();
    dlg.OnLoginRes(0);
    EXPECT_EQ(dlg.GetLastLoginStatus(), 18);
    EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(IDS_561)});
}

// The engine's answers to a user's login it refused, each read once the
// engine has logged the guest in again (a success with the guest's
// profile): the refusal shows one box and the engine's login of the guest
// after it is the guest's own answer, also when the community's connect of
// the guest's earlier login ends between the user's login and the answers
// and brings the log-in controls back.
TEST_F(Decisions, AUsersRefusalReadAsTheGuestsSuccessShowsOneBoxWhenTheGuestsConnectEndsMeanwhile) {
    struct Case {
        const char* name;
        int connectBefore;  // the answer the connect ends before; -1: no connect
    };
    const Case cases[] = {
        {"no connect", -1},
        {"the connect before the refusal", 0},
        {"the connect between the refusal and the guest's login", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMainDlg& dlg = Open(true);
        CUserPrefs::GetInstance().SetGuestUser();
        CZuvoApp::Queue().SetGuestLoginAnswered();
        dlg.LoginHeader().SetFields(u"ann@example.org", u"annpass1");
        dlg.LoginHeader().Login();
        ASSERT_TRUE(CConductorDatabase::GetInstance().IsLoggingIn());
        std::vector<int> handled;
        for (int answer = 0; answer < 2; ++answer) {
            if (answer == c.connectBefore) dlg.OnCapConnected(nullptr, u"");
            CUserPrefs::GetInstance().SetGuestUser();
            dlg.OnLoginRes(0);
            handled.push_back(dlg.GetLastLoginStatus());
        }
        EXPECT_EQ(handled, (std::vector<int>{18, 0}));
        EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(IDS_561)});
        EXPECT_FALSE(CConductorDatabase::GetInstance().IsLoggingIn());
        EXPECT_TRUE(CUserPrefs::GetInstance().IsGuest());
        m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg.reset();
    }
}

// The refusal's box runs a loop of its own, which handles the engine's next
// answer (its login of the guest after the refusal) while the user reads
// it: that answer is the guest's, not a second refusal with a second box.
TEST_F(Decisions, TheEnginesNextAnswerWhileTheRefusalsBoxIsOpenIsNoSecondRefusal) {
    CMainDlg& dlg = Open(true);
    CZuvoApp::Queue().SetGuestLoginAnswered();
    dlg.LoginHeader().SetFields(u"ann@example.org", u"annpass1");
    dlg.LoginHeader().Login();
    ASSERT_TRUE(CConductorDatabase::GetInstance().IsLoggingIn());
    // The relay switched the profile to the guest's meanwhile.
    CUserPrefs::GetInstance().SetGuestUser();
    int refusalBoxes = 0, handled = 0;
    AnswerDialogs([&](CDialogBox& box) {
        // Posted, not called: the box's own loop takes it, as it takes the
        // engine's. Once only, so that a second box cannot post again.
        if (ItemText(box, 1474) == Text(IDS_561) && refusalBoxes++ == 0) {
            EXPECT_TRUE(::PostMessageW(dlg.m_hWnd, CMainDlg::WM_C2A_MSG,
                                       reinterpret_cast<WPARAM>(new CountedC2AMsg(C2A_LoginRes, 0, handled)), 0));
        }
        // Then closed with OK by the test's closer, as any box.
        return false;
    });
    dlg.OnLoginRes(0);
    hl::DispatchPending();
    EXPECT_EQ(refusalBoxes, 1);
    EXPECT_EQ(handled, 1) << "the answer posted from the box was handled";
    EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(IDS_561)});
    EXPECT_EQ(dlg.GetLastLoginStatus(), 0) << "the guest's answer";
    EXPECT_FALSE(CConductorDatabase::GetInstance().IsLoggingIn());
    EXPECT_TRUE(CUserPrefs::GetInstance().IsGuest());
}

TEST_F(Decisions, PasswordResultsShowTheirBoxes) {
    Open(false);
    int deaths = 0;
    PostC2A(new CountedC2AMsg(C2A_PassRetRes, 0, deaths));
    PostC2A(new CountedC2AMsg(C2A_PassRetRes, 18, deaths));
    PostC2A(new CountedC2AMsg(C2A_PassRetRes, 7, deaths));
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(ShownBoxes(), (std::vector<std::u16string>{Text(IDS_72), Text(IDS_97), Text(IDS_73)}));
}

class OpenBrowserRequests : public Decisions {
protected:
    void SetUp() override {
        Decisions::SetUp();
        m_opened = m_root.Path() + "/opened.txt";
        const std::string opener = m_root.Path() + "/opener.sh";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_opened << "'\n";
        ::chmod(opener.c_str(), 0755);
        m_openerEnv = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_URL_OPENER", opener);
        CConductorDatabase::GetInstance().SetIsInternet(true);
    }
    void TearDown() override {
        CConductorDatabase::GetInstance().SetIsInternet(false);
        Decisions::TearDown();
    }
    std::string Opened() {
        std::ifstream in(m_opened);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::set<std::string> OpenedLines() {
        std::set<std::string> lines;
        std::istringstream in(Opened());
        for (std::string line; std::getline(in, line);) lines.insert(line);
        return lines;
    }
    std::string m_opened;
    std::unique_ptr<zuvo::test::ScopedEnv> m_openerEnv;
};

TEST_F(OpenBrowserRequests, OnlyAPlainWebAddressOpensOnEitherPath) {
    Open(false);
    struct Case {
        const char* name;
        const WCHAR* url;
        bool force, captive;
        DWORD autoOpen;
        bool opens;
    };
    const Case cases[] = {
        {"a captive page", u"http://portal.example/login", false, true, 1, true},
        {"another page", u"https://welcome.example/", false, false, 1, true},
        {"a script", u"javascript:alert(1)", true, true, 1, false},
        {"a user part", u"http://user@portal.example/", true, true, 1, false},
        {"a backslash", u"http://portal.example\\@evil.example/", true, false, 1, false},
        {"a file", u"file:///etc/passwd", true, false, 1, false},
        {"the user's choice: not opened", u"http://choice.example/", false, true, 0, false},
        {"forced over the user's choice", u"http://forced.example/", true, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUserSetting(u"Auto open browser", c.autoOpen);
        PostC2A(new CC2AOpenBrowserMsg("001a2b3c4d5e", c.url, c.force, c.captive));
    }
    // A last one that opens. Every opener was started while its message was
    // handled; they finish in any order.
    PostC2A(new CC2AOpenBrowserMsg("001a2b3c4d5e", u"http://last.example/", true, false));
    ASSERT_TRUE(zuvo::test::Eventually([&] { return OpenedLines().size() >= 4; }));
    EXPECT_EQ(OpenedLines(), (std::set<std::string>{"http://portal.example/login", "https://welcome.example/",
                                                    "http://forced.example/", "http://last.example/"}));
    // The engine hears of every request, opened or not.
    EXPECT_EQ(CountOf(SdkCalls(), "SetOpenBrowser"), 9);
    // A message without its class: nothing.
    int deaths = 0;
    CountedC2AMsg bare(C2A_CPOpenBrowser, 0, deaths);
    m_dlg->OnOpenBrowser(&bare);
    m_dlg->OnOpenBrowser(nullptr);
}

TEST_F(Decisions, TheDisclaimerIsAskedForTheConnectedNetworkOrAnsweredByTheUsersChoice) {
    CMainDlg& dlg = Open(false);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    const CRefCountPtr<SGuiAPInfo> home = Spot("home", "001a2b3c4d5e", 5);
    struct Case {
        const char* name;
        bool connected;
        const char* ssid;
        DWORD notRequired;
        UINT button;         // the user's answer in the dialog; 0: no dialog
        const char* queued;  // the answer that reaches the engine; null: none
    };
    const Case cases[] = {
        {"nothing connected, confirmed", false, "cafe\x01", 0, CZuvoConfirmConnectionDlg::IDC_CONFIRM,
         "SetConfirmationData:001a2b3c4d5e,2,1"},
        {"the connected network, declined", true, "home", 0, CZuvoConfirmConnectionDlg::IDC_DECLINE,
         "SetConfirmationData:001a2b3c4d5e,1,1"},
        {"another network while one is connected", true, "cafe", 0, 0, nullptr},
        {"the user turned the disclaimer off", true, "home", 1, 0, "SetConfirmationData:001a2b3c4d5e,2,1"},
    };
    std::vector<std::string> queued;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.SetConnectedAP(c.connected ? home : CRefCountPtr<SGuiAPInfo>());
        CProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH).Set(c.notRequired);
        std::vector<std::u16string> questions;
        AnswerDialogs([&](CDialogBox& box) {
            if (!dynamic_cast<CZuvoConfirmConnectionDlg*>(&box)) return false;
            questions.push_back(ItemText(box, CZuvoConfirmConnectionDlg::IDC_QUESTION));
            box.SendMessage(WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                            reinterpret_cast<LPARAM>(::GetDlgItem(box.m_hWnd, c.button)));
            return true;
        });
        PostC2A(new CC2ADisclaimerMsg(c.ssid, "001a2b3c4d5e"));
        if (c.button) {
            // The name as its bytes, a control character as a blank.
            std::u16string shown;
            for (const char* p = c.ssid; *p; ++p) shown += *p < 0x20 ? u' ' : static_cast<char16_t>(*p);
            EXPECT_EQ(questions, std::vector<std::u16string>{u"You are about to connect to \"" + shown + u"\"."});
        } else {
            EXPECT_TRUE(questions.empty());
        }
        if (c.queued) queued.push_back(c.queued);
    }
    dlg.OnShowDisclaimer(nullptr);
    EXPECT_EQ(SdkCallsOf("SetConfirmationData"), queued);
}

TEST_F(Decisions, AnAutoLoginRequestConcernsOnlyTheConnectedSpot) {
    CMainDlg& dlg = Open(false);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    const CRefCountPtr<SGuiAPInfo> home = Spot("home", "001a2b3c4d5e", 5);
    model.SetConnectedAP(home);
    const std::string open = "SetAutoLoginCredDlgOpen:001a2b3c4d5e,1";
    const std::string closed = "SetAutoLoginCredDlgOpen:001a2b3c4d5e,0";
    const std::string waiting = "SetAutoLoginCredDlgState:001a2b3c4d5e,1";
    const std::string answered = "SetAutoLoginCredDlgState:001a2b3c4d5e,0";
    struct Case {
        const char* name;
        const char* bssid;
        int kind;
        bool stored;            // the engine holds credentials ("old", "oldpw")
        bool save;              // the user saves "guest17", "pw 1" (else cancels)
        const char* shownUser;  // the user name the dialog opened with; null: no dialog
        std::vector<std::string> queued;
    };
    // The engine hears the dialog's state only when it changed: it starts as
    // answered.
    const Case cases[] = {
        {"edit with nothing stored: not answered", "001a2b3c4d5e", 1, false, false, nullptr, {waiting}},
        {"ask for new credentials, saved",
         "001a2b3c4d5e",
         0,
         false,
         true,
         "",
         {open, "SetAutoLoginCred:001a2b3c4d5e,guest17,pw 1,1", closed, answered}},
        {"correct the stored ones, cancelled", "001a2b3c4d5e", 1, true, false, "old", {open, closed, waiting}},
        {"another kind: answered", "001a2b3c4d5e", 7, true, false, nullptr, {answered}},
        {"another spot", "00aabbccddee", 0, true, true, nullptr, {}},
    };
    std::vector<std::string> queued;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sdk.StoreCredentials(c.stored ? "old" : "", c.stored ? "oldpw" : "", false, c.stored);
        std::vector<std::u16string> shown;
        AnswerDialogs([&](CDialogBox& box) {
            if (!dynamic_cast<CAutoLoginCredentialsDlg*>(&box)) return false;
            shown.push_back(ItemText(box, CAutoLoginCredentialsDlg::IDC_USER));
            if (c.save) {
                ::SetDlgItemTextW(box.m_hWnd, CAutoLoginCredentialsDlg::IDC_USER, u"guest17");
                ::SetDlgItemTextW(box.m_hWnd, CAutoLoginCredentialsDlg::IDC_PASSWORD, u"pw 1");
            }
            box.SendMessage(WM_COMMAND, c.save ? IDOK : IDCANCEL, 0);
            return true;
        });
        PostC2A(new CC2AAutoLoginMsg(c.bssid, static_cast<CC2AAutoLoginMsg::eMessageType>(c.kind)));
        if (c.shownUser) {
            EXPECT_EQ(shown, std::vector<std::u16string>{header_test::U16(c.shownUser)});
        } else {
            EXPECT_TRUE(shown.empty());
        }
        queued.insert(queued.end(), c.queued.begin(), c.queued.end());
    }
    dlg.OnAutoLogin(nullptr);
    model.SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
    PostC2A(new CC2AAutoLoginMsg("001a2b3c4d5e", static_cast<CC2AAutoLoginMsg::eMessageType>(0)));
    EXPECT_EQ(SdkCallsOf("SetAutoLoginCred"), queued);
}

TEST_F(Decisions, AFriendRequestIsAnsweredAutomaticallyUnlessTheUserWantsToSeeIt) {
    CMainDlg& dlg = Open(false);
    struct Case {
        const char* name;
        int type;
        DWORD addedAsFriend, whereAmI;
        bool answered, shown;
    };
    const Case cases[] = {
        {"a friend request, \"Added As Friend\" 0", 1, 0, 0, true, false},
        {"a friend request, \"Added As Friend\" 1", 1, 1, 0, false, true},
        {"where are you, \"Where am I\" 0", 6, 1, 0, false, false},
        {"where are you, \"Where am I\" 1", 6, 1, 1, false, true},
        {"another kind", 2, 1, 1, false, false},
    };
    CMessageQueue& pending = NConductorGlobals::TxMessagesMan;
    pending.SetSending(true);  // nothing leaves the queue in the test
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entries().clear();
        pending.Clear();
        SetUserSetting(u"Added As Friend", c.addedAsFriend);
        SetUserSetting(u"Where am I", c.whereAmI);
        dlg.OnUserMessageArrived(u"dana\x07", 77, u"", static_cast<EMessageItemType>(c.type), u"hello");
        EXPECT_EQ(pending.GetCount(), c.answered ? 1 : 0);
        if (c.answered) {
            const CCapUserMessageReq* answer = pending.GetFirst();
            EXPECT_EQ(answer->GetToUserId(), 77u);
            EXPECT_EQ(static_cast<int>(answer->GetItemType()), 3);
            EXPECT_EQ(answer->GetText(), "Replied Automatically");
        }
        EXPECT_EQ(CountOf(Entries(), "ShowUserMessage"), c.shown ? 1 : 0);
    }
    pending.Clear();
    pending.SetSending(false);
}

}  // namespace
}  // namespace handlers_test
