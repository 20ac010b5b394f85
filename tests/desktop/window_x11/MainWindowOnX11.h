// The fixture of the main window's tests on a real X server: the window made
// on the test's thread as the program makes it before the engine's first
// login result (logged out, the guest's profile), destroyed at the test's end.
#pragma once

#include <memory>

#include "CConductorDatabase.h"
#include "CMainDlg.h"
#include "CUserPrefs.h"
#include "DumpOnScreenTest.h"
#include "zuvo/resources/LangIds.h"

namespace zuvo::test {

class MainWindowOnX11 : public DumpOnScreenTest {
protected:
    void TearDown() override {
        if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
        m_dlg.reset();
        g_pMainDlg = nullptr;
        DumpOnScreenTest::TearDown();
    }

    // Made, not shown yet.
    bool CreateMainWindow() {
        CConductorDatabase::GetInstance().SetClientLoggedIn(false);
        CUserPrefs::GetInstance().SetGuestUser();
        m_dlg = std::make_unique<CMainDlg>();
        g_pMainDlg = m_dlg.get();
        return m_dlg->Create(IDD_548) != FALSE;
    }

    // Shown and painted.
    void ShowMainWindow() {
        m_dlg->ShowWindow(SW_SHOW);
        m_dlg->UpdateWindow();
    }

    std::unique_ptr<CMainDlg> m_dlg;
};

}  // namespace zuvo::test
