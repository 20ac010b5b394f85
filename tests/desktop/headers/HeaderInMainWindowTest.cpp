// The login header inside the real main window: its log-in asks the window
// to turn the log-in controls off, which marks a log-in in progress and
// disables the header's address field and check boxes with the window's
// page buttons; the command reaches the queue.
#include <gtest/gtest.h>

#include <memory>

#include "CConductorDatabase.h"
#include "CLoginHeaderView.h"
#include "CMainDlg.h"
#include "CZuvoApp.h"
#include "HeaderTestSupport.h"
#include "zuvo/resources/LangIds.h"

namespace header_test {

class HeaderInMainWindow : public HeaderTest {
protected:
    void TearDown() override {
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        hl::DispatchPending();
        m_dlg.reset();
        g_pMainDlg = nullptr;
        CConductorDatabase::GetInstance().SetLoggingIn(false);
        HeaderTest::TearDown();
    }
    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(HeaderInMainWindow, ALoginTurnsTheWindowsLoginControlsOff) {
    m_dlg = std::make_unique<CMainDlg>();
    g_pMainDlg = m_dlg.get();
    ASSERT_TRUE(m_dlg->Create(IDD_548));
    m_dlg->ShowWindow(SW_SHOW);
    hl::DispatchPending();
    CLoginHeaderView& header = m_dlg->LoginHeader();
    ASSERT_TRUE(header.m_hWnd);
    HWND users = ::GetDlgItem(m_dlg->m_hWnd, IDC_1026);
    HWND email = ::GetDlgItem(header.m_hWnd, IDC_1475);
    ASSERT_TRUE(email);
    // As after the engine's first login result.
    m_dlg->SetLoginControls(true);
    ASSERT_FALSE(CConductorDatabase::GetInstance().IsLoggingIn());
    ASSERT_TRUE(::IsWindowEnabled(email));

    header.SetFields(u"ann@example.org", u"annpass1");
    header.Login();
    EXPECT_TRUE(CConductorDatabase::GetInstance().IsLoggingIn());
    EXPECT_FALSE(::IsWindowEnabled(email));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(header.m_hWnd, IDC_1467)));
    EXPECT_FALSE(::IsWindowEnabled(users));
    // The spots page's start-up login (as the guest) came before it.
    const std::vector<std::string> calls = SdkCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Login:ann@example.org,annpass1");

    // The window's result turns them on again.
    m_dlg->SetLoginControls(true);
    EXPECT_FALSE(CConductorDatabase::GetInstance().IsLoggingIn());
    EXPECT_TRUE(::IsWindowEnabled(email));
}

}  // namespace header_test
