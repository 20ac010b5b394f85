// The spots page's dialogs as the main window opens them, answered through
// the window platform as a user answers them: the confirmation of a manual
// connection (asked again after a decline, not after a confirmation, closed
// by the refresh once stale), the key dialog beside a locked spot's row, the
// hotspot credentials of the list's and the page's commands, and the
// auto-connect question shown whole for the widest name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAutoLoginCredentialsDlg.h"
#include "CBaseMsgBox.h"
#include "CEnterKeyDlg.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CTraySupport.h"
#include "CZuvoConfirmConnectionDlg.h"
#include "MsgBoxFit.h"
#include "NRegEntries.h"
#include "SpotsTestSupport.h"

namespace spots_test::list_dialogs {

// The list's connect operation recorded; its dialogs the main window's.
class MainDialogsHost : public RecordingHost {
public:
    // The place is stored before the dialog runs, because the call returns after the dialog has
    // closed, while the key test's answer reads `lastPlace` with the dialog still open. Stored
    // afterwards, it would be the place of the case before.
    int AskNetworkKey(CWnd* parent, const CRect& place, bool keyStored, CString& key, bool& changed) override {
        ++keyAsked;
        lastPlace = place;
        return CMainDlg::AskNetworkKey(parent, place, keyStored, key, changed);
    }
    // The result decides whether the list goes on: a declined confirmation leaves `connected` as
    // it was, a confirmed one adds an entry.
    bool ConfirmConnection(const std::string& bssid, const CSsid& name) override {
        return CMainDlg::ConfirmSpotConnection(bssid, name);
    }
    bool WasConfirmed(const CSsid& name) override { return CMainDlg::WasSpotConfirmed(name); }
    bool EditStoredCredentials(const CRefCountPtr<SGuiAPInfo>& ap) override {
        return CMainDlg::EditSpotCredentials(ap);
    }
    bool AskNewCredentials(const CRefCountPtr<SGuiAPInfo>& ap) override { return CMainDlg::AskSpotCredentials(ap); }
    void RemoveStoredCredentials(const CRefCountPtr<SGuiAPInfo>& ap) override { CMainDlg::RemoveSpotCredentials(ap); }

    // The rectangle given with the latest key question, which the key dialog's window must not
    // overlap.
    CRect lastPlace;
};

// The buffer holds 511 characters and the terminator, so longer texts come back cut. It starts
// zeroed, so a control that isn't there reads as an empty string.
std::u16string DlgText(CWnd& dialog, UINT id) {
    WCHAR text[512] = {};
    ::GetDlgItemTextW(dialog.m_hWnd, id, text, 512);
    return text;
}

// Sends what a clicked button sends its parent: the id and BN_CLICKED packed in wParam, the
// button's handle in lParam. SendMessage returns after the handler has run, so the dialog has
// taken the answer by the time this returns.
void Press(CDialogBox& dialog, UINT button) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, button)));
}

CSsid Name(const char* text) {
    CSsid ssid;
    ssid.FromStdString(text);
    return ssid;
}

class SpotsListDialogs : public SpotsViewTest {
protected:
    // A fatal failure in the base's SetUp leaves just that function, so it has to be checked here
    // before `view` is touched. The host is replaced after the base's setup, so that the questions
    // reach the main window's dialogs.
    void SetUp() override {
        SpotsViewTest::SetUp();
        if (HasFatalFailure()) return;
        view.List().SetHost(&dialogs);
        // The machine's default asks for confirmations.
        CMachineProperty(NRegEntries::PROP_DEF_DISPLAY_DISCLAIMER_VAL, DWORD{1}, true, NRegEntries::APP_PROP_PATH);
    }
    // The row is looked up by name at each call, since every Show may move it. The change handler
    // is called by hand once the row is selected. A failed assertion leaves this helper, not the
    // calling test.
    void Select(const char* name) {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        view.List().Select(row, TRUE);
        view.List().OnSelChange();
    }
    // The answer stays in place until the next one replaces it. It is called with the open dialog
    // and returns true when it has dealt with it; the answers here return false for a dialog of
    // another class. They capture locals by reference, so each loop turn installs its own before
    // anything can open a dialog.
    static void Answer(header_test::ModalAnswer answer) { header_test::CurrentModalAnswer() = std::move(answer); }
    // The commands queued so far that begin with one of `prefixes`.
    std::vector<std::string> CallsOf(const std::vector<std::string>& prefixes) {
        // The calls keep the order in which they were queued, whichever prefix they match. A call
        // that begins with two of the prefixes would be listed twice, so no prefix passed should
        // begin with another. Nothing is cleared here, so the tests compare with everything
        // expected since their start.
        std::vector<std::string> out;
        for (const std::string& call : SdkCalls())
            for (const std::string& prefix : prefixes)
                if (call.rfind(prefix, 0) == 0) out.push_back(call);
        return out;
    }

