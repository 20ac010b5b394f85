// The network key dialog (the stored key's placeholder, typing over it,
// revealing the characters, the Caps Lock warning, its place beside a row)
// and the connection confirmation (its buttons as a table, one at a time,
// closing when it went stale).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CEnterKeyDlg.h"
#include "CMachineProperty.h"
#include "CProperty.h"
#include "CZuvoConfirmConnectionDlg.h"
#include "DialogsTestSupport.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "platform/Text.h"
#include "platform/ui/Input.h"

namespace key_confirm_test {

using dialogs_test::DialogsTest;
using dialogs_test::ItemText;
namespace hl = zuvo::ui::headless;

// Fixture for the key dialog cases. Caps Lock is state shared by the whole process, so a case that
// fails halfway could leave it on and change what the next one sees.
class KeyDlg : public DialogsTest {
protected:
    // The low bit of GetKeyState is the toggle, not whether the key is held. The key is pressed
    // only when that bit is set, because an unconditional press would switch Caps Lock on.
    void TearDown() override {
        // Caps Lock back off for the next case.
        if (GetKeyState(VK_CAPITAL) & 1) hl::KeyPress(VK_CAPITAL);
        DialogsTest::TearDown();
    }
};

// With a stored key the field opens on a masked placeholder. OK on the untouched placeholder still
// ends with IDOK, and IsKeyEntered() alone tells the caller to keep the stored key rather than use
// the empty string GetEnteredKey() returns.
TEST_F(KeyDlg, AStoredKeyStandsMaskedAndOkAtOnceKeepsIt) {
    CEnterKeyDlg dlg(CRect(), nullptr, true);
    std::u16string shown;
    WCHAR mask = 0;
    // The step is queued before DoModal, which blocks until the dialog ends. It runs inside that
    // modal loop, reads what needs a live window into locals, and must end the dialog itself.
    StartSteps({[&](CDialogBox&) {
        shown = dlg.GetKeyText().Str();
        mask = dlg.GetShownPasswordChar();
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, CEnterKeyDlg::IDC_STORED)));
        EXPECT_TRUE(MatchesFixture(dlg.m_hWnd, "network-key-dialog"));
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        return true;
    }});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, CEnterKeyDlg::PLACEHOLDER);
    EXPECT_EQ(mask, CODEdit::PASSWORD_CHAR);
    EXPECT_FALSE(dlg.IsKeyEntered());
    EXPECT_TRUE(dlg.GetEnteredKey().IsEmpty());
}

// Runs one dialog per row. Replacing the text with the placeholder's own characters counts as
// nothing entered, while an empty field counts as an entered empty key. A key of 100 characters
// comes back as its first 63.
TEST_F(KeyDlg, TypedKeysAreReturnedAndRevealingTheCharactersDropsThePlaceholder) {
    struct Case {
        const char* what;
        bool stored;
        // When set, the show box is clicked and `typed` is not used. The placeholder must then
        // vanish instead of being shown as if it were the key, so OK returns an entered, empty
        // key.
        bool reveal;
        std::u16string typed;  // replaces the field's text
        bool entered;
        std::u16string key;
    } cases[] = {
        {"typed over the placeholder", true, false, u"my key 1", true, u"my key 1"},
        {"the placeholder typed by hand", true, false, CEnterKeyDlg::PLACEHOLDER, false, u""},
        {"no stored key, left empty", false, false, u"", true, u""},
        {"a pasted key of 100 characters", false, false, std::u16string(100, u'k'), true, std::u16string(63, u'k')},
        {"revealed with the placeholder", true, true, u"", true, u""},
    };
    for (const Case& c : cases) {
        CEnterKeyDlg dlg(CRect(), nullptr, c.stored);
        std::u16string afterReveal;
        StartSteps({[&](CDialogBox&) {
            if (c.reveal) {
                dialogs_test::ClickOn(::GetDlgItem(dlg.m_hWnd, CEnterKeyDlg::IDC_SHOW));
                afterReveal = dlg.GetKeyText().Str();
                EXPECT_EQ(dlg.GetShownPasswordChar(), 0) << c.what;
            } else {
                ::SendDlgItemMessageW(dlg.m_hWnd, CEnterKeyDlg::IDC_KEY, EM_SETSEL, 0, -1);
                ::SendDlgItemMessageW(dlg.m_hWnd, CEnterKeyDlg::IDC_KEY, EM_REPLACESEL, FALSE,
                                      reinterpret_cast<LPARAM>(c.typed.c_str()));
            }
            dlg.SendMessage(WM_COMMAND, IDOK, 0);
            return true;
        }});
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.what;
        // Ends this row's steps before the next row queues its own, whose lambda refers to that
        // row's locals.
        StopSteps();
        EXPECT_EQ(dlg.IsKeyEntered(), c.entered) << c.what;
        EXPECT_EQ(dlg.GetEnteredKey().Str(), c.key) << c.what;
        // `afterReveal` is filled only in reveal rows. In the others it is empty from the start
        // and the check would prove nothing.
        if (c.reveal) {
            EXPECT_EQ(afterReveal, u"") << c.what;
        }
    }
}

