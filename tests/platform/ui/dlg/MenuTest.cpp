// Menus: editing, loading from a bundle, and popups tracked by keys.
#include "DialogTestSupport.h"

namespace zuvo::test {

namespace {

using zuvo::ui::headless::KeyDown;
using zuvo::ui::headless::KeyPress;
using zuvo::ui::headless::KeyUp;

// Adds an owner window that records what a menu sends it: every message number, the last command,
// and the data of measured and drawn items. The window procedure is static and reaches the running
// test through s_menu.
class MenuTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        RegisterOwner();
        // Set before the window is created, so that the messages sent during creation are recorded
        // too.
        s_menu = this;
        owner_ = CreateWindowExW(0, u"ZuvoTestMenuOwner", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                                 300, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        // The base class destroys the owner window, and its last messages still go through
        // OwnerProc. The pointer is therefore cleared afterwards.
        DialogTest::TearDown();
        s_menu = nullptr;
    }
    static LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        MenuTest* t = s_menu;
        if (t) {
            t->seen.push_back(msg);
            if (msg == WM_COMMAND) t->lastCommand = LOWORD(wParam);
            if (msg == WM_MEASUREITEM) {
                auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
                t->measured.push_back(mi->itemData);
                // An owner-drawn item has no size of its own, so the answer must supply one. TRUE
                // tells the menu that it was filled in.
                mi->itemWidth = 80;
                mi->itemHeight = 24;
                return TRUE;
            }
            if (msg == WM_DRAWITEM) {
                auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                t->drawn.push_back({di->itemData, di->itemState});
                return TRUE;
            }
            // Answered here only if the test has set a handler. Otherwise the message goes on to
            // the default procedure.
            if (msg == WM_MENUCHAR && t->menuChar) return t->menuChar(LOWORD(wParam));
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    static void RegisterOwner() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &MenuTest::OwnerProc;
        wc.lpszClassName = u"ZuvoTestMenuOwner";
        RegisterClassExW(&wc);
    }
    HWND owner_ = nullptr;
    std::vector<UINT> seen;
    UINT lastCommand = 0;
    std::vector<ULONG_PTR> measured;
    std::vector<std::pair<ULONG_PTR, UINT>> drawn;
    std::function<LRESULT(WCHAR)> menuChar;
    static MenuTest* s_menu;
};

MenuTest* MenuTest::s_menu = nullptr;

TEST_F(MenuTest, TrayMenuFromTheBundleIsEditedAndTrackedByKeys) {
    HMENU bar = LoadMenuW(bundle_, MAKEINTRESOURCEW(12));
    ASSERT_NE(bar, nullptr);
    // The bundle's menu is a bar whose first entry holds the popup. The popup belongs to the bar
    // and must not be destroyed on its own, and the last check shows that it goes with the bar.
    HMENU tray = GetSubMenu(bar, 0);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(GetMenuItemCount(tray), 7);
    EXPECT_EQ(GetMenuItemID(tray, 2), 0u);                     // the separator
    EXPECT_EQ(GetMenuItemID(tray, 5), static_cast<UINT>(-1));  // the submenu
    WCHAR text[32];
    // The count includes the ampersand that marks the mnemonic, so "E&xit" has 5 characters.
    EXPECT_EQ(GetMenuStringW(tray, 33029, text, 32, MF_BYCOMMAND), 5);
    EXPECT_EQ(std::u16string(text), u"E&xit");
    EXPECT_EQ(GetMenuState(tray, 33022, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // As the tray does: the first two items go, Exit is grayed.
    EXPECT_TRUE(DeleteMenu(tray, 0, MF_BYPOSITION));
    // Position 0 again: the first deletion moved the second item up.
    EXPECT_TRUE(DeleteMenu(tray, 0, MF_BYPOSITION));
    // The return value is the state before the call, so MF_ENABLED means that the item was not
    // gray until now.
    EXPECT_EQ(EnableMenuItem(tray, 33029, MF_GRAYED), MF_ENABLED);
    // Marks 33023 and clears the rest of the range from 33022, so the check mark that came with
    // the bundle must be gone.
    EXPECT_TRUE(CheckMenuRadioItem(tray, 33022, 33023, 33023, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(tray, 33022, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // Separator, Automatic, Manual, More, Exit: Down, Down, Enter chooses Manual.
    Script({[] { KeyPress(VK_DOWN); }, [] { KeyPress(VK_DOWN); }, [] { KeyPress(VK_RETURN); }});
    EXPECT_EQ(TrackPopupMenu(tray, TPM_RETURNCMD | TPM_RIGHTALIGN, 500, 400, 0, owner_, nullptr), 33023);
    std::vector<UINT> order;
    // Only the four messages of interest are kept, as the owner receives many others. WM_COMMAND
    // is among them to show that it is absent when the choice is handed back as the return value.
    for (UINT m : seen)
        if (m == WM_ENTERMENULOOP || m == WM_INITMENUPOPUP || m == WM_EXITMENULOOP || m == WM_COMMAND)
            order.push_back(m);
    EXPECT_EQ(order, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));

    // The grayed Exit is not chosen by its letter; a letter two items mark selects them in turn
    // (Manual, then More), Enter opens the submenu and chooses its first item.
    Script({[] { KeyPress('X'); }, [] { KeyPress('M'); }, [] { KeyPress('M'); }, [] { KeyPress(VK_RETURN); },
            [] { KeyPress(VK_RETURN); }});
    EXPECT_EQ(TrackPopupMenu(tray, TPM_RETURNCMD, 10, 10, 0, owner_, nullptr), 33028);
    // Without TPM_RETURNCMD the owner gets the command.
    Script({[] { KeyPress('A'); }});
    // Now the return value reports just success, and the command is posted, not sent. It is still
    // in the queue after the call, so the test takes it from there.
    EXPECT_TRUE(TrackPopupMenu(tray, TPM_RIGHTBUTTON, 10, 10, 0, owner_, nullptr));
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, owner_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), 33022);
    DestroyMenu(bar);
    EXPECT_FALSE(IsMenu(tray));
}

TEST_F(MenuTest, OwnerDrawnItemsAreMeasuredAndDrawnWithTheirDataAndMenuCharExecutes) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 501, u"One");
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 502, u"Two");
    // As the owner-drawn menus do: by command, the data survives the item info calls.
    ASSERT_TRUE(ModifyMenuW(menu, 501, MF_BYCOMMAND | MF_OWNERDRAW, 501, reinterpret_cast<LPCWSTR>(0x1111)));
    ASSERT_TRUE(
        ModifyMenuW(menu, 502, MF_BYCOMMAND | MF_OWNERDRAW | MF_CHECKED, 502, reinterpret_cast<LPCWSTR>(0x2222)));
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    // The mask chooses the members that a call reads or writes. In these calls TRUE means that the
    // item is given by position and FALSE by command ID.
    info.fMask = MIIM_DATA | MIIM_TYPE | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
    EXPECT_EQ(info.dwItemData, 0x1111u);
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
    info.fMask = MIIM_STATE;
    info.fState = MFS_GRAYED;
    ASSERT_TRUE(SetMenuItemInfoW(menu, 501, FALSE, &info));
    info.fMask = MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 501, FALSE, &info));
    EXPECT_EQ(info.dwItemData, 0x1111u);
    // Lifts the gray state again, so that Down can select the item and its first drawing has state
    // 0, as expected below.
    info.fState = 0;
    info.fMask = MIIM_STATE;
    SetMenuItemInfoW(menu, 501, FALSE, &info);

    // Owner-drawn items have no text to search for a mnemonic, so the letter is put to the owner.
    // The low word of the answer is a position and not a command: 1 is the second item, whose ID
    // is 502.
    menuChar = [](WCHAR ch) -> LRESULT {
        return ch == u'T' ? MAKELRESULT(1, MNC_EXECUTE) : MAKELRESULT(0, MNC_IGNORE);
    };
    Script({[] { KeyPress(VK_DOWN); },
            [] {
                KeyDown(VK_MENU);
                KeyPress('T');
                KeyUp(VK_MENU);
            }});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, owner_, nullptr), 502);
    // Each item is measured once, in menu order, and identified by its own data.
    EXPECT_EQ(measured, (std::vector<ULONG_PTR>{0x1111, 0x2222}));
    ASSERT_FALSE(drawn.empty());
    // The popup is first drawn before any key arrives, so the first item starts out neither
    // selected, checked nor gray.
    EXPECT_EQ(drawn.front(), (std::pair<ULONG_PTR, UINT>{0x1111, 0u}));
    bool selectedOne = false, checkedTwo = false;
    // Items may be drawn any number of times, so the test looks for the wanted state among all
    // drawings and not at a fixed index.
    for (auto& [data, state] : drawn) {
        if (data == 0x1111 && (state & ODS_SELECTED)) selectedOne = true;
        if (data == 0x2222 && (state & ODS_CHECKED)) checkedTwo = true;
    }
    EXPECT_TRUE(selectedOne);
    EXPECT_TRUE(checkedTwo);
    DestroyMenu(menu);
}