    MainDialogsHost dialogs;
};

// The three steps run on one spot and build on each other: the second shows that a decline isn't
// remembered, the third that a confirmation is. Reordered or run alone, they would prove something
// else.
TEST_F(SpotsListDialogs, ADeclinedNetworkIsAskedAgainAndAConfirmedOneNotDuringTheRun) {
    Show({MakeSpot({"Strange Open", 2, 8, 2}, 1)});
    struct Step {
        const char* what;
        UINT button;  // the answer; 0: no question expected
        bool connects;
    };
    const Step steps[] = {
        {"declined", CZuvoConfirmConnectionDlg::IDC_DECLINE, false},
        {"asked again, confirmed", CZuvoConfirmConnectionDlg::IDC_CONFIRM, true},
        {"not asked again", 0, true},
    };
    // The host's list of connections is not cleared between steps, so this is a running total: 0
    // after the decline, 1 after the confirmation, 2 after the step without a question.
    size_t connections = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Filled by the answer and counted after the connect call, so a question that never came
        // and one that came twice both fail.
        std::vector<std::u16string> questions;
        Answer([&](CDialogBox& box) {
            if (!dynamic_cast<CZuvoConfirmConnectionDlg*>(&box)) return false;
            questions.push_back(DlgText(box, CZuvoConfirmConnectionDlg::IDC_QUESTION));
            Press(box, s.button);
            return true;
        });
        Select("Strange Open");
        view.List().ConnectToSpot(true);
        EXPECT_EQ(questions.size(), s.button ? 1u : 0u);
        if (!questions.empty()) {
            EXPECT_EQ(questions[0], u"You are about to connect to \"Strange Open\".");
        }
        if (s.connects) ++connections;
        EXPECT_EQ(dialogs.connected.size(), connections);
    }
    // The engine hears each answer for the spot's address, nothing to
    // disconnect.
    EXPECT_EQ(CallsOf({"SetConfirmationData"}), (std::vector<std::string>{"SetConfirmationData:020000000001,1,0",
                                                                          "SetConfirmationData:020000000001,2,0"}));
}

// The refresh runs from inside the answer, while Ask is still waiting for the dialog. The answer
// then looks whether the window survived, and declines it if so.
TEST_F(SpotsListDialogs, TheRefreshClosesAConfirmationThatWentStaleAndOnlyThat) {
    struct Case {
        const char* what;
        bool keepOpen;  // false: the engine's question; true: the user's own
        // The list the refresh finds: its spot listed (connected or not),
        // and another spot connected.
        bool mineListed, mineConnected, otherConnected;
        bool closes;
    };
    // The two kinds go stale differently. The engine's question closes once another spot is
    // connected, even with its own still listed. The user's stays open then (fourth case) and
    // closes when its own spot has left the list (fifth).
    const Case cases[] = {
        {"the engine's, nothing connected yet", false, true, false, false, false},
        {"the engine's, connected to its network", false, true, true, false, false},
        {"the engine's, connected elsewhere", false, true, false, true, true},
        {"the user's, connected elsewhere", true, true, false, true, false},
        {"the user's, its network gone", true, false, false, true, true},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the list back to the single unconnected spot, since the previous case's answer left
        // its own list behind.
        Show({MakeSpot({"Mine", 2, 8, 2}, 1)});
        bool closed = false;
        Answer([&](CDialogBox& box) {
            if (!dynamic_cast<CZuvoConfirmConnectionDlg*>(&box)) return false;
            std::vector<CRefCountPtr<SGuiAPInfo>> after;
            // State 5 makes the spot the connected one, 0 leaves it unconnected. The number 1 is
            // the one used before the question, so the refresh finds the same address,
            // 020000000001, again.
            if (c.mineListed) after.push_back(MakeSpot({"Mine", 2, 8, 2, c.mineConnected ? 5 : 0}, 1));
            if (c.otherConnected) after.push_back(MakeSpot({"Other", 2, 8, 2, 5}, 2));
            Show(after);
            // A dialog counts as closed whether its window is destroyed or just hidden. IsWindow
            // comes first, so visibility is not asked of a handle that is gone.
            closed = !::IsWindow(box.m_hWnd) || !::IsWindowVisible(box.m_hWnd);
            // A dialog the refresh left open must be answered here, or Ask would go on waiting.
            // Declining makes Ask return false, which tells this end apart from closing as stale,
            // where it returns true.
            if (!closed) Press(box, CZuvoConfirmConnectionDlg::IDC_DECLINE);
            return true;
        });
        // Closed as stale: the connection may go ahead, with no answer.
        EXPECT_EQ(CZuvoConfirmConnectionDlg::Ask("020000000001", Name("Mine"), !c.keepOpen, c.keepOpen), c.closes);
        EXPECT_EQ(closed, c.closes);
        // Closing as stale is reported as 0, the decline as 1; the last field is 1 for the
        // engine's question and 0 for the user's. The first case thus gives "020000000001,1,1",
        // the last "020000000001,0,0".
        expected.push_back("SetConfirmationData:020000000001," + std::string(c.closes ? "0" : "1") +
                           (c.keepOpen ? ",0" : ",1"));
    }
    EXPECT_EQ(CallsOf({"SetConfirmationData"}), expected);
}

