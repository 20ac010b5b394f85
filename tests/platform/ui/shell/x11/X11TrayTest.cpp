// The tray client on a real X server, against a tray host of the test's
// own (an X client that owns the tray selection): the dock request, the
// icon's pixels in its window, a real click reaching the owner, and a new
// tray taking over the selection getting the icon docked again.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <cmath>
#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MachineRootFixture.h"
#include "TooltipSize.h"
#include "X11Placement.h"
#include "X11Pointer.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ShellNotify.h"
#include "platform/ui/TrayHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/X11.h"
#include "platform/ui/X11Tray.h"

// Last: Xlib defines names (None, Bool, Status) that other headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

constexpr UINT kNotifyX11TrayTest = WM_USER + 333;

// A tray: owns _NET_SYSTEM_TRAY_S<screen> and announces itself as MANAGER.
class TestTrayHostX11TrayTest {
public:
    TestTrayHostX11TrayTest(int x, int y) {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) return;
        const int screen = DefaultScreen(dpy);
        root = RootWindow(dpy, screen);
        selection = XInternAtom(dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
        opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
        XSetWindowAttributes a{};
        a.override_redirect = True;  // placed where the test clicks, without a window manager's frame
        a.background_pixel = 0;
        window = XCreateWindow(dpy, root, x, y, 24, 24, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel, &a);
        XMapRaised(dpy, window);
        XSetSelectionOwner(dpy, selection, window, CurrentTime);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = root;
        e.xclient.message_type = XInternAtom(dpy, "MANAGER", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = static_cast<long>(selection);
        e.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(dpy, root, False, StructureNotifyMask, &e);
        XSync(dpy, False);
    }
    ~TestTrayHostX11TrayTest() {
        if (dpy) XCloseDisplay(dpy);
    }
    // The window of the next dock request (0 when none came in time).
    Window WaitDock() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(dpy)) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0)
                    return static_cast<Window>(e.xclient.data.l[2]);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    // Embeds the icon's window in the tray's own and shows it.
    void Embed(Window icon) {
        XReparentWindow(dpy, icon, window, 0, 0);
        XMapWindow(dpy, icon);
        XSync(dpy, False);
    }
    unsigned long Pixel(Window w, int x, int y) {
        XImage* image = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFFul;
        XDestroyImage(image);
        return p;
    }

    Display* dpy = nullptr;
    Window root = 0;
    Window window = 0;
    Atom selection = 0;
    Atom opcode = 0;
};

HICON SolidIconX11TrayTest(uint32_t rgb) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int i = 0; i < 256; ++i) static_cast<uint32_t*>(bits)[i] = 0xFF000000u | rgb;
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    ImageList_Add(list, bmp, nullptr);
    HICON icon = ImageList_GetIcon(list, 0, 0);
    ImageList_Destroy(list);
    DeleteObject(bmp);
    return icon;
}

std::vector<LPARAM> g_eventsX11TrayTest;

