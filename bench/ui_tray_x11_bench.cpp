// Speed goal of the X11 tray icon (run it on a display:
// scripts/with-display build/bin/bench_ui_tray_x11 ...): a click on the
// docked icon window, made by the X server as a user's press and release
// (XTEST; the tray host ignores clicks another client sends), until the
// icon's owner has its callback message (WM_LBUTTONUP) on its own thread
// (goal: 95th percentile under 50 ms), against a PostMessageW of the same
// callback message to the owner (BM_Baseline_PostCallback), the fastest way
// the platform has to hand the owner that message. The tray is a small X
// client of this program that owns the tray selection and embeds the icon.
// Reported as manual time per click, with the 95th percentile as a counter.
//
//   scripts/with-display build/bin/bench_ui_tray_x11 --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true   (one line)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ShellNotify.h"
#include "platform/ui/TrayHost.h"
#include "platform/ui/User.h"
#include "platform/ui/X11.h"
#include "platform/ui/X11Tray.h"

// Last: Xlib defines names (None, Bool, Status) that other headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr UINT kTrayCallback = WM_USER + 77;
std::atomic<int64_t> g_callbackAt{0};

LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kTrayCallback && l == WM_LBUTTONUP) g_callbackAt = Clock::now().time_since_epoch().count();
    return DefWindowProcW(h, m, w, l);
}

HICON SolidIcon() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int i = 0; i < 256; ++i) static_cast<uint32_t*>(bits)[i] = 0xFF00A000u;
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    ImageList_Add(list, bmp, nullptr);
    HICON icon = ImageList_GetIcon(list, 0, 0);
    ImageList_Destroy(list);
    DeleteObject(bmp);
    return icon;
}

struct TrayScene {
    Display* dpy = nullptr;
    Window tray = 0;
    Window icon = 0;
    HWND owner = nullptr;
    DWORD ownerThread = 0;
    std::thread loop;
    bool ok = false;

    TrayScene() {
        if (!zuvo::ui::x11::UseTrayHost()) return;
        dpy = XOpenDisplay(nullptr);
        if (!dpy) return;
        // The tray: owns the selection and embeds what asks to dock.
        const int screen = DefaultScreen(dpy);
        const Window root = RootWindow(dpy, screen);
        const Atom selection = XInternAtom(dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        tray = XCreateWindow(dpy, root, 600, 10, 24, 24, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect, &a);
        XMapRaised(dpy, tray);
        XSetSelectionOwner(dpy, selection, tray, CurrentTime);
        XSync(dpy, False);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        loop = std::thread([this, ready] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = OwnerProc;
            wc.lpszClassName = u"ZuvoBenchTrayOwner";
            RegisterClassW(&wc);
            owner = CreateWindowExW(0, u"ZuvoBenchTrayOwner", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                    nullptr);
            ownerThread = GetCurrentThreadId();
            SetEvent(ready);
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
        });
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
        HICON picture = SolidIcon();
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = owner;
        data.uID = 1;
        data.uFlags = NIF_MESSAGE | NIF_ICON;
        data.uCallbackMessage = kTrayCallback;
        data.hIcon = picture;
        Shell_NotifyIconW(NIM_ADD, &data);
        DestroyIcon(picture);
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (!(icon = static_cast<Window>(zuvo::ui::x11::TrayIconWindow(owner, 1))) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!icon) return;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) return;
        XReparentWindow(dpy, icon, tray, 0, 0);
        XMapWindow(dpy, icon);
        XSync(dpy, False);
        // The pointer rests on the icon's middle for every click.
        Window child = 0;
        int x = 0, y = 0;
        XWindowAttributes at{};
        XGetWindowAttributes(dpy, icon, &at);
        XTranslateCoordinates(dpy, icon, root, at.width / 2, at.height / 2, &x, &y, &child);
        XTestFakeMotionEvent(dpy, screen, x, y, CurrentTime);
        XSync(dpy, False);
        ok = true;
    }

    // A press and a release of the left button where the pointer rests (on
    // the icon), made by the server as a user's.
    void Click() {
        XTestFakeButtonEvent(dpy, Button1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, Button1, False, CurrentTime);
        XFlush(dpy);
    }
};

TrayScene* TheScene() {
    static TrayScene* s = new TrayScene;  // lives until the program ends
    return s;
}

template <class Feed>
void TimeCallbacks(benchmark::State& state, Feed feed) {
    if (!TheScene()->ok) {
        state.SkipWithError("no display, no XTEST or no tray icon window (run under scripts/with-display)");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        g_callbackAt = 0;
        const auto start = Clock::now();
        feed();
        const auto give_up = start + std::chrono::seconds(5);
        while (g_callbackAt.load() == 0 && Clock::now() < give_up) std::this_thread::yield();
        if (g_callbackAt.load() == 0) {
            state.SkipWithError("the click never reached the icon's owner");
            break;
        }
        const double seconds =
            std::chrono::duration<double>(Clock::time_point(Clock::duration(g_callbackAt.load())) - start).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

void BM_ClickOnTrayIconToCallback(benchmark::State& state) {
    TimeCallbacks(state, [] { TheScene()->Click(); });
}
BENCHMARK(BM_ClickOnTrayIconToCallback)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_Baseline_PostCallback(benchmark::State& state) {
    TimeCallbacks(state, [] { PostMessageW(TheScene()->owner, kTrayCallback, 1, WM_LBUTTONUP); });
}
BENCHMARK(BM_Baseline_PostCallback)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

ZUVO_BENCH_MAIN();