// What the dialog shows, where it stands and whether the list is busy can be read only while it is
// open, so the answer notes all three and the checks follow after the connect call has returned.
TEST_F(SpotsListDialogs, TheKeyDialogBesideTheRowGivesTheKeyTheConnectionUses) {
    CRefCountPtr<SGuiAPInfo> locked = MakeSpot({"Locked", 3, 8, 2, 0, 0, 0, 0, 3}, 1);
    CRefCountPtr<SGuiAPInfo> stored = MakeSpot({"Stored", 4, 8, 2, 0, 0, 0, 0, 3}, 2);
    // With a key on the record, the dialog opens with its placeholder in the key field instead of
    // the key itself. OK without typing must then connect with this key, not with the
    // placeholder's characters.
    stored->m_networkKey = u"the stored key";
    Show({locked, stored});
    struct Case {
        const char* what;
        const char* spot;
        const WCHAR* typed;  // null: OK at once
        UINT close;
        bool placeholder;
        const char* key;  // the connection's key; null: no connection
    };
    const Case cases[] = {
        {"a typed key", "Locked", u"a good key", IDOK, false, "a good key"},
        {"the stored key kept", "Stored", nullptr, IDOK, true, "the stored key"},
        {"a typed key over the stored one", "Stored", u"a new key", IDOK, true, "a new key"},
        {"closed", "Locked", u"never used", IDCANCEL, false, nullptr},
    };
    std::vector<std::string> keys;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string shown;
        bool beside = false, busy = false;
        Answer([&](CDialogBox& box) {
            if (!dynamic_cast<CEnterKeyDlg*>(&box)) return false;
            shown = DlgText(box, CEnterKeyDlg::IDC_KEY);
            CRect placed;
            box.GetWindowRect(&placed);
            // IntersectRect returns zero when the two rectangles share no area, so this is true
            // when the dialog covers no part of the place it was given.
            beside = !CRect().IntersectRect(&placed, &dialogs.lastPlace);
            busy = view.List().IsBusy();
            // The whole field is selected (0 to -1) before the text is replaced. Without that the
            // new key would be put in beside the placeholder, and the third case would connect
            // with a mixture of both.
            if (c.typed) {
                ::SendDlgItemMessageW(box.m_hWnd, CEnterKeyDlg::IDC_KEY, EM_SETSEL, 0, -1);
                ::SendDlgItemMessageW(box.m_hWnd, CEnterKeyDlg::IDC_KEY, EM_REPLACESEL, FALSE,
                                      reinterpret_cast<LPARAM>(c.typed));
            }
            box.SendMessage(WM_COMMAND, c.close, 0);
            return true;
        });
        Select(c.spot);
        view.List().EnterKeyAndConnect();
        EXPECT_EQ(shown, c.placeholder ? std::u16string(CEnterKeyDlg::PLACEHOLDER) : std::u16string());
        EXPECT_TRUE(beside);
        // The list is busy while the dialog is up and free again afterwards, also when the dialog
        // was cancelled.
        EXPECT_TRUE(busy);
        EXPECT_FALSE(view.List().IsBusy());
        // The cancelled case adds nothing, so the list ends with three keys: "a good key", "the
        // stored key", "a new key". That the typed "never used" is absent shows that cancelling
        // drops the key.
        if (c.key) keys.push_back(c.key);
        EXPECT_EQ(dialogs.connectedKeys, keys);
    }
}

