// The program's tray icon and notices on a real X server under a real tray
// program (trayer): the icon docks, a right click through the X server
// opens the tray's menu and its exit item ends the main window's loop, as
// the program's run ends; a notice slides in at the work area's corner and
// a click on its link reaches the main window. Run under scripts/with-display.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "CConductorMan.h"
#include "CMainDlg.h"
#include "CTray.h"
#include "CTrayNoticeWindow.h"
#include "CTraySupport.h"
#include "CZuvoApp.h"
#include "ChildProcess.h"
#include "NResMan.h"
#include "STrayNoticeLine.h"
#include "X11Placement.h"
#include "X11Pointer.h"
#include "X11TestSupport.h"
#include "platform/ui/Menu.h"
#include "platform/ui/X11.h"
#include "platform/ui/X11Tray.h"
#include "platform/ui/afx/CWinApp.h"
#include "zuvo/resources/LangIds.h"

// Last: Xlib defines names (None, Bool, Status) that other headers use.
#include <X11/Xlib.h>

extern char** environ;

namespace {

// A real tray program, started by the test and stopped by its pid.
class TrayerForTrayX11 {
public:
    TrayerForTrayX11() {
        std::vector<std::string> args = {"trayer", "--edge",        "top",   "--align",  "right",   "--widthtype",
                                         "pixel",  "--width",       "120",   "--height", "26",      "--SetDockType",
                                         "false",  "--transparent", "false", "--tint",   "0xffffff"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "trayer", nullptr, nullptr, argv.data(), environ) != 0) m_pid = 0;
    }
    ~TrayerForTrayX11() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    bool Started() const { return m_pid > 0; }

private:
    pid_t m_pid = 0;
};

// Where the X server shows a window (its place on the screen and size);
// nothing while it is not viewable.
std::optional<RECT> ShownOnX(Display* dpy, uint64_t xid) {
    XWindowAttributes wa;
    if (!xid || !XGetWindowAttributes(dpy, static_cast<Window>(xid), &wa) || wa.map_state != IsViewable)
        return std::nullopt;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, static_cast<Window>(xid), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return RECT{x, y, x + wa.width, y + wa.height};
}

template <class Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int TrayX11ConnectedState() { return CZuvoApp::TRAY_CONNECTED; }

// The menu the tray's right click opened: each item's id and state.
std::vector<std::pair<UINT, UINT>> g_trayX11Menu;
void RecordTrayX11Menu(HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT id = GetMenuItemID(menu, i);
        g_trayX11Menu.emplace_back(id, GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION));
    }
}

// The program's run in a process of its own (the exit marks the whole
// process as exiting): the tray's icon and the main window's loop, hidden
// in the tray, while a second thread plays the user through the X server.
// Exit codes: 0 the exit item ended the loop, 10 no X tray host, 11 no
// icon, 12 the icon never showed docked, 13 the right click opened no menu, 16 away from the icon,
// 14 the menu's items, 15 the loop ended without the program exiting, 20
// the loop never ended.
ZUVO_CHILD_ROLE(tray_x11_exit_from_menu) {
    if (!zuvo::ui::x11::UseTrayHost()) return 10;
    CWinApp app(u"Zuvo");
    CTraySupport support;
    CTraySupport::UseInstance(&support);
    CTray::UseStateSource(&TrayX11ConnectedState);
    CTray::ObserveMenu(&RecordTrayX11Menu);
    CTray tray;
    if (!tray.Create()) return 11;
    CMainDlg dlg;
    dlg.SetStartVisible(false);
    g_pMainDlg = &dlg;
    app.m_pMainWnd = &dlg;

    std::atomic<int> failed{0};
    std::atomic<bool> ended{false};
    const HWND trayWindow = tray.m_hWnd;
    std::thread user([&] {
        Display* dpy = XOpenDisplay(nullptr);
        std::optional<RECT> icon;
        const bool docked = dpy && WaitFor([&] {
                                icon = ShownOnX(dpy, zuvo::ui::x11::TrayIconWindow(trayWindow, CTray::ICON_ID));
                                return icon && icon->right - icon->left >= 16;
                            });
        if (!docked) {
            failed = 12;
        } else {
            const int cx = (icon->left + icon->right) / 2, cy = (icon->top + icon->bottom) / 2;
            // The menu once the X server shows it where the window system has
            // it, the same on two looks in a row.
            std::optional<RECT> menu;
            auto menuShown = [&] {
                const HWND popup = FindWindowW(u"#32768", nullptr);
                RECT mine{};
                std::optional<RECT> now = popup ? ShownOnX(dpy, zuvo::ui::x11::XWindowOf(popup)) : std::nullopt;
                if (now && !(GetWindowRect(popup, &mine) && EqualRect(&mine, &*now))) now.reset();
                const bool same = now && menu && EqualRect(&*now, &*menu);
                menu = now;
                return same;
            };
            // The tray may still be settling the icon's place: a few tries,
            // never while a menu is already up.
            bool opened = false;
            for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
                if (!FindWindowW(u"#32768", nullptr)) zuvo::test::ClickAt(cx, cy, "3");
                opened = WaitFor(menuShown, std::chrono::seconds(10));
            }
            if (!opened) {
                failed = 13;
            } else if (std::abs(menu->right - cx) > 4 ||
                       std::min(std::abs(menu->top - cy), std::abs(menu->bottom - cy)) > 4) {
                // The menu opens at the click: its right edge at the pointer,
                // its top (or its bottom, where the screen ends) there too.
                failed = 16;
                zuvo::test::ClickAt((menu->left + menu->right) / 2, menu->bottom - 6);
            } else {
                // "Exit" is the menu's last item, at its bottom; a click the
                // menu was not ready for leaves it open, and is given again.
                for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
                    zuvo::test::ClickAt((menu->left + menu->right) / 2, menu->bottom - 6);
                    WaitFor([&] { return ended || !FindWindowW(u"#32768", nullptr); }, std::chrono::seconds(10));
                    if (!FindWindowW(u"#32768", nullptr)) break;
                }
            }
        }
        if (dpy) XCloseDisplay(dpy);
        // A loop that does not end is the test's failure, not a hang.
        if (!WaitFor([&] { return ended.load(); }, std::chrono::seconds(60))) _exit(failed ? failed.load() : 20);
    });
    const INT_PTR result = dlg.DoModal();
    ended = true;
    user.join();
    dlg.CloseDownTray();
    tray.RemoveIcon();
    g_pMainDlg = nullptr;
    app.m_pMainWnd = nullptr;
    CTray::ObserveMenu(nullptr);
    CTray::UseStateSource(nullptr);
    CTraySupport::UseInstance(nullptr);
    if (failed) return failed.load();
    // Not blinking: the events' two items are gone; not connected to a spot:
    // "Disconnect" is grey; "Exit" last.
    bool menuRight = !g_trayX11Menu.empty() && g_trayX11Menu.back().first == CTray::CMD_EXIT;
    for (const auto& [id, itemState] : g_trayX11Menu) {
        if (id == CTray::CMD_SHOW_EVENTS) menuRight = false;
        if (id == CTray::CMD_DISCONNECT && !(itemState & MF_GRAYED)) menuRight = false;
    }
    if (!menuRight) return 14;
    if (result != IDCANCEL || !CConductorMan::GetInstance().IsConductorExiting()) return 15;
    return 0;
}

