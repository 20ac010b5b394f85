// The main window's offers: the browser toolbar's at start (once, when the
// installation allows it, not before the user's later date, not when the
// toolbar is in every browser) and from the menu while it is missing, and
// the registration wizard opened from the menu and cancelled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CConductorDatabase.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "CRegUserWiz.h"
#include "CZuvoToolbarDlg.h"
#include "DialogsTestSupport.h"
#include "NRegEntries.h"
#include "ZuvoToolbarIdentity.h"
#include "platform/Registry.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/afx/COleDateTime.h"
#include "zuvo/resources/LangIds.h"

namespace main_window_offers_test {

namespace hl = zuvo::ui::headless;

constexpr UINT kOfferToolbar = CMainDlg::WM_NOTICE_CLOSED_GOT_BETTER;
constexpr UINT kCmdRegister = 33049;
constexpr UINT kCmdToolbar = 33078;

class MainWindowOffers : public dialogs_test::DialogsTest {
protected:
    void TearDown() override {
        StopSteps();
        if (m_dlg) {
            if (m_dlg->m_hWnd) m_dlg->DestroyWindow();
            hl::DispatchPending();
            m_dlg.reset();
        }
        g_pMainDlg = nullptr;
        dialogs_test::DialogsTest::TearDown();
    }
    CMainDlg& Open() {
        m_dlg = std::make_unique<CMainDlg>();
        g_pMainDlg = m_dlg.get();
        EXPECT_TRUE(m_dlg->Create(IDD_548));
        m_dlg->ShowWindow(SW_SHOW);
        hl::DispatchPending();
        return *m_dlg;
    }
    static void SetOfferValues(DWORD allowed, DWORD offered, const std::u16string& delay) {
        CMachineProperty(NRegEntries::PROP_DEF_OFFER_TOOLBAR_VAL, allowed, true, NRegEntries::APP_PROP_PATH);
        CProperty(u"Toolbar offered", NRegEntries::APP_PROP_PATH).Set(offered);
        CProperty put(u"DelayToolbar", NRegEntries::APP_PROP_PATH);
        if (delay.empty()) put.Delete();
        else put.Set(delay.c_str());
    }
    // The Internet Explorer toolbar's installer wrote its key (Firefox is
    // not on this machine: its toolbar counts as installed).
    static void InstallToolbar() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, NZuvoToolbar::REGISTRY_KEY, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static std::u16string DaysFromNow(int days) {
        return (COleDateTime::GetCurrentTime() + COleDateTimeSpan(days, 0, 0, 0)).Format().Str();
    }
    // Declines an offer that opens (install unchecked, OK), noting whether it
    // had a taskbar button of its own.
    void DeclineOffers(std::vector<bool>& taskbarButtons) {
        StartSteps({[&taskbarButtons](CDialogBox& d) {
            if (!dynamic_cast<CZuvoToolbarDlg*>(&d)) return false;
            taskbarButtons.push_back((::GetWindowLongW(d.m_hWnd, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0);
            dialogs_test::ClickOn(::GetDlgItem(d.m_hWnd, CZuvoToolbarDlg::IDC_INSTALL));
            d.SendMessage(WM_COMMAND, IDOK, 0);
            return true;
        }});
    }
    // The menu item's enabled state as the opened menu leaves it.
    bool ItemEnabled(UINT id) {
        CMenu* bar = CMenu::FromHandle(::GetMenu(m_dlg->m_hWnd));
        for (int i = 0; bar && i < static_cast<int>(bar->GetMenuItemCount()); ++i) {
            CMenu* popup = bar->GetSubMenu(i);
            if (!popup) continue;
            m_dlg->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), i);
            const UINT state = popup->GetMenuState(id, MF_BYCOMMAND);
            if (state != static_cast<UINT>(-1)) return (state & (MF_GRAYED | MF_DISABLED)) == 0;
        }
        ADD_FAILURE() << "no item " << id;
        return false;
    }
    static DWORD Offered() { return CProperty(u"Toolbar offered", NRegEntries::APP_PROP_PATH); }

    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(MainWindowOffers, TheStartUpToolbarOfferShowsOnceUnlessPutOffOrNotNeeded) {
    // The window's start offers it: allowed, not offered yet, not installed.
    SetOfferValues(1, 0, u"");
    std::vector<bool> buttons;
    DeclineOffers(buttons);
    Open();
    EXPECT_EQ(buttons, std::vector<bool>{true});
    EXPECT_EQ(Offered(), 1u);
    StopSteps();
    size_t offers = 1;

    // The same offer again, as the got-better notice's close asks for it.
    struct Case {
        const char* what;
        DWORD allowed, offered;
        std::u16string delay;
        bool installed;  // from here on (the last case)
        bool opens;
        DWORD offeredAfter;
    };
    const Case cases[] = {
        {"offered before", 1, 1, u"", false, false, 1},
        {"not allowed by the installation", 0, 0, u"", false, false, 0},
        {"put off to a later date", 1, 0, DaysFromNow(2), false, false, 0},
        {"put off to a date now passed", 1, 0, DaysFromNow(-1), false, true, 1},
        {"put off to a date that does not parse", 1, 0, u"soon", false, true, 1},
        {"the toolbar in every browser", 1, 0, u"", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOfferValues(c.allowed, c.offered, c.delay);
        if (c.installed) InstallToolbar();
        buttons.clear();
        DeclineOffers(buttons);
        ASSERT_TRUE(::PostMessageW(m_dlg->m_hWnd, kOfferToolbar, 0, 0));
        hl::DispatchPending();
        EXPECT_EQ(buttons, c.opens ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_EQ(Offered(), c.offeredAfter);
        StopSteps();
        if (c.opens) ++offers;
    }
    // Each offer's two hits (opened and answered) end before the test does.
    EXPECT_EQ(WaitForHits(2 * offers).size(), 2 * offers);
}

TEST_F(MainWindowOffers, TheMenuOffersTheToolbarOnlyWhileItIsMissing) {
    SetOfferValues(0, 1, u"");
    Open();
    std::vector<bool> buttons;
    DeclineOffers(buttons);
    EXPECT_TRUE(ItemEnabled(kCmdToolbar));
    m_dlg->SendMessage(WM_COMMAND, kCmdToolbar, 0);
    hl::DispatchPending();
    // The menu's offer has no taskbar button of its own.
    EXPECT_EQ(buttons, std::vector<bool>{false});
    StopSteps();
    EXPECT_EQ(WaitForHits(2).size(), 2u);

    InstallToolbar();
    // Installed by another program: the menu sees it with the next keep-alive.
    m_dlg->SendMessage(WM_TIMER, CMainDlg::TIMER_KEEP_ALIVE, 0);
    EXPECT_FALSE(ItemEnabled(kCmdToolbar));
    buttons.clear();
    DeclineOffers(buttons);
    m_dlg->SendMessage(WM_COMMAND, kCmdToolbar, 0);
    hl::DispatchPending();
    EXPECT_TRUE(buttons.empty());
}

TEST_F(MainWindowOffers, TheRegistrationWizardsCancelGivesTheLoginControlsBack) {
    Open();
    m_dlg->SetLoginControls(true);
    EXPECT_TRUE(ItemEnabled(kCmdRegister));
    m_dlg->SendMessage(WM_COMMAND, kCmdRegister, 0);
    hl::DispatchPending();
    CRegUserWiz* wizard = CRegUserWiz::GetOpen();
    ASSERT_NE(wizard, nullptr);
    // While it is open: no second wizard, and no log-in.
    EXPECT_FALSE(ItemEnabled(kCmdRegister));
    EXPECT_TRUE(CConductorDatabase::GetInstance().IsLoggingIn());

    ::SendMessageW(wizard->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    hl::DispatchPending();
    EXPECT_EQ(CRegUserWiz::GetOpen(), nullptr);
    EXPECT_EQ(CConductorDatabase::GetInstance().GetIsRegSuccess(), CRegUserWiz::REG_STATE_ENDED);
    EXPECT_FALSE(CConductorDatabase::GetInstance().IsLoggingIn());
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(m_dlg->m_hWnd, 1026)));
    EXPECT_TRUE(ItemEnabled(kCmdRegister));
}

}  // namespace main_window_offers_test