TEST_F(MenuTest, CancelModeToTheOwnerClosesTheMenuWithNothingChosen) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 7, u"&Seven");
    // An item is selected before the cancel arrives, so the 0 returned shows that the selection
    // was dropped and not taken as a choice.
    Script({[] { KeyPress(VK_DOWN); }, [&] { PostMessageW(owner_, WM_CANCELMODE, 0, 0); }});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, owner_, nullptr), 0);
    Script({[] { KeyPress(VK_ESCAPE); }});
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, owner_, nullptr), 0);
    // This is the system's class name for popup menu windows. Finding none means that both popups
    // were taken down.
    EXPECT_EQ(FindWindowW(u"#32768", nullptr), nullptr);
    DestroyMenu(menu);
}

// A plain test without the fixture, since handles and items need neither a window nor the bundle.
TEST(MenuHandles, BadHandlesAndPositionsAreRefused) {
    HMENU bogus = reinterpret_cast<HMENU>(static_cast<uintptr_t>(0x1234));
    SetLastError(0);
    EXPECT_FALSE(AppendMenuW(bogus, MF_STRING, 1, u"x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_FALSE(DeleteMenu(bogus, 0, MF_BYPOSITION));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    EXPECT_EQ(GetMenuItemCount(bogus), -1);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"x");
    // The menu has one item, at position 0, so position 1 is the first one out of range.
    EXPECT_FALSE(DeleteMenu(menu, 1, MF_BYPOSITION));
    EXPECT_FALSE(RemoveMenu(menu, 99, MF_BYCOMMAND));
    EXPECT_EQ(GetSubMenu(menu, 5), nullptr);
    EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1));
    // RemoveMenu keeps a submenu alive; DeleteMenu destroys it.
    HMENU sub = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"sub");
    // The submenu was appended behind "x" and so is at position 1. After the removal it belongs to
    // the test again, which can attach it a second time.
    EXPECT_TRUE(RemoveMenu(menu, 1, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub));
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"sub");
    EXPECT_TRUE(DeleteMenu(menu, 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    DestroyMenu(menu);
}

}  // namespace

}  // namespace zuvo::test