LRESULT OwnerProcX11TrayTest(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kNotifyX11TrayTest) {
        g_eventsX11TrayTest.push_back(lParam);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool RunX11TrayTest(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class X11Tray : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        if (!std::getenv("ZUVO_WITH_DISPLAY") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display: run under scripts/with-display";
        ASSERT_TRUE(zuvo::ui::x11::UseTrayHost());
        g_eventsX11TrayTest.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProcX11TrayTest;
        wc.lpszClassName = u"ZuvoX11TrayTestOwner";
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, u"ZuvoX11TrayTestOwner", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        if (!owner) return;
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = owner;
        data.uID = 10;
        Shell_NotifyIconW(NIM_DELETE, &data);
        DestroyWindow(owner);
        zuvo::ui::SetTrayHost(nullptr);
    }
    // Dispatches this thread's messages until `done` or 10 seconds.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    // The data that adds the tests' icon (id 10) of the owner, with its
    // callback message and tip, as `size` bytes of the structure.
    NOTIFYICONDATAW IconData(HICON icon, DWORD size = sizeof(NOTIFYICONDATAW)) const {
        NOTIFYICONDATAW data{};
        data.cbSize = size;
        data.hWnd = owner;
        data.uID = 10;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = kNotifyX11TrayTest;
        data.hIcon = icon;
        return data;
    }
    HWND owner = nullptr;
};

TEST_F(X11Tray, IconIsDockedShownClickedAndDockedAgainWithANewTray) {
    TestTrayHostX11TrayTest tray(300, 300);
    ASSERT_NE(tray.dpy, nullptr);
    HICON icon = SolidIconX11TrayTest(0xFF0000);
    NOTIFYICONDATAW data = IconData(icon, NOTIFYICONDATAW_V3_SIZE);
    std::u16string tip = u"Not connected";
    std::copy(tip.begin(), tip.end(), data.szTip);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    DestroyIcon(icon);

    const Window docked = tray.WaitDock();
    ASSERT_NE(docked, 0u) << "no dock request";
    EXPECT_EQ(docked, zuvo::ui::x11::TrayIconWindow(owner, 10));
    tray.Embed(docked);
    // The icon's pixels, centred in its window.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tray.Pixel(docked, 12, 12) != 0xFF0000ul && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tray.Pixel(docked, 12, 12), 0xFF0000ul);

    // A real click (through the server's input) reaches the owner. A
    // window manager still starting may take the first one: try again.
    auto released = [] {
        for (LPARAM e : g_eventsX11TrayTest)
            if (e == static_cast<LPARAM>(WM_RBUTTONUP)) return true;
        return false;
    };
    for (int attempt = 0; attempt < 3 && !released(); ++attempt) {
        ASSERT_TRUE(RunX11TrayTest({"xdotool", "mousemove", "312", "312", "click", "3"}));
        PumpUntil(released);
    }
    EXPECT_TRUE(released()) << "the icon's click";

    // A balloon: a popup of ours beside the icon; a click on it closes it
    // and tells the owner.
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    const std::u16string text = u"Ann: hello";
    std::copy(text.begin(), text.end(), data.szInfo);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    const HWND balloon = zuvo::ui::x11::TrayBalloonWindow();
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(balloon) != FALSE; }));
    // The popup is on the server and the window manager has placed it (its
    // own thread serves its moves) before its place is read and clicked.
    ASSERT_TRUE(zuvo::test::WaitPlacedOnX11(balloon, [] {})) << "the window manager never placed the balloon";
    RECT r{};
    GetWindowRect(balloon, &r);
    EXPECT_LE(std::abs((r.left + r.right) / 2 - 312), 140) << "beside the icon";
    auto clicked = [] {
        for (LPARAM e : g_eventsX11TrayTest)
            if (e == static_cast<LPARAM>(NIN_BALLOONUSERCLICK)) return true;
        return false;
    };
    ASSERT_TRUE(RunX11TrayTest({"xdotool", "mousemove", std::to_string((r.left + r.right) / 2),
                                std::to_string((r.top + r.bottom) / 2), "click", "1"}));
    PumpUntil(clicked);
    EXPECT_TRUE(clicked()) << "the balloon's click";
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(balloon) == FALSE; }));

    // A second tray takes the selection: the icon is docked with it.
    TestTrayHostX11TrayTest second(400, 300);
    const Window again = second.WaitDock();
    ASSERT_NE(again, 0u) << "not docked with the new tray";
    EXPECT_EQ(again, zuvo::ui::x11::TrayIconWindow(owner, 10));
}

}  // namespace

namespace {

// A real tray program (trayer) started by the test and stopped by its pid.
class RealTrayX11TrayTest {
public:
    RealTrayX11TrayTest() {
        std::vector<std::string> args = {"trayer", "--edge",        "top",   "--align",  "left",    "--widthtype",
                                         "pixel",  "--width",       "120",   "--height", "26",      "--SetDockType",
                                         "false",  "--transparent", "false", "--tint",   "0xffffff"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "trayer", nullptr, nullptr, argv.data(), environ) != 0) pid = 0;
    }
    ~RealTrayX11TrayTest() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_t pid = 0;
};

