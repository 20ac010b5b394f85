// The whole path at once: a bundle made by zuvo-rc, a two-button box run
// modally through the framework and answered with Esc, then a popup menu
// from the same bundle picked by keys.
#include "DialogTestSupport.h"
#include "platform/ui/afx/Afx.h"

namespace zuvo::test {

namespace {

using zuvo::ui::headless::KeyPress;

class DialogManager : public DialogTest {};

TEST_F(DialogManager, BoxFromBundleAnswersKeysAndMenuReturnsItsCommand) {
    HMODULE lang = LoadLibraryW(u"zuvo-test-dlg.dll");
    ASSERT_NE(lang, nullptr);
    AfxSetResourceHandle(lang);
    CString title;
    ASSERT_TRUE(title.LoadString(200));

    HWND owner = CreateWindowExW(0, u"ZuvoTestScript", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
    CDialog box(129, CWnd::FromHandle(owner));
    HWND seen = nullptr;
    int buttons = 0;
    Script({[&] {
                seen = ::GetActiveWindow();
                for (HWND c = ::GetWindow(seen, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
                    if (::SendMessageW(c, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ++buttons;
            },
            [] { KeyPress(VK_ESCAPE); }});
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    EXPECT_NE(seen, owner);
    EXPECT_EQ(buttons, 2);
    EXPECT_TRUE(::IsWindowEnabled(owner));

    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(12));
    CMenu* tray = menu.GetSubMenu(0);
    ASSERT_NE(tray, nullptr);
    // Nothing is selected at first: Down selects Open, then Connect, then Automatic past the separator.
    Script(
        {[] { KeyPress(VK_DOWN); }, [] { KeyPress(VK_DOWN); }, [] { KeyPress(VK_DOWN); }, [] { KeyPress(VK_RETURN); }});
    EXPECT_EQ(tray->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTALIGN, 300, 200, CWnd::FromHandle(owner)), 33022);
    menu.DestroyMenu();
    CMenu::DeleteTempMap();
    CWnd::DeleteTempMap();
    AfxSetResourceHandle(nullptr);
    FreeLibrary(lang);
}

}  // namespace

}  // namespace zuvo::test
