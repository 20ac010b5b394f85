// The main window on a real X server: it maps, a real click on its caption
// bar (once the window manager has placed it) expands the header, and the
// screen shows what the window's dump draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "DumpOnScreenTest.h"
#include "X11TestSupport.h"
#include "zuvo/resources/LangIds.h"

namespace {

class MainWindowX11 : public zuvo::test::DumpOnScreenTest {
protected:
    void TearDown() override {
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        m_dlg.reset();
        g_pMainDlg = nullptr;
        DumpOnScreenTest::TearDown();
    }
    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(MainWindowX11, ARealClickOnTheCaptionBarExpandsTheHeaderAndTheScreenShowsTheDump) {
    // Logged out, as before the engine's first login result: the click
    // opens the default header.
    CConductorDatabase::GetInstance().SetClientLoggedIn(false);
    CUserPrefs::GetInstance().SetGuestUser();
    m_dlg = std::make_unique<CMainDlg>();
    g_pMainDlg = m_dlg.get();
    ASSERT_TRUE(m_dlg->Create(IDD_548));
    m_dlg->ShowWindow(SW_SHOW);
    m_dlg->UpdateWindow();
    const uint64_t xid = PlacedXWindow(m_dlg->m_hWnd);
    ASSERT_NE(xid, 0u);
    EXPECT_TRUE(m_dlg->IsHeaderCollapsed());
    EXPECT_TRUE(ScreenShowsTheDump(m_dlg->m_hWnd, xid, m_root.Path() + "/main-collapsed.png"));

    // The bar's left part: the web, map and help buttons lie over its right.
    const CRect bar = m_dlg->GetCaptionBarRect();
    ASSERT_FALSE(bar.IsRectEmpty());
    POINT at{bar.left + 40, bar.top + bar.Height() / 2};
    ClientToScreen(m_dlg->m_hWnd, &at);
    Tool({"xdotool", "mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"});
    EXPECT_TRUE(PumpUntil([&] { return !m_dlg->IsHeaderCollapsed(); }));
    EXPECT_TRUE(m_dlg->DefaultHeader().IsWindowVisible());
    EXPECT_TRUE(ScreenShowsTheDump(m_dlg->m_hWnd, xid, m_root.Path() + "/main-expanded.png"));
}

}  // namespace