// Each step first samples the warning and then sends keys, so every sample shows the effect of the
// step before it. The warning follows key releases in the field, not the moment Caps Lock toggles.
TEST_F(KeyDlg, CapsLockShowsTheWarningAfterTheNextKeyReleaseAndTheDialogLiesBesideTheRow) {
    const CRect row(200, 300, 500, 320);
    CEnterKeyDlg dlg(row, nullptr, false);
    std::vector<bool> warnings;
    CRect placed;
    std::u16string offText;
    // Each step's keys go through the dialog's own loop before the next step.
    StartSteps({[&](CDialogBox&) {
                    dlg.GetWindowRect(&placed);
                    ::SetFocus(::GetDlgItem(dlg.m_hWnd, CEnterKeyDlg::IDC_KEY));
                    warnings.push_back(dlg.IsCapsWarningShown());
                    // Down and up are sent in separate steps, so that the state between them,
                    // toggled but not yet released, can be sampled.
                    hl::KeyDown(VK_CAPITAL);
                    return true;
                },
                [&](CDialogBox&) {
                    // Caps Lock is on, but no key of the field was released yet.
                    warnings.push_back(dlg.IsCapsWarningShown());
                    hl::KeyUp(VK_CAPITAL);
                    return true;
                },
                [&](CDialogBox&) {
                    warnings.push_back(dlg.IsCapsWarningShown());
                    // Turns Caps Lock off again, and typing a letter adds an ordinary key release
                    // after it.
                    hl::KeyPress(VK_CAPITAL);
                    hl::Type(u"b");
                    return true;
                },
                [&](CDialogBox&) {
                    warnings.push_back(dlg.IsCapsWarningShown());
                    // Read with the warning off. The item is expected to hold string 261 in that
                    // state.
                    offText = ItemText(dlg, CEnterKeyDlg::IDC_CAPS);
                    dlg.SendMessage(WM_COMMAND, IDOK, 0);
                    return true;
                }});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Off; still off with Caps Lock down until a key of the field is
    // released; on; off again after the next release.
    EXPECT_EQ(warnings, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(offText, NResMan::LoadResString(261).Str());
    // Beside the row, not over it.
    EXPECT_FALSE(CRect().IntersectRect(&placed, &row));
    // A loose bound on the height: with the row's top at 300, the dialog's top may lie from 101 to
    // 499.
    EXPECT_LT(std::abs(placed.top - row.top), 200);
}

// --- Confirmation ---------------------------------------------------------------

class ConfirmDlg : public DialogsTest {
protected:
    static CSsid Name(const WCHAR* text) {
        CSsid ssid;
        ssid = text;
        return ssid;
    }
    // Builds the property anew on each call, so a row sees the value as it stands after its own
    // dialog.
    static DWORD UserDontAsk() {
        return static_cast<DWORD>(CProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH));
    }
};

