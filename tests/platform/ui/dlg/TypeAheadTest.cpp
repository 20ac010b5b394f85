// Keys typed ahead: every key goes to the control that has the focus once the
// keys before it were handled, however many wait in the queue at once.
#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "DialogTestSupport.h"
#include "platform/ui/MessageBox.h"

namespace zuvo::test {

namespace {

using zuvo::ui::headless::KeyDown;
using zuvo::ui::headless::KeyPress;
using zuvo::ui::headless::KeyUp;
using zuvo::ui::headless::Type;

INT_PTR PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

std::u16string ItemText(HWND dlg, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dlg, id, text, 64);
    return text;
}

TEST_F(DialogTest, AQuestionAnswersTheButtonTabbedToBeforeEnterWasHandled) {
    HWND owner = CreateWindowExW(0, u"ZuvoTestScript", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    struct Case {
        UINT type;
        std::vector<UINT> keys;  // queued at once, before the box handles any
        int result;
    } cases[] = {
        {MB_YESNO, {VK_TAB, VK_RETURN}, IDNO},
        {MB_YESNO, {VK_TAB, VK_TAB, VK_RETURN}, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {VK_TAB, VK_RETURN}, IDYES},
        {MB_OKCANCEL, {VK_TAB, VK_RETURN}, IDCANCEL},
    };
    for (const Case& c : cases) {
        Script({[&] {
            for (UINT key : c.keys) KeyPress(key);
        }});
        EXPECT_EQ(MessageBoxW(owner, u"Connect to the network?", u"Zuvo", c.type), c.result)
            << c.type << " after " << c.keys.size() << " keys";
    }
}

TEST_F(DialogTest, LettersTypedAfterATabGoToTheNextEdit) {
    const std::vector<WORD> t = BuildDialogTemplate(
        u"Zuvo", 200, 80,
        {
            {0x81, u"", WS_BORDER | WS_TABSTOP, 10, 10, 120, 12, 101},
            {0x81, u"", WS_BORDER | WS_TABSTOP, 10, 30, 120, 12, 102},
            {0x80, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 143, 59, 50, 14, IDOK},
        });
    HWND dlg = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr, &PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 101));
    auto pump = [dlg] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
    };
    // A user name, Tab, a password and Shift+Tab back to the name: all typed
    // before the dialog takes the first key.
    Type(u"me");
    KeyPress(VK_TAB);
    Type(u"ab");
    KeyDown(VK_SHIFT);
    KeyPress(VK_TAB);
    KeyUp(VK_SHIFT);
    Type(u"x");
    pump();
    EXPECT_EQ(ItemText(dlg, 101), u"mex");
    EXPECT_EQ(ItemText(dlg, 102), u"ab");
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
    DestroyWindow(dlg);
}

}  // namespace

}  // namespace zuvo::test