TEST_F(SpotsListDialogs, TheLoginCommandsOpenTheCredentialsDialogForTheirSpot) {
    // The page's commands act on the connected spot, the list's on the
    // selected one (a captive hotspot: no confirmation before connecting).
    Show({MakeSpot({"Connected", 2, 8, 2, 5, 0, 0, 2, 0, false, false, false, true}, 1),
          MakeSpot({"Hotspot", 5, 8, 2, 0, 0, 0, 2, 0, false, false, false, true}, 2)});
    struct Case {
        const char* what;
        bool fromPage;
        UINT command;
        bool stored;
        bool save;
        const char* shownUser;  // null: no dialog
        bool connects;
    };
    // Saving from the list goes on to connect, from the page it doesn't, as the page's spot is
    // connected already. Cancelling connects nothing, and editing from the page with nothing
    // stored opens no dialog at all.
    const Case cases[] = {
        {"the list's new credentials, saved: connects", false, CSpotsListBox::CMD_ENTER_LOGIN, false, true, "", true},
        {"the list's stored ones, cancelled", false, CSpotsListBox::CMD_EDIT_LOGIN, true, false, "old", false},
        {"the list's stored ones, corrected: connects", false, CSpotsListBox::CMD_EDIT_LOGIN, true, true, "old", true},
        {"the list's removal", false, CSpotsListBox::CMD_REMOVE_LOGIN, true, false, nullptr, false},
        {"the page's new credentials, saved", true, CSpotsListBox::CMD_ENTER_LOGIN, false, true, "", false},
        {"the page's stored ones, none stored", true, CSpotsListBox::CMD_EDIT_LOGIN, false, true, nullptr, false},
        {"the page's removal", true, CSpotsListBox::CMD_REMOVE_LOGIN, true, false, nullptr, false},
    };
    std::vector<std::string> expected;
    std::vector<std::string> connected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The addresses end in the numbers given to MakeSpot: 1 for the connected spot the page
        // acts on, 2 for the hotspot selected in the list.
        const std::string bssid = c.fromPage ? "020000000001" : "020000000002";
        // The stored credentials are set anew for each case, so that what an earlier case saved or
        // removed doesn't decide what this one shows.
        m_sdk.StoreCredentials(c.stored ? "old" : "", c.stored ? "oldpw" : "", true, c.stored);
        std::vector<std::u16string> shown;
        Answer([&](CDialogBox& box) {
            if (!dynamic_cast<CAutoLoginCredentialsDlg*>(&box)) return false;
            shown.push_back(DlgText(box, CAutoLoginCredentialsDlg::IDC_USER));
            if (c.save) {
                ::SetDlgItemTextW(box.m_hWnd, CAutoLoginCredentialsDlg::IDC_USER, u"guest17");
                ::SetDlgItemTextW(box.m_hWnd, CAutoLoginCredentialsDlg::IDC_PASSWORD, u"pw 1");
            }
            box.SendMessage(WM_COMMAND, c.save ? IDOK : IDCANCEL, 0);
            return true;
        });
        // The page gets its command as a window message and needs no selection. The list's handler
        // is called directly and goes by the selected row, so the hotspot is selected first.
        if (c.fromPage) {
            view.SendMessage(WM_COMMAND, c.command, 0);
        } else {
            Select("Hotspot");
            view.List().OnMenuCommand(c.command);
        }
        // Messages still waiting are handled before the checks look at the dialog's text, the
        // connections and the calls.
        hl::DispatchPending();
        if (c.shownUser) {
            EXPECT_EQ(shown, std::vector<std::u16string>{header_test::U16(c.shownUser)});
            // The engine is told when the dialog opens (1) and closes (0), and a save must fall
            // between the two. A cancelled dialog leaves just the pair. The prefix
            // "SetAutoLoginCred" used at the end matches all three calls, so their order is
            // checked too.
            expected.push_back("SetAutoLoginCredDlgOpen:" + bssid + ",1");
            if (c.save) expected.push_back("SetAutoLoginCred:" + bssid + ",guest17,pw 1,1");
            expected.push_back("SetAutoLoginCredDlgOpen:" + bssid + ",0");
        } else {
            EXPECT_TRUE(shown.empty());
        }
        if (c.command == CSpotsListBox::CMD_REMOVE_LOGIN) expected.push_back("RemoveAutoLoginCred:" + bssid);
        if (c.connects) connected.push_back("Hotspot");
        EXPECT_EQ(dialogs.connected, connected);
    }
    EXPECT_EQ(CallsOf({"SetAutoLoginCred", "RemoveAutoLoginCred"}), expected);
}

