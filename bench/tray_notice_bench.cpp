// Speed goal of a tray notice: from the request to the notice fully open
// (the window made with its close button and four lines, the slide and
// fade's frames composed at the notice's timer), against making a layered
// popup of the same size and setting its alpha and its size as many times
// as the notice drew frames, all on the benchmark's thread (goal: at most
// 1.5 times the CPU). The notice runs at time scale 20, as in the tests, so
// a run waits 60 ms for the slide rather than 1.2 s; the CPU is the measure.
// Run with --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CTrayNoticeWindow.h"
#include "CTraySupport.h"
#include "STrayNoticeLine.h"
#include "STrayNoticeRequest.h"
#include "platform/ui/Headless.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace {

// Read once, at the first use of the process's clock.
struct STrayBenchTimeScale {
    STrayBenchTimeScale() { setenv("ZUVO_TIME_SCALE", "20", 0); }
};
const STrayBenchTimeScale g_trayBenchTimeScale;

BenchFolder& Root() {
    static BenchFolder root;
    return root;
}

constexpr int kWidth = 320;
constexpr int kHeight = 120;
// The frames the last notice drew; the baseline sets as many.
unsigned g_noticeFrames = 60;

// Once the notice is fully open it is closed at once (its closing frames
// are not counted: the window goes as soon as it is asked).
CTrayNoticeWindow* g_benchNotice = nullptr;
unsigned g_openFrames = 0;
void CloseWhenOpen(HWND, UINT, UINT_PTR, DWORD) {
    HWND window = FindWindowW(nullptr, u"TRAY_MSG");
    if (!window || !g_benchNotice || g_benchNotice->IsAnimating() || !g_benchNotice->IsShowing()) return;
    g_openFrames = g_benchNotice->Frames();
    // Ends the loop without the closing slide.
    PostQuitMessage(0);
}

void BM_NoticeRequestToFullyOpen(benchmark::State& state) {
    Root();
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    CTraySupport support;
    const std::vector<STrayNoticeLine> lines = {
        STrayNoticeLine(u"Roaming to a better spot"), STrayNoticeLine(u"CafeNet", true, false, true),
        STrayNoticeLine(u"Associating"), STrayNoticeLine(u"Show Zuvo", false, true)};
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, &CloseWhenOpen);
    for (auto _ : state) {
        STrayNoticeRequest request;
        request.m_type = CTrayNoticeWindow::kConnected;
        request.m_lines = lines;
        CTrayNoticeWindow window(&support);
        g_benchNotice = &window;
        window.Show(&request);
        g_benchNotice = nullptr;
    }
    KillTimer(nullptr, timer);
    g_noticeFrames = g_openFrames ? g_openFrames : g_noticeFrames;
    state.counters["frames"] = g_noticeFrames;
    support.Terminate();
    zuvo::ui::headless::DispatchPending();
}

void BM_Baseline_LayeredPopupFrames(benchmark::State& state) {
    Root();
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ZuvoBenchPopup";
    RegisterClassExW(&wc);
    for (auto _ : state) {
        HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED, u"ZuvoBenchPopup", u"",
                                      WS_POPUP, 1024 - kWidth, 738, kWidth, 0, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        for (unsigned i = 1; i <= g_noticeFrames; ++i) {
            const int height = static_cast<int>(kHeight * i / g_noticeFrames);
            SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(255 * i / g_noticeFrames), LWA_ALPHA);
            MoveWindow(window, 1024 - kWidth, 738 - height, kWidth, height, TRUE);
            zuvo::ui::headless::DispatchPending();
        }
        DestroyWindow(window);
    }
    zuvo::ui::headless::DispatchPending();
}

BENCHMARK(BM_NoticeRequestToFullyOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_LayeredPopupFrames)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_BENCH_MAIN();