// The rows share one name and one set of settings, so their order matters. Confirming takes the
// name off the unconfirmed side, declining puts it back, and the button that stores "don't ask"
// comes last because the rows before it expect 0.
TEST_F(ConfirmDlg, EachButtonGivesItsAnswerProceedFlagAndConfirmedSet) {
    struct Case {
        UINT button;
        bool proceed;
        bool confirmed;
        int answer;
        DWORD dontAsk;
    } cases[] = {
        {CZuvoConfirmConnectionDlg::IDC_CONFIRM, true, true, 2, 0},
        {CZuvoConfirmConnectionDlg::IDC_DECLINE, false, false, 1, 0},
        {CZuvoConfirmConnectionDlg::IDC_CONFIRM_ALWAYS, true, true, 2, 1},
    };
    // Collected over all rows and compared once at the end, which also checks the order of the
    // calls and that no others were made.
    std::vector<std::string> expected;
    // The quotes inside the name must reach the question as they are, without escaping.
    const CSsid name = Name(u"Airport \"Free\"");
    for (const Case& c : cases) {
        std::u16string question, caption;
        bool topmost = false, flashing = false;
        StartSteps({[&](CDialogBox& dlg) {
            question = ItemText(dlg, CZuvoConfirmConnectionDlg::IDC_QUESTION);
            WCHAR text[100] = {};
            ::GetWindowTextW(dlg.m_hWnd, text, 100);
            caption = text;
            topmost = (::GetWindowLongW(dlg.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            flashing = hl::IsFlashing(dlg.m_hWnd);
            EXPECT_EQ(SOpenConfirmDlg::Get().dialog, &dlg);
            // Sent as a real button would send it: the id and BN_CLICKED in wParam, the button's
            // handle in lParam.
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                            reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, c.button)));
            return true;
        }});
        EXPECT_EQ(CZuvoConfirmConnectionDlg::Ask("00:11:22:33:44:55", name, true, false), c.proceed) << c.button;
        StopSteps();
        // The last number follows the third argument of Ask: true gives 1 here, and the stale
        // cases below pass false and get 0.
        expected.push_back("SetConfirmationData:00:11:22:33:44:55," + std::to_string(c.answer) + ",1");
        EXPECT_EQ(question, u"You are about to connect to \"Airport \"Free\"\".") << c.button;
        EXPECT_EQ(caption, u"Zuvo - Confirm Connection");
        EXPECT_TRUE(topmost);
        EXPECT_TRUE(flashing);
        EXPECT_EQ(CZuvoConfirmConnectionDlg::IsUnconfirmed(name), !c.confirmed) << c.button;
        EXPECT_EQ(UserDontAsk(), c.dontAsk) << c.button;
        // The record of the open dialog must be cleared once Ask returns, or it would point at a
        // dialog that has ended.
        EXPECT_EQ(SOpenConfirmDlg::Get().dialog, nullptr);
    }
    // The test runs as the machine root's owner: the machine's value too.
    EXPECT_EQ(static_cast<DWORD>(CMachineProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH)),
              1u);
    EXPECT_EQ(SdkCalls(), expected);
    // "Always connect" alone sends its usage hit.
    const auto hits = WaitForHits(1);
    // Stops the test when the count is wrong, since the next line reads hits[0].
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].find("UserBehavior17.php"), std::string::npos) << hits[0];
}

// A name from the air in UTF-8 (Chinese, emoji) reads in the question as
// the spots list shows it.
TEST_F(ConfirmDlg, TheQuestionShowsAUtf8NameAsTheSpotsListDoes) {
    for (const std::u16string& name :
         {std::u16string(u"\u5496\u5561\u9986"), std::u16string(u"Caf\u00e9 \u2615\U0001F600")}) {
        const std::string bytes = zuvo::text::ToUtf8(name);
        CSsid ssid;
        // Assigned as raw bytes with a length, unlike Name(), which starts from wide text. The
        // Chinese name is 9 bytes for 3 characters, the other 13 bytes.
        ASSERT_TRUE(ssid.assign(bytes.data(), static_cast<unsigned>(bytes.size())));
        std::u16string question;
        StartSteps({[&](CDialogBox& dlg) {
            question = ItemText(dlg, CZuvoConfirmConnectionDlg::IDC_QUESTION);
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CZuvoConfirmConnectionDlg::IDC_DECLINE, BN_CLICKED), 0);
            return true;
        }});
        EXPECT_FALSE(CZuvoConfirmConnectionDlg::Ask("dd", ssid, false, false));
        StopSteps();
        EXPECT_EQ(question, u"You are about to connect to \"" + name + u"\".") << bytes;
    }
}

TEST_F(ConfirmDlg, ASecondRequestWhileOneIsOpenIsRefusedWithoutAnAnswer) {
    // Starts as true, so false at the end proves that the nested call ran and was refused.
    bool second = true;
    StartSteps({[&](CDialogBox& dlg) {
        // Called from within the first dialog's modal loop. It must return at once, leave the open
        // dialog usable and report nothing, so only "bb" appears among the calls.
        second = CZuvoConfirmConnectionDlg::Ask("aa", Name(u"Other"), true, false);
        EXPECT_TRUE(MatchesFixture(dlg.m_hWnd, "confirm-connection-dialog"));
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CZuvoConfirmConnectionDlg::IDC_CONFIRM, BN_CLICKED), 0);
        return true;
    }});
    EXPECT_TRUE(CZuvoConfirmConnectionDlg::Ask("bb", Name(u"Mine"), true, false));
    EXPECT_FALSE(second);
    EXPECT_EQ(SdkCalls(), std::vector<std::string>{"SetConfirmationData:bb,2,1"});
}

