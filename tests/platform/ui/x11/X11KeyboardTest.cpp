// The keyboard on a real X server: keys typed ahead of a busy window thread,
// keys another client sends, a menu opened by Alt and its letter, and the
// text of other keyboard layouts, dead keys and compose sequences.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DialogTemplate.h"
#include "RunProgram.h"
#include "X11TestClient.h"
#include "X11TestSupport.h"
#include "platform/Text.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/X11.h"

namespace {

using zuvo::test::BuildDialogTemplate;

INT_PTR KeyboardDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// The buttons' commands the dialog was given (OK and Cancel, which the
// window manager's close asks for).
int g_keyboardOk = 0, g_keyboardCancel = 0;
INT_PTR CountingDialogProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) return ++g_keyboardOk, TRUE;
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) return ++g_keyboardCancel, TRUE;
    return FALSE;
}

std::u16string EditText(HWND dlg, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dlg, id, text, 128);
    return text;
}

class X11Keyboard : public zuvo::test::X11Test {
protected:
    // A dialog of two edits (101, 102) and OK, shown and focused by the window
    // manager, its first edit holding the focus.
    HWND ShowEditsDialog(DLGPROC proc = &KeyboardDialogProc) {
        static const std::vector<WORD> t = BuildDialogTemplate(
            u"Keys", 200, 80,
            {
                {0x81, u"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 120, 12, 101},
                {0x81, u"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10, 30, 120, 12, 102},
                {0x80, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 143, 59, 50, 14, IDOK},
            });
        HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, proc, 0);
        if (!dlg) return nullptr;
        ShowWindow(dlg, SW_SHOW);
        const uint64_t xid = MappedXWindow(dlg);
        if (!xid || !PumpUntil([&] { return ActiveXWindow() == xid && GetForegroundWindow() == dlg; })) return nullptr;
        SetFocus(GetDlgItem(dlg, 101));
        return dlg;
    }

    // The dialog's message loop until `done` holds (true) or the deadline passes.
    static bool PumpDialogUntil(HWND dlg, const std::function<bool()>& done) {
        const DWORD start = GetTickCount();
        for (;;) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                if (!IsDialogMessageW(dlg, &m)) {
                    TranslateMessage(&m);
                    DispatchMessageW(&m);
                }
            if (done()) return true;
            if (GetTickCount() - start > 10000) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }
};

TEST_F(X11Keyboard, KeysTypedAheadGoToTheEditTheTabBeforeThemFocused) {
    HWND dlg = ShowEditsDialog();
    ASSERT_NE(dlg, nullptr) << "the window manager never focused the dialog";
    // The user types a name, Tab and a password while this thread is busy
    // (it waits for xdotool): every key waits in the queue before the
    // dialog takes the first.
    Tool({"xdotool", "key", "--delay", "15", "m", "e", "Tab", "a", "b"});
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    const bool typed = PumpDialogUntil(dlg, [&] { return EditText(dlg, 102) == u"ab"; });
    EXPECT_TRUE(typed) << "second edit: \"" << zuvo::text::ToUtf8(EditText(dlg, 102)) << "\"";
    EXPECT_EQ(zuvo::text::ToUtf8(EditText(dlg, 101)), "me");
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 102));
}

TEST_F(X11Keyboard, KeysAndClicksAnotherClientSendsAreRefusedTheWindowManagersCloseIsTaken) {
    g_keyboardOk = g_keyboardCancel = 0;
    HWND dlg = ShowEditsDialog(&CountingDialogProc);
    ASSERT_NE(dlg, nullptr) << "the window manager never focused the dialog";
    const uint64_t xid = zuvo::ui::x11::XWindowOf(dlg);
    RECT ok{};
    ASSERT_TRUE(GetWindowRect(GetDlgItem(dlg, IDOK), &ok));
    // Another program of the display types into the focused edit and
    // presses OK; then the user types a letter.
    zuvo::test::x11client::SendKeyAsOtherClient(xid, "x");
    zuvo::test::x11client::SendClickAsOtherClient(xid, (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    Tool({"xdotool", "key", "y"});
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    EXPECT_TRUE(PumpDialogUntil(dlg, [&] { return EditText(dlg, 101).find(u'y') != std::u16string::npos; }));
    EXPECT_EQ(zuvo::text::ToUtf8(EditText(dlg, 101)), "y");
    EXPECT_EQ(g_keyboardOk, 0) << "another client's click pressed OK";
    // The window manager's close button, always sent by another client, still asks.
    zuvo::test::x11client::SendWmDelete(xid);
    EXPECT_TRUE(PumpDialogUntil(dlg, [&] { return g_keyboardCancel == 1; }));
    DestroyWindow(dlg);
}

TEST_F(X11Keyboard, AltAndAMenusLetterOpensItWithTheFirstItemChosenWhichEnterTakes) {
    HWND top = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 150, 150, 300, 200);
    ASSERT_NE(top, nullptr);
    HMENU bar = CreateMenu(), file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 100, u"&Open");
    AppendMenuW(file, MF_STRING, 101, u"E&xit");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    ASSERT_TRUE(SetMenu(top, bar));
    ShowWindow(top, SW_SHOW);
    const uint64_t xid = PlacedXWindow(top);
    ASSERT_NE(xid, 0u);
    ASSERT_TRUE(PumpUntil([&] { return ActiveXWindow() == xid && GetForegroundWindow() == top; }));
    // Typed while this thread waits: the menu opens when the thread takes
    // Alt+F, and Enter comes to it then.
    Tool({"xdotool", "key", "alt+f", "Return"});
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    // A menu that Enter left open keeps this thread's loop: the user's
    // Escape ends it then.
    std::atomic<bool> back{false};
    std::thread user([&] {
        for (int attempt = 0; attempt < 3 && !PollUntil([&] { return back.load(); }, 10000); ++attempt)
            zuvo::test::RunProgram({"xdotool", "key", "Escape"});
    });
    EXPECT_TRUE(PumpUntil([&] { return CountOf(top, WM_COMMAND, 100) == 1; })) << "Enter took no item";
    back = true;
    user.join();
    EXPECT_FALSE(FindWindowW(u"#32768", nullptr)) << "the menu is still open";
    DestroyWindow(top);
}