TEST_F(SpotsListDialogs, ClearingTheConnectedSpotClosesTheTrayNotice) {
    CTraySupport tray;
    // The registered tray is a local of this test, so it is taken out again at the end, before it
    // is destroyed. The checks between are EXPECTs, which don't leave the test early and skip
    // that.
    CTraySupport::UseInstance(&tray);
    Show({MakeSpot({"Mine", 2, 8, 2, 5}, 1)});
    // The connecting notice stands while a spot is connected.
    tray.SetNoticeType(0);
    // Refreshing with the spot still connected must leave the notice standing; otherwise the next
    // check could pass because any refresh closes it.
    Show({MakeSpot({"Mine", 2, 8, 2, 5}, 1)});
    EXPECT_EQ(tray.GetNoticeType(), 0);
    Show({MakeSpot({"Mine", 2, 8, 2}, 1)});
    EXPECT_EQ(tray.GetNoticeType(), CTraySupport::NO_NOTICE);
    CTraySupport::UseInstance(nullptr);
}

// In the automatic mode a connection asks first, and the question tells
// how to get the automatic mode back: all of it shows, for a name of 32
// bytes wider than the box's line too, on the small screen as well.
TEST_F(SpotsListDialogs, TheAutoConnectQuestionShowsWholeWithTheWidestName) {
    // Its characters are passed on as plain pointers, to the spot and to the loop over the names,
    // so the string has to live as long as the test uses them.
    const std::string wide(32, 'W');
    Show({MakeSpot({"Open", 2, 8, 2}, 1), MakeSpot({wide.c_str(), 2, 7, 2}, 2)});
    // In manual mode an open spot connects without this question, so the mode is switched before
    // the first ConnectToSpot.
    CConductorDatabase::GetInstance().SetManualMode(false);
    const SIZE screens[] = {{1024, 768}, {800, 600}};
    for (const SIZE& screen : screens) {
        for (const char* name : {"Open", wide.c_str()}) {
            SCOPED_TRACE(testing::Message() << name << " on " << screen.cx << "x" << screen.cy);
            // The rectangle leaves out the bottom 30 pixels: its height is 738 on the larger
            // screen and 570 on the smaller. It is set before the question opens, so that the box
            // is laid out for that screen.
            hl::SetScreen(screen.cx, screen.cy, RECT{0, 0, screen.cx, screen.cy - 30});
            int asked = 0;
            Answer([&](CDialogBox& box) {
                if (!dynamic_cast<CTwoButMsgBox*>(&box)) return false;
                ++asked;
                // DlgText cuts at 511 characters, so the sentence has to lie within them to be
                // found. The next check is about what the window shows, not what the control
                // holds, and must run before the press closes the box.
                EXPECT_NE(DlgText(box, 1474).find(u"click the Auto-Connect button."), std::u16string::npos);
                EXPECT_TRUE(zuvo::test::MsgBoxShowsItsWholeText(box.m_hWnd));
                Press(box, IDCANCEL);
                return true;
            });
            Select(name);
            view.List().ConnectToSpot(true);
            EXPECT_EQ(asked, 1);
        }
    }
    // The stored answer refers to a counter that ended with the loop, so it is dropped before
    // another dialog could call it.
    Answer(nullptr);
    EXPECT_TRUE(dialogs.connected.empty()) << "a question answered no connects nothing";
}

}  // namespace spots_test::list_dialogs
