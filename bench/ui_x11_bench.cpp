// Speed goals of the X11 display, each against its baseline in the same run
// (run it on a display: scripts/with-display build/bin/bench_ui_x11 ...):
// - pushing a repainted 800x600 top-level window with 30 children to the X
//   server through the display thread: the composition of the window's
//   pixels (frame, client area and every child) and their put (shared
//   memory when the server offers it), until the server has them (goal:
//   within 1.5x), against an XPutImage of the same precomposed image from
//   this thread (BM_Baseline_XPutImagePrecomposed). Both count the CPU
//   time of every thread of the process (the display thread does our work).
//   Shown beside them (no goal): the composition alone, the window's own
//   repaint (WM_PAINT of all 31 windows), and a request that only goes
//   through the display thread to the server and back
//   (BM_DisplayThreadRoundTrip: the fixed part of every push), and one
//   child painted again and what it drew pushed (BM_RepaintOneChildAndPush:
//   only that child's rectangle is composed and sent);
// - a click fed by the display on a window of a free thread while another
//   GUI thread is busy, until the free thread's procedure has it (goal: 95th
//   percentile under 50 ms), against a PostMessageW of the same button
//   message to that window (BM_Baseline_PostToFreeThread). Reported as
//   manual time per click, with the 95th percentile of the run as a counter.
//
// - an idle stretch of 50 ms after one drawing into a window that cannot be
//   seen, hidden (BM_IdleWithTheWindowHidden) or minimised
//   (BM_IdleWithTheWindowMinimised), against the same with the window shown
//   (BM_Baseline_IdleWithTheWindowShown), whose drawing is pushed (goal: no
//   more CPU of the process, and no more wake-ups of the display thread, than
//   the shown window's stretch).
//
//   scripts/with-display build/bin/bench_ui_x11 --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true   (one line)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/User.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/X11.h"

namespace {

using Clock = std::chrono::steady_clock;

LRESULT PaintingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r{};
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(RGB(40 + (reinterpret_cast<uintptr_t>(h) % 200), 120, 200));
        FillRect(dc, &r, b);
        DeleteObject(b);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 4, 4, u"Network 42", 10);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

const char16_t* BenchX11Class() {
    static const char16_t* name = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &PaintingProc;
        wc.lpszClassName = u"ZuvoBenchX11Window";
        RegisterClassExW(&wc);
        return u"ZuvoBenchX11Window";
    }();
    return name;
}

// The 800x600 window with 30 children, shown on the display (above the
// click scene's windows, which lie below y = 640), and a
// connection of the benchmark's own with an X window of the same size.
struct Scene {
    HWND top = nullptr;
    Display* dpy = nullptr;
    Window target = 0;
    GC gc{};
    cairo_surface_t* pixels = nullptr;
    int w = 0, h = 0;

    Scene() {
        top = CreateWindowExW(0, BenchX11Class(), u"Bench", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0, 800, 600,
                              nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 30; ++i)
            CreateWindowExW(0, BenchX11Class(), u"", WS_CHILD | WS_VISIBLE, 10 + (i % 6) * 128, 10 + (i / 6) * 110, 120,
                            100, top, nullptr, nullptr, nullptr);
        ShowWindow(top, SW_SHOWNOACTIVATE);
        UpdateWindow(top);
        for (int i = 0; i < 500 && !zuvo::ui::x11::PushNow(top); ++i) Sleep(10);
        RECT r{};
        GetWindowRect(top, &r);
        w = r.right - r.left, h = r.bottom - r.top;
        dpy = XOpenDisplay(nullptr);
        if (!dpy) return;
        target = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 100, 100, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 0, 0, 0);
        XMapWindow(dpy, target);
        gc = XCreateGC(dpy, target, 0, nullptr);
        XSync(dpy, False);
        pixels = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        zuvo::gdi::ComposeTopLevel(top, pixels);
    }
    ~Scene() {
        if (pixels) cairo_surface_destroy(pixels);
        if (dpy) XCloseDisplay(dpy);
        DestroyWindow(top);
    }
    void Put() {
        cairo_surface_flush(pixels);
        XImage* image = XCreateImage(dpy, DefaultVisual(dpy, DefaultScreen(dpy)), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(cairo_image_surface_get_data(pixels)),
                                     static_cast<unsigned>(w), static_cast<unsigned>(h), 32,
                                     cairo_image_surface_get_stride(pixels));
        XPutImage(dpy, target, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        image->data = nullptr;
        XDestroyImage(image);
        XSync(dpy, False);
    }
};

