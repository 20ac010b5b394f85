// The main window's own helpers: the browser button (the embedded browser
// dialog, or box 286 without a network), the About command and the browser
// dialog's request to show the spots.
#include <gtest/gtest.h>

#include "CBrowserDlg.h"
#include "HandlerTestSupport.h"
#include "zuvo/resources/LangIds.h"

namespace handlers_test {
namespace {

// Drives the hidden-or-shown real main window by posting button and menu commands, which Post
// dispatches before it returns, so each check sees the finished result. The network and login
// flags sit in a process-wide model shared with other tests, so they are put back afterwards.
class MainWindowHelpers : public HandlersTest {
protected:
    void TearDown() override {
        // The base fixture does not reset this flag, and it would outlast the test.
        CConductorDatabase::GetInstance().SetIsInternet(false);
        HandlersTest::TearDown();
    }
    void Command(UINT id) { Post(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED)); }
    static CBrowserDlg* ShownBrowserDialog() {
        // Entries are taken as CDialogBox first, so that dynamic_cast can pick out the browser
        // dialog by its real type.
        for (INT_PTR i = 0; i < CDialogBox::m_OpenDlgs.GetSize(); ++i)
            if (auto* dlg = dynamic_cast<CBrowserDlg*>(static_cast<CDialogBox*>(CDialogBox::m_OpenDlgs[i])))
                if (dlg->m_hWnd && dlg->IsWindowVisible()) return dlg;
        return nullptr;
    }
};

TEST_F(MainWindowHelpers, TheBrowserButtonOpensTheBrowserDialogOnlyWithANetwork) {
    Open(true);
    Command(IDC_1394);
    EXPECT_EQ(ShownBoxes(), std::vector<std::u16string>{Text(IDS_286)});
    EXPECT_EQ(ShownBrowserDialog(), nullptr);

    CConductorDatabase::GetInstance().SetIsInternet(true);
    Command(IDC_1394);
    EXPECT_NE(ShownBrowserDialog(), nullptr);
    // Still the one box from the first press: the second press added none.
    EXPECT_EQ(ShownBoxes().size(), 1u);
}

TEST_F(MainWindowHelpers, TheAboutCommandRunsTheAboutDialog) {
    Open(true);
    Command(IDM_33008);
    EXPECT_EQ(ShownBoxes().size(), 1u);
}

TEST_F(MainWindowHelpers, TheBrowserDialogsRequestShowsTheSpotsPage) {
    CMainDlg& dlg = Open(true);
    CConductorDatabase::GetInstance().SetClientLoggedIn(true);
    dlg.UpdateHeader();
    Command(IDC_1026);
    // Without the spots page hidden first, the check after the request would prove nothing.
    ASSERT_FALSE(dlg.SpotsView().IsWindowVisible());
    Post(CBrowserDlg::WM_BROWSER_EVENT, 0);
    EXPECT_TRUE(dlg.SpotsView().IsWindowVisible());
    EXPECT_FALSE(dlg.UsersView().IsWindowVisible());
    CConductorDatabase::GetInstance().SetClientLoggedIn(false);
}

}  // namespace
}  // namespace handlers_test