// Enter with the focus on a check box presses the dialog's default button,
// for a plain check box and for an owner-drawn one (a skinned check box
// draws itself); a push button with the focus is pressed itself.
TEST_F(X11Keyboard, EnterOnACheckBoxPressesTheDefaultButton) {
    static const std::vector<WORD> t = BuildDialogTemplate(
        u"Keys", 200, 80,
        {
            {0x80, u"&Show", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 120, 10, 201},
            {0x80, u"S&kinned", BS_OWNERDRAW | WS_TABSTOP, 10, 25, 120, 10, 202},
            {0x80, u"Other", BS_PUSHBUTTON | WS_TABSTOP, 80, 59, 50, 14, 203},
            {0x80, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 143, 59, 50, 14, IDOK},
        });
    const struct {
        int focus;
        int okPresses;
    } cases[] = {{201, 1}, {202, 1}, {203, 0}};
    for (const auto& c : cases) {
        g_keyboardOk = 0;
        HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr,
                                              &CountingDialogProc, 0);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        const uint64_t xid = MappedXWindow(dlg);
        ASSERT_TRUE(xid && PumpUntil([&] { return ActiveXWindow() == xid && GetForegroundWindow() == dlg; }));
        SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, c.focus)), TRUE);
        ASSERT_EQ(GetFocus(), GetDlgItem(dlg, c.focus));
        Tool({"xdotool", "key", "Return"});
        ASSERT_TRUE(zuvo::ui::x11::Sync());
        // The key is taken once the thread's queue is empty again.
        PumpDialogUntil(dlg, [&] { return g_keyboardOk > 0; });
        EXPECT_EQ(g_keyboardOk, c.okPresses) << "focus on " << c.focus;
        EXPECT_EQ(SendDlgItemMessageW(dlg, 201, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "Enter checked the box";
        DestroyWindow(dlg);
    }
}

// Sets the display's keyboard layout for one test and puts back the one it
// had (the display is shared with the other window tests and may be the
// user's own).
class LayoutScope {
public:
    explicit LayoutScope(const std::string& layout) {
        const std::string query = zuvo::test::RunProgram({"setxkbmap", "-query"}).output;
        const size_t at = query.find("layout:");
        if (at != std::string::npos) {
            const size_t from = query.find_first_not_of(' ', at + 7);
            m_before = query.substr(from, query.find('\n', from) - from);
        }
        m_ok = !m_before.empty() && zuvo::test::RunProgram({"setxkbmap", layout}).exitCode == 0;
    }
    ~LayoutScope() {
        if (!m_before.empty()) zuvo::test::RunProgram({"setxkbmap", "-layout", m_before});
    }
    bool Ok() const { return m_ok; }

private:
    std::string m_before;
    bool m_ok = false;
};

TEST_F(X11Keyboard, AGermanLayoutDeadKeysAndComposeSequencesTypeTheirLetters) {
    LayoutScope german("de");
    ASSERT_TRUE(german.Ok()) << "setxkbmap could not set the German layout";
    HWND dlg = ShowEditsDialog();
    ASSERT_NE(dlg, nullptr) << "the window manager never focused the dialog";
    // A letter the layout has its own key for, a dead key before a letter,
    // and the compose key's sequence.
    Tool({"xdotool", "type", "--delay", "15", "Zürich"});
    Tool({"xdotool", "key", "--delay", "15", "dead_circumflex", "e", "Multi_key", "o", "c"});
    const std::u16string want = u"Zürichê©";
    const bool typed = PumpDialogUntil(dlg, [&] { return EditText(dlg, 101) == want; });
    const std::u16string got = EditText(dlg, 101);
    EXPECT_TRUE(typed) << "typed " << got.size() << " characters: " << zuvo::text::ToUtf8(got);
}

}  // namespace