Scene* TheScene() {
    static Scene* s = new Scene;
    return s;
}

bool NeedsDisplay(benchmark::State& state) {
    if (zuvo::ui::x11::Active() && TheScene()->dpy) return true;
    state.SkipWithError("no X display: run under scripts/with-display");
    return false;
}

void BM_ComposeAndPushRepaintedWindow(benchmark::State& state) {
    if (!NeedsDisplay(state)) return;
    Scene& s = *TheScene();
    for (auto _ : state) {
        if (!zuvo::ui::x11::PushNow(s.top)) {
            state.SkipWithError("the window is not on the screen");
            break;
        }
    }
}
BENCHMARK(BM_ComposeAndPushRepaintedWindow)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Baseline_XPutImagePrecomposed(benchmark::State& state) {
    if (!NeedsDisplay(state)) return;
    Scene& s = *TheScene();
    for (auto _ : state) s.Put();
}
BENCHMARK(BM_Baseline_XPutImagePrecomposed)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_DisplayThreadRoundTrip(benchmark::State& state) {
    if (!NeedsDisplay(state)) return;
    for (auto _ : state) {
        if (!zuvo::ui::x11::Sync()) {
            state.SkipWithError("the display thread did not answer");
            break;
        }
    }
}
BENCHMARK(BM_DisplayThreadRoundTrip)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ComposeOnly(benchmark::State& state) {
    if (!NeedsDisplay(state)) return;
    Scene& s = *TheScene();
    for (auto _ : state) zuvo::gdi::ComposeTopLevel(s.top, s.pixels);
}
BENCHMARK(BM_ComposeOnly)->Unit(benchmark::kMicrosecond);

void BM_RepaintAllWindows(benchmark::State& state) {
    if (!NeedsDisplay(state)) return;
    Scene& s = *TheScene();
    for (auto _ : state) {
        RedrawWindow(s.top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}
BENCHMARK(BM_RepaintAllWindows)->Unit(benchmark::kMicrosecond);

void BM_RepaintOneChildAndPush(benchmark::State& state) {
    if (!NeedsDisplay(state)) return;
    Scene& s = *TheScene();
    HWND child = GetWindow(s.top, GW_CHILD);
    for (auto _ : state) {
        RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        if (!zuvo::ui::x11::Sync()) {
            state.SkipWithError("the display thread did not answer");
            break;
        }
    }
}
BENCHMARK(BM_RepaintOneChildAndPush)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- An idle stretch with a window that cannot be seen ----------------------

// A small window drawn into once per stretch and then left alone for 50 ms,
// as the program's windows are updated now and then while nothing else
// happens: shown (the baseline: the drawing is pushed once), or hidden or
// minimised (nothing to push until it is shown again). Each reports the
// display thread's wake-ups per stretch; the goal is that a window that
// cannot be seen costs the process no more than the shown one.
enum class IdleWindow { Shown, Hidden, Minimised };

void IdleStretches(benchmark::State& state, IdleWindow how) {
    if (!NeedsDisplay(state)) return;
    HWND w = CreateWindowExW(0, BenchX11Class(), u"Idle", WS_OVERLAPPEDWINDOW, 820, 20, 180, 120, nullptr, nullptr,
                             nullptr, nullptr);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    UpdateWindow(w);
    for (int i = 0; i < 500 && !zuvo::ui::x11::PushNow(w); ++i) Sleep(10);
    if (how == IdleWindow::Hidden) ShowWindow(w, SW_HIDE);
    if (how == IdleWindow::Minimised) ShowWindow(w, SW_SHOWMINNOACTIVE);
    zuvo::ui::x11::Sync();
    Sleep(200);  // the window manager's answers come in before the count
    const uint64_t wakeUps = zuvo::ui::x11::WakeUps();
    for (auto _ : state) {
        HDC dc = GetDC(w);
        RECT r{0, 0, 40, 40};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(w, dc);
        Sleep(50);
    }
    state.counters["wakeups_per_stretch"] = benchmark::Counter(static_cast<double>(zuvo::ui::x11::WakeUps() - wakeUps) /
                                                               state.iterations());
    DestroyWindow(w);
    zuvo::ui::x11::Sync();
}

void BM_IdleWithTheWindowHidden(benchmark::State& state) { IdleStretches(state, IdleWindow::Hidden); }
BENCHMARK(BM_IdleWithTheWindowHidden)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_IdleWithTheWindowMinimised(benchmark::State& state) { IdleStretches(state, IdleWindow::Minimised); }
BENCHMARK(BM_IdleWithTheWindowMinimised)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Baseline_IdleWithTheWindowShown(benchmark::State& state) { IdleStretches(state, IdleWindow::Shown); }
BENCHMARK(BM_Baseline_IdleWithTheWindowShown)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- A click while another GUI thread is busy --------------------------------

std::atomic<int64_t> g_upAt{0};

LRESULT ClickProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_LBUTTONUP) g_upAt = Clock::now().time_since_epoch().count();
    return DefWindowProcW(h, m, w, l);
}