// A name of 32 bytes is one word that may be wider than the question's line:
// the box and the dialog grow until the question shows whole, and the note
// and the buttons stay clear of it and inside the dialog.
TEST_F(ConfirmDlg, TheQuestionShowsWholeForEveryNameOfUpTo32Bytes) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"short", "Mine"},
        {"32 wide letters", std::string(32, 'W')},
        {"words", "Airport Free WiFi Terminal 2 Gat"},
        {"emoji",
         "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80 Cafe "
         "\xf0\x9f\x8d\xb5\xf0\x9f\x8d\xb5\xf0\x9f\x8d\xb5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSsid ssid;
        ssid.FromStdString(c.bytes);
        StartSteps({[&](CDialogBox& dlg) {
            // Gives an item's rectangle in the dialog's client coordinates, so that items can be
            // compared with each other and with the client area.
            const auto rectOf = [&](UINT id) {
                CRect rect;
                ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, static_cast<int>(id)), &rect);
                dlg.ScreenToClient(&rect);
                return rect;
            };
            auto* question = static_cast<CODStatic*>(CWnd::FromHandle(::GetDlgItem(dlg.m_hWnd, 1829)));
            const CRect box = rectOf(1829);
            // Measured in the question box's own coordinates, so it is compared with the box's
            // width and height and not with its position.
            const CRect text = question->GetTextRect();
            EXPECT_LE(text.right, box.Width());
            EXPECT_LE(text.bottom, box.Height());
            EXPECT_GE(rectOf(1831).top, box.bottom);
            CRect client;
            dlg.GetClientRect(&client);
            // Right edge of the button before. Walking the ids from left to right, each button
            // must start at or after it, so overlapping or swapped buttons fail.
            int left = 0;
            for (UINT id : {1832u, 1830u, 1833u}) {
                const CRect button = rectOf(id);
                EXPECT_GE(button.top, rectOf(1831).bottom) << id;
                EXPECT_GE(button.left, left) << id;
                EXPECT_LE(button.right, client.right) << id;
                EXPECT_LE(button.bottom, client.bottom) << id;
                left = button.right;
            }
            // Compared as a std::string because == on two char pointers would compare addresses.
            if (std::string(c.what) == "32 wide letters") {
                EXPECT_TRUE(MatchesFixture(dlg.m_hWnd, "confirm-connection-dialog-wide-name"));
            }
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CZuvoConfirmConnectionDlg::IDC_CONFIRM, BN_CLICKED), 0);
            return true;
        }});
        EXPECT_TRUE(CZuvoConfirmConnectionDlg::Ask("aa", ssid, true, false));
        StopSteps();
    }
}

// The open dialog asks about "Mine". Without keepOpen it closes when the engine is connected to
// another name. With keepOpen that alone does not close it, but the network leaving the list does:
// the last two rows differ only in stillListed.
TEST_F(ConfirmDlg, AStaleDialogClosesWithNoAnswer) {
    struct Case {
        const char* what;
        bool keepOpen;
        const WCHAR* connected;
        bool stillListed;
        bool closes;
    } cases[] = {
        {"the engine connected elsewhere", false, u"Elsewhere", true, true},
        {"the engine connected to it", false, u"Mine", true, false},
        {"kept open while connected elsewhere", true, u"Elsewhere", true, false},
        {"kept open, its network left the list", true, u"Elsewhere", false, true},
    };
    for (const Case& c : cases) {
        bool closed = false;
        StartSteps({[&](CDialogBox& dlg) {
            CZuvoConfirmConnectionDlg::CloseIfStale(Name(c.connected), SOpenConfirmDlg::Get(), c.stillListed);
            // Lets a posted close take effect before the window is looked at.
            hl::DispatchPending();
            closed = !::IsWindow(dlg.m_hWnd) || !::IsWindowVisible(dlg.m_hWnd);
            // A dialog that stayed open is declined here, as otherwise Ask would not return.
            if (!closed) dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CZuvoConfirmConnectionDlg::IDC_DECLINE, BN_CLICKED), 0);
            return true;
        }});
        const bool proceed = CZuvoConfirmConnectionDlg::Ask("cc", Name(u"Mine"), false, c.keepOpen);
        StopSteps();
        EXPECT_EQ(closed, c.closes) << c.what;
        // Closed stale: proceed with answer 0; otherwise declined.
        EXPECT_EQ(proceed, c.closes) << c.what;
    }
    // One call per row, in order: answer 0 for the two closed as stale, 1 for the two declined.
    EXPECT_EQ(SdkCalls(), (std::vector<std::string>{"SetConfirmationData:cc,0,0", "SetConfirmationData:cc,1,0",
                                                    "SetConfirmationData:cc,1,0", "SetConfirmationData:cc,0,0"}));
}

}  // namespace key_confirm_test