// The icon window as the server shows it: its place on the screen and size.
struct ShownX11TrayTest {
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

ShownX11TrayTest ShowingX11TrayTest(Display* dpy, Window w) {
    ShownX11TrayTest s;
    XWindowAttributes wa;
    Window child;
    if (!w || !XGetWindowAttributes(dpy, w, &wa)) return s;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &s.x, &s.y, &child);
    s.width = wa.width;
    s.height = wa.height;
    s.viewable = wa.map_state == IsViewable;
    return s;
}

unsigned long ScreenPixelX11TrayTest(Display* dpy, int x, int y) {
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return p;
}

TEST_F(X11Tray, UnderARealTrayTheIconHasItsSizeShowsAndTakesClicks) {
    if (access("/usr/bin/trayer", X_OK) != 0) GTEST_SKIP() << "trayer is not installed (scripts/install-deps)";
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
    RealTrayX11TrayTest trayer;
    ASSERT_GT(trayer.pid, 0) << "trayer did not start";
    ASSERT_TRUE(PumpUntil([&] { return XGetSelectionOwner(dpy, selection) != None; })) << "trayer took no tray";

    HICON icon = SolidIconX11TrayTest(0x0000FF);
    NOTIFYICONDATAW data = IconData(icon);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    DestroyIcon(icon);

    Window w = 0;
    ShownX11TrayTest shown;
    const bool sized = PumpUntil([&] {
        w = static_cast<Window>(zuvo::ui::x11::TrayIconWindow(owner, 10));
        shown = ShowingX11TrayTest(dpy, w);
        return shown.viewable && shown.width >= 16 && shown.height >= 16;
    });
    ASSERT_TRUE(sized) << "the icon window is " << shown.width << "x" << shown.height
                       << (shown.viewable ? ", shown" : ", not shown");
    // A screenshot: the icon's blue fills the middle of its window (its
    // picture scaled to the size the tray gave it).
    const int cx = shown.x + shown.width / 2, cy = shown.y + shown.height / 2;
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixelX11TrayTest(dpy, cx, cy) == 0x0000FFul; }))
        << "the screen shows " << std::hex << ScreenPixelX11TrayTest(dpy, cx, cy) << " in the icon's middle";
    EXPECT_EQ(ScreenPixelX11TrayTest(dpy, shown.x + shown.width / 2 + shown.width / 4, cy), 0x0000FFul);

    auto got = [](LPARAM message) {
        return [message] {
            for (LPARAM e : g_eventsX11TrayTest)
                if (e == message) return true;
            return false;
        };
    };
    for (int attempt = 0; attempt < 3 && !got(WM_LBUTTONUP)(); ++attempt) {
        ASSERT_TRUE(zuvo::test::ClickAt(cx, cy));
        PumpUntil(got(WM_LBUTTONUP));
    }
    EXPECT_TRUE(got(WM_LBUTTONUP)()) << "a left click on the icon never reached its owner";
    ASSERT_TRUE(RunX11TrayTest({"xdotool", "click", "3"}));
    EXPECT_TRUE(PumpUntil(got(WM_RBUTTONUP))) << "a right click on the icon never reached its owner";
    XCloseDisplay(dpy);
}

// The width and height the window system's tooltip takes for `text`, its
// lines wrapped at the tray's widest tip line.
SIZE TipSizeX11TrayTest(const std::u16string& text) { return zuvo::test::TooltipSizeFor(text, 400); }