struct ClickScene {
    HWND busyWindow = nullptr;
    HWND freeWindow = nullptr;
    DWORD busyThread = 0, freeThread = 0;
    std::thread busy, free;
    std::atomic<bool> stop{false};

    ClickScene() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &ClickProc;
        wc.lpszClassName = u"ZuvoBenchClick";
        RegisterClassExW(&wc);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        busy = std::thread([this, ready] {
            busyWindow = CreateWindowExW(0, u"ZuvoBenchClick", u"", WS_POPUP | WS_VISIBLE, 0, 650, 300, 100, nullptr,
                                         nullptr, nullptr, nullptr);
            SetEvent(ready);
            // Busy: takes no message at all until the end.
            while (!stop) Sleep(5);
            DestroyWindow(busyWindow);
        });
        WaitForSingleObject(ready, 10000);
        ResetEvent(ready);
        free = std::thread([this, ready] {
            freeWindow = CreateWindowExW(0, u"ZuvoBenchClick", u"", WS_POPUP | WS_VISIBLE, 400, 650, 300, 100, nullptr,
                                         nullptr, nullptr, nullptr);
            freeThread = GetCurrentThreadId();
            SetEvent(ready);
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
            DestroyWindow(freeWindow);
        });
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
    }
    ~ClickScene() {
        stop = true;
        PostThreadMessageW(freeThread, WM_QUIT, 0, 0);
        busy.join();
        free.join();
    }
};

ClickScene* TheClickScene() {
    static ClickScene* s = new ClickScene;
    return s;
}

template <class Feed>
void TimeClicks(benchmark::State& state, Feed feed) {
    std::vector<double> ms;
    for (auto _ : state) {
        g_upAt = 0;
        const auto start = Clock::now();
        feed();
        const auto give_up = start + std::chrono::seconds(5);
        while (g_upAt.load() == 0 && Clock::now() < give_up) std::this_thread::yield();
        if (g_upAt.load() == 0) {
            state.SkipWithError("the click never reached the window");
            break;
        }
        const auto took = Clock::time_point(Clock::duration(g_upAt.load())) - start;
        const double seconds = std::chrono::duration<double>(took).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

void BM_ClickOnFreeThreadWhileAnotherIsBusy(benchmark::State& state) {
    ClickScene& s = *TheClickScene();
    // The pointer crosses the busy thread's window before each click.
    TimeClicks(state, [] {
        zuvo::ui::InputMouseMove(POINT{100, 700});
        zuvo::ui::InputMouseButton(zuvo::ui::MouseButton::Left, true, POINT{500, 700});
        zuvo::ui::InputMouseButton(zuvo::ui::MouseButton::Left, false, POINT{500, 700});
    });
    (void)s;
}
BENCHMARK(BM_ClickOnFreeThreadWhileAnotherIsBusy)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Baseline_PostToFreeThread(benchmark::State& state) {
    ClickScene& s = *TheClickScene();
    TimeClicks(state, [&s] { PostMessageW(s.freeWindow, WM_LBUTTONUP, 0, MAKELPARAM(100, 100)); });
}
BENCHMARK(BM_Baseline_PostToFreeThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
