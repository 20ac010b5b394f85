// A dialog's default push button follows the focus: Enter presses the push
// button that has the focus, and the template's default again once the
// focus leaves the push buttons; Space presses the focused button and
// Escape reaches the dialog as IDCANCEL.
#include <vector>

#include "ControlsTestSupport.h"
#include "DialogTemplate.h"

namespace zuvo::test {
namespace {

std::vector<int>* g_commandsDb = nullptr;

INT_PTR RecordingProcDb(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && g_commandsDb) {
        g_commandsDb->push_back(LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class DefaultButton : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The question box's layout: a check box, OK (the default), Cancel, and an edit.
        tmpl_ = BuildDialogTemplate(
            u"Zuvo", 200, 90,
            {{0x80, u"Do not show this again", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 36, 110, 10, 1473},
             {0x80, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 88, 53, 50, 14, IDOK},
             {0x80, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 143, 53, 50, 14, IDCANCEL},
             {0x81, u"", WS_TABSTOP | WS_BORDER, 7, 72, 100, 12, 100}});
        g_commandsDb = &commands_;
        dialog_ = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl_.data()), nullptr,
                                             &RecordingProcDb, 0);
        ASSERT_NE(dialog_, nullptr);
        ShowWindow(dialog_, SW_SHOW);
        SetActiveWindow(dialog_);
        SetFocus(GetDlgItem(dialog_, 1473));
        Serve();
    }
    void TearDown() override {
        if (dialog_) DestroyWindow(dialog_);
        g_commandsDb = nullptr;
        ControlsTest::TearDown();
    }
    // Serves the queue as a modeless dialog's loop does.
    void Serve() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(dialog_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
    }
    void Key(UINT vk) {
        zuvo::ui::headless::KeyPress(vk);
        Serve();
    }
    DWORD Type(int id) const { return GetWindowLongPtrW(GetDlgItem(dialog_, id), GWL_STYLE) & BS_TYPEMASK; }

    std::vector<WORD> tmpl_;
    HWND dialog_ = nullptr;
    std::vector<int> commands_;
};

TEST_F(DefaultButton, EnterPressesTheFocusedPushButtonAndTheTemplatesDefaultElsewhere) {
    struct Step {
        UINT key;        // pressed before the checks (0: none)
        int focus;       // the control that has the focus then
        int defaultId;   // the one push button drawn as default
        int enterGives;  // the command Enter sends from there
    } const steps[] = {
        {0, 1473, IDOK, IDOK},                   // a check box: the template's default
        {VK_TAB, IDOK, IDOK, IDOK},              // OK itself
        {VK_TAB, IDCANCEL, IDCANCEL, IDCANCEL},  // "No": Enter answers no
        {VK_TAB, 100, IDOK, IDOK},               // the focus left the push buttons
    };
    for (const Step& s : steps) {
        if (s.key) Key(s.key);
        ASSERT_EQ(GetFocus(), GetDlgItem(dialog_, s.focus)) << "focus " << s.focus;
        EXPECT_EQ(Type(s.defaultId), static_cast<DWORD>(BS_DEFPUSHBUTTON)) << "focus " << s.focus;
        EXPECT_EQ(Type(s.defaultId == IDOK ? IDCANCEL : IDOK), static_cast<DWORD>(BS_PUSHBUTTON))
            << "focus " << s.focus;
        EXPECT_EQ(LOWORD(SendMessageW(dialog_, DM_GETDEFID, 0, 0)), IDOK);  // the dialog's own default stays
        commands_.clear();
        Key(VK_RETURN);
        EXPECT_EQ(commands_, std::vector<int>{s.enterGives}) << "focus " << s.focus;
    }
}

TEST_F(DefaultButton, SpacePressesTheFocusedButtonAndEscapeIsCancel) {
    Key(VK_TAB);
    Key(VK_TAB);
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog_, IDCANCEL));
    Key(VK_SPACE);
    EXPECT_EQ(commands_, std::vector<int>{IDCANCEL});
    commands_.clear();
    SetFocus(GetDlgItem(dialog_, 100));
    Serve();
    Key(VK_ESCAPE);
    EXPECT_EQ(commands_, std::vector<int>{IDCANCEL});
    // Space on the check box ticks it and sends no command to close the box.
    commands_.clear();
    SetFocus(GetDlgItem(dialog_, 1473));
    Serve();
    Key(VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 1473), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(commands_, std::vector<int>{1473});
}

}  // namespace
}  // namespace zuvo::test
