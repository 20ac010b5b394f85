// Message boxes: the buttons of each type and what Enter, Esc and letters give.
#include "DialogTestSupport.h"
#include "platform/ui/MessageBox.h"

namespace zuvo::test {

namespace {

using zuvo::ui::headless::KeyPress;

TEST_F(DialogTest, MessageBoxAnswersWithTheButtonPressed) {
    struct Case {
        UINT type;
        UINT key;
        int result;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, VK_RETURN, IDOK},
        {MB_OK, VK_ESCAPE, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, VK_ESCAPE, IDCANCEL},
        {MB_OKCANCEL, VK_RETURN, IDOK},
        {MB_YESNO, 'N', IDNO},
        {MB_YESNO, VK_RETURN, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
    };
    HWND owner = CreateWindowExW(0, u"ZuvoTestScript", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        Script({[&] { KeyPress(c.key); }});
        EXPECT_EQ(MessageBoxW(owner, u"Connect to the network?", u"Zuvo", c.type), c.result) << c.type << " " << c.key;
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    // Esc does nothing in a Yes/No box: the second key answers.
    Script({[] { KeyPress(VK_ESCAPE); }, [] { KeyPress('Y'); }});
    EXPECT_EQ(MessageBoxW(owner, u"Sure?", u"Zuvo", MB_YESNO), IDYES);
}

}  // namespace

}  // namespace zuvo::test
