// The owner-drawn popup of the main window on a real X server: what the
// server shows equals the window's dump.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "CODMenu.h"
#include "MachineRootFixture.h"
#include "PictureCompare.h"
#include "XScreenGrab.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/X11.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/afx/CWnd.h"

namespace {

constexpr UINT_PTR kMenuLookTimer = 62;

// While the popup is tracked, each tick compares the server's picture of
// the popup with its dump until they agree (or the time is up), then ends
// the menu.
struct MenuLook {
    std::string png;
    std::chrono::steady_clock::time_point end;
    bool same = false;
    int width = 0, height = 0;
};
MenuLook* g_menuLook = nullptr;

// TrackPopupMenu does not return while the menu is open, so the comparison runs in this window's
// timer, which the menu's own message loop dispatches. g_menuLook carries the request in and the
// result out; while it is null, ticks go to DefWindowProcW.
LRESULT MenuLookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kMenuLookTimer && g_menuLook) {
        MenuLook& look = *g_menuLook;
        // "#32768" is the system's window class for menus. Until the popup exists a tick only
        // checks the time.
        HWND popup = FindWindowW(u"#32768", nullptr);
        if (popup) {
            // The grab goes over a connection of its own, so this program's drawing has to reach
            // the server first.
            zuvo::ui::x11::Sync();
            const uint64_t xid = zuvo::ui::x11::XWindowOf(popup);
            // Each byte becomes one UTF-16 unit, which keeps the path right as long as it is
            // ASCII.
            const std::u16string wide(look.png.begin(), look.png.end());
            zuvo::test::TestPicture dumped;
            if (xid && DumpWindowToPng(popup, wide.c_str()) && zuvo::test::ReadTestPicture(look.png, dumped)) {
                // An empty grab never counts as a match. The size stays in look for the failure
                // message.
                const std::vector<uint32_t> shown = zuvo::test::GrabXWindow(xid, look.width, look.height);
                look.same = !shown.empty() && shown == dumped.pixels;
            }
        }
        // The timer goes first, so no further tick is due once EndMenu lets TrackPopupMenu return.
        if (look.same || std::chrono::steady_clock::now() > look.end) {
            KillTimer(hwnd, kMenuLookTimer);
            EndMenu();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ODMenuX11 : public zuvo::test::MachineRootTest {
protected:
    // Without the variable the test is skipped; with it, an unused display is a failure, so a
    // broken setup cannot pass as a skip.
    void SetUp() override {
        if (!std::getenv("ZUVO_WITH_DISPLAY"))
            GTEST_SKIP() << "window tests on a display run under scripts/with-display";
        ASSERT_TRUE(zuvo::ui::x11::Active()) << "the X11 display is not in use";
    }
};

TEST_F(ODMenuX11, TheOwnerDrawnPopupOnTheScreenEqualsItsDump) {
    CWinApp app(u"menus on X");
    CWnd main;
    ASSERT_TRUE(
        main.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
    app.m_pMainWnd = &main;
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 301, u"&Open\tCtrl+O");
    AppendMenuW(popup, MF_STRING | MF_CHECKED, 302, u"&Check me");
    AppendMenuW(popup, MF_STRING | MF_GRAYED, 303, u"&Grayed");
    AppendMenuW(popup, MF_STRING, 304, u"1 File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"&File");
    ASSERT_TRUE(SetMenu(main.GetSafeHwnd(), bar));
    {
        CODMenu menu;
        ASSERT_TRUE(menu.Install());
        // Item 304 gets no icon; the owner-draw check at the end covers the same three ids.
        for (UINT id : {301u, 302u, 303u}) menu.SetItemIcon(id, 0);

        // Static, so the class is registered once per process; a second registration under the
        // same name would fail.
        static const ATOM registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &MenuLookProc;
            wc.lpszClassName = u"ZuvoODMenuX11Look";
            return RegisterClassExW(&wc);
        }();
        ASSERT_NE(0, registered);
        // A message-only window is never shown, so it cannot cover the popup.
        HWND looker = CreateWindowExW(0, u"ZuvoODMenuX11Look", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                      nullptr);
        MenuLook look;
        look.png = m_root.Path() + "/popup.png";
        look.end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        g_menuLook = &look;
        SetTimer(looker, kMenuLookTimer, 20, nullptr);
        TrackPopupMenu(popup, TPM_RETURNCMD, 150, 150, 0, main.GetSafeHwnd(), nullptr);
        // look is a local of this block, so the global must not outlive it.
        g_menuLook = nullptr;
        KillTimer(looker, kMenuLookTimer);
        DestroyWindow(looker);
        EXPECT_TRUE(look.same) << "popup on the screen " << look.width << "x" << look.height;
        for (UINT id : {301u, 302u, 303u}) {
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE;
            GetMenuItemInfoW(popup, id, FALSE, &info);
            EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << id;
        }
        // The application must not keep a pointer to a window that is about to go.
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
}

}  // namespace
