// The owner-drawn menus on a popup of the main window, tracked with headless
// keys: icons, accelerators at the right edge, check marks, embossed grayed
// items, items left to the system, the Alt letters, and plain items again
// when the pictures are switched off. The popup is dumped against a fixture.
#include <functional>
#include <string>
#include <vector>

#include "CODMenu.h"
#include "SkinnedControlsSupport.h"
#include "platform/ui/afx/CWinApp.h"

namespace {

namespace headless = zuvo::ui::headless;

constexpr UINT kMenuOpen = 201;
constexpr UINT kMenuChecked = 202;
constexpr UINT kMenuGrayed = 203;
constexpr UINT kMenuNoSkinIcon = 204;
constexpr UINT kMenuRecent = 205;
constexpr UINT kMenuLong = 206;
constexpr UINT kMenuTrailing = 207;
constexpr UINT kMenuPlain = SMenuData::kFirstPlainCommand;
constexpr UINT kMenuMissingIcon = 8888;  // the test skin has no such icon

// Steps run one after another while a popup is tracked, each on a timer of
// a message-only window: timers come after the input a step made, so each
// step sees what the one before it did.
std::vector<std::function<void()>> g_menuSteps;
size_t g_menuNext = 0;
constexpr UINT_PTR kMenuStepTimer = 61;

LRESULT MenuScriptProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kMenuStepTimer) {
        if (g_menuNext >= g_menuSteps.size()) {
            KillTimer(hwnd, kMenuStepTimer);
            return 0;
        }
        auto step = g_menuSteps[g_menuNext++];
        step();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Counts the items drawn selected.
class CountingODMenu : public CODMenu {
public:
    BOOL OnDrawItem(LPDRAWITEMSTRUCT item) override {
        if (item && (item->itemState & ODS_SELECTED)) ++selectedDraws;
        return CODMenu::OnDrawItem(item);
    }
    int selectedDraws = 0;
};

class ODMenus : public zuvo::test::SkinnedControlsTest {
protected:
    void SetUp() override {
        SkinnedControlsTest::SetUp();
        ASSERT_TRUE(skin_.Loaded());
        static const ATOM registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &MenuScriptProc;
            wc.lpszClassName = u"ZuvoODMenuScript";
            return RegisterClassExW(&wc);
        }();
        ASSERT_NE(0, registered);
        script_ = CreateWindowExW(0, u"ZuvoODMenuScript", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(main_.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                                   300, nullptr, nullptr));
        app_.m_pMainWnd = &main_;

        bar_ = CreateMenu();
        popup_ = CreatePopupMenu();
        AppendMenuW(popup_, MF_STRING, kMenuOpen, u"&Open\tCtrl+O");
        AppendMenuW(popup_, MF_STRING | MF_CHECKED, kMenuChecked, u"&Check me");
        AppendMenuW(popup_, MF_STRING | MF_GRAYED, kMenuGrayed, u"&Grayed");
        AppendMenuW(popup_, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(popup_, MF_STRING, kMenuNoSkinIcon, u"&Without its icon");
        AppendMenuW(popup_, MF_STRING, kMenuTrailing, u"Trailing&");
        AppendMenuW(popup_, MF_STRING, kMenuPlain, u"&Plain item");
        AppendMenuW(popup_, MF_STRING, kMenuRecent, u"1 File");
        AppendMenuW(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup_), u"&File");
        ASSERT_TRUE(SetMenu(main_.GetSafeHwnd(), bar_));
    }
    void TearDown() override {
        app_.m_pMainWnd = nullptr;
        if (main_.GetSafeHwnd()) main_.DestroyWindow();
        if (script_) {
            KillTimer(script_, kMenuStepTimer);
            DestroyWindow(script_);
        }
        g_menuSteps.clear();
        SkinnedControlsTest::TearDown();
    }
    // Tracks the popup from the main window while the steps run; the command chosen.
    UINT Track(std::vector<std::function<void()>> steps) {
        g_menuSteps = std::move(steps);
        g_menuNext = 0;
        SetTimer(script_, kMenuStepTimer, 1, nullptr);
        return static_cast<UINT>(TrackPopupMenu(popup_, TPM_RETURNCMD, 150, 150, 0, main_.GetSafeHwnd(), nullptr));
    }
    UINT TypeOf(UINT command) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(popup_, command, FALSE, &info);
        return info.fType;
    }
    std::u16string TextOf(UINT command) {
        WCHAR text[1100] = {};
        GetMenuStringW(popup_, command, text, 1100, MF_BYCOMMAND);
        return text;
    }
    static HWND ShownPopup() { return FindWindowW(u"#32768", nullptr); }

    CWinApp app_{u"menus"};
    zuvo::test::TestSkin skin_;
    CWnd main_;
    HWND script_ = nullptr;
    HMENU bar_ = nullptr;
    HMENU popup_ = nullptr;
};