namespace zuvo::test {

namespace {

TEST_F(MenuTest, MenuBarTakesItsBandAndAPressOpensThePopup) {
    HMENU bar = LoadMenuW(bundle_, MAKEINTRESOURCEW(12));
    ASSERT_NE(bar, nullptr);
    RECT before, after;
    // Measured before the bar is set, because the bar's height is taken from the client area and
    // the window keeps its size.
    GetClientRect(owner_, &before);
    ASSERT_TRUE(SetMenu(owner_, bar));
    EXPECT_EQ(GetMenu(owner_), bar);
    GetClientRect(owner_, &after);
    EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
    EXPECT_TRUE(DrawMenuBar(owner_));
    POINT client{0, 0};
    ClientToScreen(owner_, &client);
    // The band lies directly above the client area, so half a menu height up from the client's top
    // is its middle. Ten pixels to the right falls on the first entry.
    POINT inBar{client.x + 10, client.y - GetSystemMetrics(SM_CYMENU) / 2};
    EXPECT_EQ(SendMessageW(owner_, WM_NCHITTEST, 0, MAKELPARAM(inBar.x, inBar.y)), HTMENU);

    // Drops the messages recorded so far, so that WM_INITMENUPOPUP can only come from the click.
    seen.clear();
    // The script is set before the click, as the popup's loop runs inside DispatchPending and does
    // not return until an item is chosen. A popup opened by mouse starts with nothing selected, so
    // one Down reaches the first item, 33020.
    Script({[] { KeyPress(VK_DOWN); }, [] { KeyPress(VK_RETURN); }});
    zuvo::ui::headless::Click(inBar.x, inBar.y);
    zuvo::ui::headless::DispatchPending();
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_INITMENUPOPUP)), seen.end());
    EXPECT_EQ(lastCommand, 33020u);

    // From the keyboard: F10 opens the first popup with its first item
    // chosen, Alt+letter the item that marks it.
    lastCommand = 0;
    // The same keys give a different command here: F10 opens the popup with 33020 already
    // selected, so Down moves on to 33021.
    Script({[] { KeyPress(VK_DOWN); }, [] { KeyPress(VK_RETURN); }});
    SetFocus(owner_);
    KeyPress(VK_F10);
    zuvo::ui::headless::DispatchPending();
    EXPECT_EQ(lastCommand, 33021u);
    // Takes the bar off the window first. An attached menu is destroyed along with its window,
    // while a detached one is left to the test to destroy.
    SetMenu(owner_, nullptr);
    DestroyMenu(bar);
}

}  // namespace

}  // namespace zuvo::test