// The tip while the real pointer rests on the docked icon: shown near the
// pointer after the hover delay, following a new tip, gone when the pointer
// leaves, on a press and when the tip becomes empty.
TEST_F(X11Tray, TheTipShowsBesideThePointerWhileItRestsOnTheIcon) {
    TestTrayHostX11TrayTest tray(300, 300);
    ASSERT_NE(tray.dpy, nullptr);
    HICON icon = SolidIconX11TrayTest(0x00FF00);
    NOTIFYICONDATAW data = IconData(icon, NOTIFYICONDATAW_V3_SIZE);
    auto setTip = [&](const std::u16string& tip) {
        std::fill(std::begin(data.szTip), std::end(data.szTip), u'\0');
        std::copy(tip.begin(), tip.end(), data.szTip);
    };
    setTip(u"Zuvo - Not connected");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    DestroyIcon(icon);
    const Window docked = tray.WaitDock();
    ASSERT_NE(docked, 0u) << "no dock request";
    tray.Embed(docked);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tray.Pixel(docked, 12, 12) != 0x00FF00ul && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const HWND tip = zuvo::ui::x11::TrayTipWindow();
    ASSERT_NE(tip, nullptr);
    auto moveTo = [](int x, int y) {
        return RunX11TrayTest({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    };
    auto shown = [&] { return IsWindowVisible(tip) != FALSE; };
    auto hidden = [&] {
        const uint64_t xid = zuvo::ui::x11::XWindowOf(tip);
        std::ostringstream id;
        id << "0x" << std::hex << xid;
        return !IsWindowVisible(tip) &&
               (!xid ||
                zuvo::test::RunProgram({"xwininfo", "-id", id.str()}).output.find("IsViewable") == std::string::npos);
    };
    auto sizeIs = [&](SIZE want) {
        RECT r{};
        GetWindowRect(tip, &r);
        return r.right - r.left == want.cx && r.bottom - r.top == want.cy;
    };
    // The pointer comes to rest on the icon (a window manager still starting
    // may take the first moves: try again from outside).
    for (int attempt = 0; attempt < 3 && !shown(); ++attempt) {
        ASSERT_TRUE(moveTo(100, 100));
        ASSERT_TRUE(moveTo(312, 312));
        PumpUntil(shown);
    }
    ASSERT_TRUE(shown()) << "no tip while the pointer rests on the icon";
    ASSERT_TRUE(zuvo::test::WaitPlacedOnX11(tip, [] {})) << "the tip never reached the screen";
    RECT at{};
    GetWindowRect(tip, &at);
    EXPECT_EQ(at.left, 312) << "at the pointer";
    EXPECT_EQ(at.top, 332) << "under the pointer";
    EXPECT_TRUE(sizeIs(TipSizeX11TrayTest(u"Zuvo - Not connected"))) << "the icon's tip";

    // A new tip while it shows: the tip follows it where it stands.
    const std::u16string next = u"Zuvo - Connected to Harbour\nSignal: very good";
    setTip(next);
    data.uFlags = NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_TRUE(PumpUntil([&] { return sizeIs(TipSizeX11TrayTest(next)); })) << "the tip follows the icon's";
    EXPECT_TRUE(shown());
    GetWindowRect(tip, &at);
    EXPECT_EQ(at.left, 312);
    EXPECT_EQ(at.top, 332);

    // The pointer leaves: the tip goes.
    ASSERT_TRUE(moveTo(100, 100));
    EXPECT_TRUE(PumpUntil(hidden)) << "the tip stays after the pointer left";

    // Back on the icon, a press takes the tip away.
    ASSERT_TRUE(moveTo(310, 310));
    ASSERT_TRUE(PumpUntil(shown)) << "no tip on the second rest";
    ASSERT_TRUE(RunX11TrayTest({"xdotool", "click", "1"}));
    EXPECT_TRUE(PumpUntil(hidden)) << "the tip stays after a press";

    // Out and in again; the tip becomes empty: the tip goes.
    ASSERT_TRUE(moveTo(100, 100));
    ASSERT_TRUE(moveTo(314, 314));
    ASSERT_TRUE(PumpUntil(shown)) << "no tip on the third rest";
    setTip(u"");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_TRUE(PumpUntil(hidden)) << "an empty tip still shows";
    ASSERT_TRUE(moveTo(100, 100));
}

}  // namespace