class TrayX11 : public zuvo::test::X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (access("/usr/bin/trayer", X_OK) != 0) GTEST_SKIP() << "trayer is not installed (scripts/install-deps)";
    }
};

TEST_F(TrayX11, ARightClickOnTheDockedIconOpensTheMenuWhoseExitEndsTheProgram) {
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const Atom selection = XInternAtom(dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy))).c_str(), False);
    TrayerForTrayX11 trayer;
    ASSERT_TRUE(trayer.Started()) << "trayer did not start";
    EXPECT_TRUE(WaitFor([&] { return XGetSelectionOwner(dpy, selection) != 0; })) << "trayer took no tray";
    XCloseDisplay(dpy);
    // The role ends itself when its loop hangs; the bound here only ends a
    // child that is stuck elsewhere.
    zuvo::test::ChildProcess child("tray_x11_exit_from_menu");
    if (!WaitFor([&] { return child.HasExited(); }, std::chrono::seconds(180))) child.Kill(SIGKILL);
    EXPECT_EQ(child.Wait(), 0);
}

TEST_F(TrayX11, ANoticeSlidesInAtTheWorkAreasCornerAndItsLinkReachesTheMainWindow) {
    CWinApp app(u"Zuvo");
    CTraySupport support;
    CTraySupport::UseInstance(&support);
    CMainDlg dlg;
    dlg.SetStartVisible(false);
    g_pMainDlg = &dlg;
    ASSERT_TRUE(dlg.Create(IDD_548));
    app.m_pMainWnd = &dlg;
    // The show the program's modal loop starts with, which a window resting
    // in the tray drops.
    dlg.ShowWindow(SW_SHOW);
    ASSERT_FALSE(dlg.IsWindowVisible());

    // The roaming failure's notice, as the main window asks for it: its
    // third line's link brings the window to the front.
    const std::vector<STrayNoticeLine> lines = {
        STrayNoticeLine(NResMan::LoadResString(IDS_1754).GetString()),
        STrayNoticeLine(NResMan::LoadResString(IDS_1780).GetString()),
        STrayNoticeLine(NResMan::LoadResString(IDS_1781).GetString(), false, true),
        STrayNoticeLine(NResMan::LoadResString(IDS_1782).GetString(), false, true)};
    support.ShowNotice(CTrayNoticeWindow::kRoamFailed, lines, 0, dlg.m_hWnd, false, false, false, nullptr);
    HWND notice = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            notice = support.NoticeWindow();
            RECT rc{};
            return notice && IsWindowVisible(notice) && GetWindowRect(notice, &rc) && rc.bottom - rc.top == 120;
        },
        30000))
        << "no notice opened";
    // Its own thread serves its moves; the X server shows it where the
    // window system has it.
    ASSERT_TRUE(zuvo::test::WaitPlacedOnX11(notice, [] {})) << "the notice was never placed on the X server";
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    RECT placed{};
    GetWindowRect(notice, &placed);
    EXPECT_EQ(placed.right, work.right);
    EXPECT_TRUE(placed.bottom == work.bottom || placed.top == work.top)
        << "the notice is at " << placed.left << "," << placed.top << " in a work area ending at " << work.right << ","
        << work.bottom;

    RECT link{};
    ASSERT_TRUE(GetWindowRect(GetDlgItem(notice, static_cast<int>(CTrayNoticeWindow::FIRST_LINE_ID) + 2), &link));
    ASSERT_TRUE(zuvo::test::ClickAt((link.left + link.right) / 2, (link.top + link.bottom) / 2));
    EXPECT_TRUE(PumpUntil([&] { return dlg.IsWindowVisible() != FALSE; }, 30000))
        << "the link's click never brought the main window forward";

    support.Terminate();
    CTraySupport::UseInstance(nullptr);
    app.m_pMainWnd = nullptr;
    dlg.DestroyWindow();
    g_pMainDlg = nullptr;
}

}  // namespace
