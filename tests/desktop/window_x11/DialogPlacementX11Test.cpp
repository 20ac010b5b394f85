// The dialogs that open beside the main window on a real X server with the
// window manager's 1024 x 768 screen: the main window where the window
// manager put it, the network-key dialog beside one of its spots rows and
// the technician window beside it each lie whole on the screen's work area.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "CEnterKeyDlg.h"
#include "CTechWinDlg.h"
#include "MainWindowOnX11.h"
#include "X11Placement.h"

namespace {

class DialogPlacementX11 : public zuvo::test::MainWindowOnX11 {
protected:
    void TearDown() override {
        if (m_key && m_key->m_hWnd) m_key->DestroyWindow();
        m_key.reset();
        if (m_tech && m_tech->m_hWnd) m_tech->DestroyWindow();
        m_tech.reset();
        MainWindowOnX11::TearDown();
    }

    // The window's place on the screen as the X server has it once the
    // window manager has placed it (empty when it was not placed).
    CRect OnScreen(HWND hwnd) {
        const uint64_t xid = PlacedXWindow(hwnd);
        const std::optional<RECT> shown = xid ? zuvo::test::PlacedXRect(xid) : std::nullopt;
        return shown ? CRect(*shown) : CRect();
    }

    std::unique_ptr<CEnterKeyDlg> m_key;
    std::unique_ptr<CTechWinDlg> m_tech;
};

TEST_F(DialogPlacementX11, TheKeyDialogAndTheTechnicianWindowStayOnASmallScreenBesideTheCentredMainWindow) {
    ASSERT_TRUE(CreateMainWindow());
    ShowMainWindow();
    const CRect main = OnScreen(m_dlg->m_hWnd);
    ASSERT_FALSE(main.IsRectEmpty());
    RECT work{};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const CRect workArea(work);
    ASSERT_LE(workArea.right, 1024);
    ASSERT_LE(workArea.bottom, 768);
    // Neither side of the main window has room for either dialog.
    CRect mainRect;
    m_dlg->GetWindowRect(&mainRect);

    // The key dialog beside a spots row: the row's height, the main
    // window's width (as the spots list gives it).
    const CRect place(mainRect.left, mainRect.top + 200, mainRect.right, mainRect.top + 225);
    m_key.reset(::new CEnterKeyDlg(place, m_dlg.get(), false));
    ASSERT_TRUE(m_key->Create(m_dlg.get()));
    m_key->ShowWindow(SW_SHOW);
    const CRect key = OnScreen(m_key->m_hWnd);
    ASSERT_FALSE(key.IsRectEmpty());
    EXPECT_GE(key.left, workArea.left) << "main " << main.left << "," << main.top;
    EXPECT_LE(key.right, workArea.right) << "key dialog at " << key.left << " of width " << key.Width();
    EXPECT_GE(key.top, workArea.top);
    EXPECT_LE(key.bottom, workArea.bottom);
    EXPECT_EQ(key.top, place.top) << "at the row's height";
    m_key->DestroyWindow();

    // Not through the dialogs' own new (as the main window makes it): its
    // window's end does not delete it under this pointer.
    m_tech.reset(::new CTechWinDlg(m_dlg.get(), 0));
    ASSERT_TRUE(m_tech->DoModless(m_dlg.get()));
    const CRect tech = OnScreen(m_tech->m_hWnd);
    ASSERT_FALSE(tech.IsRectEmpty());
    EXPECT_GE(tech.left, workArea.left);
    EXPECT_LE(tech.right, workArea.right) << "technician window at " << tech.left << " of width " << tech.Width();
    EXPECT_GE(tech.top, workArea.top);
    EXPECT_LE(tech.bottom, workArea.bottom);
}

}  // namespace
