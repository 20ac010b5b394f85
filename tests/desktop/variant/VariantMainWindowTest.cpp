// The main window built without the banner and the branding (the variant
// Configuration): no banner browser and no placeholder, the window shorter
// than the banner form by the strip's height, the views down to the
// window's bottom, a click where the strip was changes nothing, and its
// picture without the user's brand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ButtonFades.h"
#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CProperty.h"
#include "NRegEntries.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "MachineRootFixture.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/afx/CDialog.h"
#include "zuvo/resources/LangIds.h"

namespace variant_test {

namespace hl = zuvo::ui::headless;

class VariantMainWindow : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        CConductorDatabase::GetInstance().SetClientLoggedIn(false);
        CUserPrefs::GetInstance().SetGuestUser();
        // The engine's status of a machine whose Wi-Fi works: the spots page.
        CConductorDatabase::GetInstance().SetDHCPServiceStarted(true);
    }
    void TearDown() override {
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg.reset();
        g_pMainDlg = nullptr;
    }

    CMainDlg& Open() {
        m_dlg = std::make_unique<CMainDlg>();
        g_pMainDlg = m_dlg.get();
        EXPECT_TRUE(m_dlg->Create(IDD_548));
        m_dlg->ShowWindow(SW_SHOW);
        m_dlg->UpdateWindow();
        hl::DispatchPending();
        return *m_dlg;
    }

    CRect InClient(HWND hwnd) const {
        CRect r;
        ::GetWindowRect(hwnd, &r);
        ::MapWindowPoints(nullptr, m_dlg->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // The window as the display shows it.
    bool Dump(zuvo::test::TestPicture& picture) {
        const std::string path = m_root.Path() + "/main-window.dump.png";
        zuvo::test::EndButtonFades(m_dlg->m_hWnd);
        return DumpWindowToPng(m_dlg->m_hWnd, zuvo::text::FromUtf8(path).c_str()) &&
               zuvo::test::ReadTestPicture(path, picture);
    }

    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(VariantMainWindow, TheWindowIsShorterByTheBannerStripAClickThereDoesNothingAndNoBrandShows) {
    // The strip's height as the template gives it.
    CDialog plain(IDD_548);
    ASSERT_TRUE(plain.Create(IDD_548));
    CRect templateStrip;
    ::GetWindowRect(::GetDlgItem(plain.m_hWnd, IDC_1525), &templateStrip);
    plain.DestroyWindow();
    ASSERT_GT(templateStrip.Height(), 0);

    // A brand the banner form draws on its caption bar: this form has no
    // branding, and its picture shows none.
    CProperty(u"Brand", NRegEntries::APP_PROP_PATH).Set(u"carrier-one");

    CMainDlg& dlg = Open();
    EXPECT_FALSE(dlg.IsBannerConfigured());
    EXPECT_EQ(::GetDlgItem(dlg.m_hWnd, CMainDlg::kBannerBrowserId), nullptr);
    EXPECT_TRUE(dlg.GetBannerRect().IsRectEmpty());

    // The banner form of the same window is its picture with the banner
    // (the desktop tests' fixture): this one is shorter by the strip.
    zuvo::test::TestPicture withBanner;
    ASSERT_TRUE(
        zuvo::test::ReadTestPicture(std::string(ZUVO_DESKTOP_PICTURES) + "/main-window-collapsed.png", withBanner));
    CRect window;
    dlg.GetWindowRect(&window);
    EXPECT_EQ(withBanner.height - window.Height(), templateStrip.Height());
    EXPECT_EQ(withBanner.width, window.Width());

    // The views end where the strip would begin, at the window's bottom.
    const CRect strip = InClient(::GetDlgItem(dlg.m_hWnd, IDC_1525));
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_EQ(strip.Height(), 0);
    EXPECT_LE(strip.top, client.bottom);
    EXPECT_EQ(InClient(dlg.SpotsView().m_hWnd).bottom, strip.top - 2);

    zuvo::test::TestPicture before;
    ASSERT_TRUE(Dump(before));
    EXPECT_TRUE(zuvo::test::MatchesFixturePicture(
        before, std::string(ZUVO_DESKTOP_PICTURES) + "/main-window-banner-off.png", ZUVO_DESKTOP_TEST_OUTPUT));

    // A click at the window's bottom, where the banner form has its strip.
    POINT at{client.CenterPoint().x, client.bottom - 4};
    ::ClientToScreen(dlg.m_hWnd, &at);
    hl::Click(at.x, at.y);
    hl::DispatchPending();
    EXPECT_TRUE(dlg.IsHeaderCollapsed());
    EXPECT_TRUE(dlg.IsBannerPlaceholderShown() || !dlg.IsBannerConfigured());
    zuvo::test::TestPicture after;
    ASSERT_TRUE(Dump(after));
    EXPECT_EQ(after.pixels, before.pixels);
}

}  // namespace variant_test