TEST_F(ODMenus, APopupOfTheMainWindowShowsIconsAcceleratorsMarksAndEmbossedItems) {
    CountingODMenu menu;
    ASSERT_TRUE(menu.Install());
    menu.SetItemIcon(kMenuOpen, zuvo::test::kTestIconId);
    menu.SetItemIcon(kMenuChecked, 0);
    menu.SetItemIcon(kMenuGrayed, 0);
    menu.SetItemIcon(kMenuNoSkinIcon, kMenuMissingIcon);
    menu.SetItemIcon(kMenuTrailing, 0);
    menu.SetItemIcon(kMenuPlain, zuvo::test::kTestIconId);
    for (UINT id : {kMenuOpen, kMenuChecked, kMenuGrayed, kMenuNoSkinIcon, kMenuTrailing})
        EXPECT_TRUE(TypeOf(id) & MFT_OWNERDRAW) << id;
    // Command 100000 and the numbered entry stay items the system draws.
    EXPECT_FALSE(TypeOf(kMenuPlain) & MFT_OWNERDRAW);

    zuvo::test::TestPicture shown;
    const UINT chosen = Track({[] { headless::KeyPress(VK_DOWN); },
                               [&] {
                                   // The first item was drawn selected.
                                   EXPECT_GT(menu.selectedDraws, 0);
                                   HWND popup = ShownPopup();
                                   ASSERT_NE(nullptr, popup);
                                   UpdateWindow(popup);
                                   shown = zuvo::test::PictureOfWindow(popup, "od-menu-popup");
                               },
                               [] {
                                   headless::KeyDown(VK_MENU);
                                   headless::KeyPress('C');
                                   headless::KeyUp(VK_MENU);
                               }});
    // Alt and the letter after the "&" execute the item.
    EXPECT_EQ(kMenuChecked, chosen);
    EXPECT_FALSE(TypeOf(kMenuPlain) & MFT_OWNERDRAW);
    EXPECT_FALSE(TypeOf(kMenuRecent) & MFT_OWNERDRAW);
    EXPECT_EQ(u"1 File", TextOf(kMenuRecent));
    EXPECT_TRUE(zuvo::test::MatchesFixturePicture(shown, zuvo::test::GuiPicture("od-menu-popup.png"),
                                                  zuvo::test::GuiTestOutput()));

    // Letters no item marks, and an "&" at the end of a text, execute nothing.
    const UINT none = Track({[] {
                                 headless::KeyDown(VK_MENU);
                                 headless::KeyPress('Z');
                                 headless::KeyUp(VK_MENU);
                             },
                             [] { headless::KeyPress(VK_ESCAPE); }});
    EXPECT_EQ(0u, none);
    DestroyMenu(bar_);  // the items' data outlive their menu
}

TEST_F(ODMenus, WithoutPicturesTheNextOpeningShowsPlainItemsAndWithThemOwnerDrawnAgain) {
    CODMenu menu;
    ASSERT_TRUE(menu.Install());
    menu.SetItemIcon(kMenuOpen, zuvo::test::kTestIconId);
    menu.SetItemIcon(kMenuChecked, 0);
    const std::vector<std::function<void()>> close = {[] { headless::KeyPress(VK_ESCAPE); }};

    menu.SetShowBitmaps(false);
    Track(close);
    EXPECT_FALSE(TypeOf(kMenuOpen) & MFT_OWNERDRAW);
    EXPECT_EQ(u"&Open\tCtrl+O", TextOf(kMenuOpen));
    EXPECT_EQ(u"&Check me", TextOf(kMenuChecked));
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), GetMenuState(popup_, kMenuChecked, MF_BYCOMMAND) & MF_CHECKED);

    menu.SetShowBitmaps(true);
    Track(close);
    EXPECT_TRUE(TypeOf(kMenuOpen) & MFT_OWNERDRAW);
    EXPECT_TRUE(TypeOf(kMenuChecked) & MFT_OWNERDRAW);
    EXPECT_FALSE(TypeOf(kMenuRecent) & MFT_OWNERDRAW);
}

TEST_F(ODMenus, ALongTextIsCutToTheItemBufferAndTheMeasureAndDrawingLeaveOtherItemsAlone) {
    const std::u16string thousand(1000, u'x');
    AppendMenuW(popup_, MF_STRING, kMenuLong, thousand.c_str());
    CODMenu menu;
    ASSERT_TRUE(menu.Install());
    menu.SetItemIcon(kMenuLong, 0);
    menu.SetShowBitmaps(false);
    Track({[] { headless::KeyPress(VK_ESCAPE); }});
    EXPECT_EQ(std::u16string(CODMenu::kTextBuffer - 1, u'x'), TextOf(kMenuLong));

    // Items that are not the menu object's are answered by the window.
    MEASUREITEMSTRUCT foreign{ODT_MENU, 0, 42, 0, 0, 0};
    EXPECT_FALSE(menu.OnMeasureItem(&foreign));
    SMenuData plain;
    plain.m_nCmdID = kMenuPlain;
    MEASUREITEMSTRUCT large{ODT_MENU, 0, kMenuPlain, 0, 0, reinterpret_cast<ULONG_PTR>(&plain)};
    EXPECT_FALSE(menu.OnMeasureItem(&large));
    SMenuData mine;
    mine.m_nCmdID = kMenuOpen;
    mine.m_strText = u"Open\tCtrl+O";
    MEASUREITEMSTRUCT measured{ODT_MENU, 0, kMenuOpen, 0, 0, reinterpret_cast<ULONG_PTR>(&mine)};
    EXPECT_TRUE(menu.OnMeasureItem(&measured));
    EXPECT_GE(static_cast<int>(measured.itemHeight), GetSystemMetrics(SM_CYMENU));
    EXPECT_GT(measured.itemWidth, 2u * CODMenu::kIconBox);
}

}  // namespace
