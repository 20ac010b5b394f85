// Speed goal of the engine's connection-stage notification on the desktop:
// a C2A message of type 13 posted by the benchmark's (the engine
// notifications') thread to the main window, hidden in the tray on a GUI
// thread of its own, and handled there: the relay's dispatch, the spots
// page's refresh (one connecting spot), the stage it posts to the main
// window, and the connecting notice's lines updated in place on the
// notice's own thread (BM_ConnStageToNoticeLine). Baseline: the same two
// threads, a bare object posted to a plain window of the GUI thread, taken by
// its message loop, a shown static given the stage's text and drawn, and the
// object deleted (BM_Baseline_PostPointerToStaticText). Goal: at most 2 times. Both wait for
// the end the same way; wall and the process's CPU are both reported.
// The notice slides in at time scale 20 before the runs start.
//
//   bench_desktop_c2a --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CC2ADrvResConStateMsg.h"
#include "CConductorDatabase.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "COptimizerView.h"
#include "CProperty.h"
#include "CTrayNoticeWindow.h"
#include "CTraySupport.h"
#include "CZuvoApp.h"
#include "NRegEntries.h"
#include "SGuiAPInfo.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CWinApp.h"
#include "zuvo/resources/LangIds.h"

namespace {

// Read once, at the first use of the process's clock.
struct SConnStageBenchTimeScale {
    SConnStageBenchTimeScale() { setenv("ZUVO_TIME_SCALE", "20", 0); }
};
const SConnStageBenchTimeScale g_connStageBenchTimeScale;

const WCHAR* const kBenchUserKey = u"Software\\Telvora\\Zuvo\\Users\\StageBench";
constexpr UINT kBareMessage = WM_USER + 40;
// The notice's picture line, the last of the three a stage updates.
constexpr LPARAM kLastUpdatedLine = 3;

// What the threads have finished; the benchmark's thread waits on it.
std::atomic<uint64_t> g_done{0};

void Done() {
    g_done.fetch_add(1, std::memory_order_release);
    g_done.notify_one();
}

void WaitDone(uint64_t count) {
    for (uint64_t seen = g_done.load(std::memory_order_acquire); seen < count;
         seen = g_done.load(std::memory_order_acquire))
        g_done.wait(seen);
}

// The notice's own procedure, wrapped: its last line's update ends a run.
WNDPROC g_noticeProc = nullptr;
LRESULT NoticeWatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallWindowProcW(g_noticeProc, hwnd, message, wParam, lParam);
    if (message == CTrayNoticeWindow::WM_NOTICE_UPDATE_LINE && lParam == kLastUpdatedLine) Done();
    return result;
}

struct BareObject {
    const WCHAR* text = nullptr;
};

HWND g_plainStatic = nullptr;
LRESULT PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kBareMessage) return DefWindowProcW(hwnd, message, wParam, lParam);
    auto* object = reinterpret_cast<BareObject*>(wParam);
    SetWindowTextW(g_plainStatic, object->text);
    // Drawn at once, as the notice's line is.
    UpdateWindow(g_plainStatic);
    delete object;
    Done();
    return 0;
}

// The GUI thread: the main window hidden in the tray with one connecting
// spot and its notice open, and the plain window with its static.
class StageBench {
public:
    StageBench() {
        zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
        NRegEntries::SetPropUserId(kBenchUserKey);
        CProperty(u"Bandwidth", NRegEntries::APP_PROP_PATH).Set(static_cast<DWORD>(1));
        CMachineProperty(NRegEntries::PROP_DEF_DISPLAY_POPUPS_VAL, NRegEntries::APP_PROP_PATH)
            .Set(static_cast<DWORD>(1));
        CConductorDatabase& model = CConductorDatabase::GetInstance();
        model.SetDHCPServiceStarted(true);
        model.SetManualMode(false);
        model.SetLanConnected(false);
        model.SetWifiHelpMode(false);
        model.ResetRoamFailedCounter();
        m_spot = CRefCountPtr<SGuiAPInfo>(new SGuiAPInfo);
        m_spot->m_ssid.FromStdString("CafeNet");
        m_spot->m_bssid.FromStdString("001a2b3c4d5e");
        m_spot->m_apType = 2;
        m_spot->m_availability = 2;
        m_spot->m_connectionState = 1;
        CTraySupport::UseInstance(&m_support);

        std::atomic<bool> made{false};
        m_thread = std::thread([&] {
            m_threadId = GetCurrentThreadId();
            m_dlg.SetStartVisible(false);
            g_pMainDlg = &m_dlg;
            m_ok = m_dlg.Create(IDD_548) != FALSE;
            // The program's main window: the spots page posts its stages there.
            m_app.m_pMainWnd = &m_dlg;
            if (m_ok) {
                // The page's controls are made at its first paint.
                m_dlg.SpotsView().SendMessage(WM_PAINT);
                zuvo::ui::headless::DispatchPending();
                // The user the window settled on (the relay's first result
                // makes it the guest) wants the connection's notices.
                CProperty(u"Establish Connection", u"").Set(static_cast<DWORD>(1));
            }
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &PlainWindowProc;
            wc.lpszClassName = u"ZuvoStageBenchPlain";
            RegisterClassExW(&wc);
            m_plain = CreateWindowExW(WS_EX_NOACTIVATE, u"ZuvoStageBenchPlain", u"", WS_POPUP | WS_VISIBLE, 0, 0, 320,
                                      120, nullptr, nullptr, nullptr, nullptr);
            g_plainStatic = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 60, 300, 20, m_plain, nullptr,
                                            nullptr, nullptr);
            made.store(true);
            made.notify_one();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            DestroyWindow(m_plain);
            m_app.m_pMainWnd = nullptr;
            m_dlg.DestroyWindow();
            g_pMainDlg = nullptr;
            zuvo::ui::headless::DispatchPending();
        });
        made.wait(false);
        if (!m_ok) return;
        CConductorDatabase::GetInstance().SetGuiApInfoList({m_spot});
        // The first stage opens the notice; the runs update it.
        PostStage(1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        HWND notice = nullptr;
        while (std::chrono::steady_clock::now() < end) {
            notice = m_support.NoticeWindow();
            RECT rc{};
            // Fully open: its slide has given it its whole height.
            if (notice && IsWindowVisible(notice) && GetWindowRect(notice, &rc) && rc.bottom - rc.top == 120) break;
            notice = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!notice) return;
        g_noticeProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(notice, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NoticeWatchProc)));
        m_ready = g_noticeProc != nullptr;
    }
    ~StageBench() {
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
        m_support.Terminate();
        CTraySupport::UseInstance(nullptr);
        CConductorDatabase::GetInstance().SetGuiApInfoList({});
        CConductorDatabase::GetInstance().SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
    }
    bool Ready() const { return m_ready; }

    // The engine's side of a stage: the record changed in place, then the
    // notification posted.
    void PostStage(int stage) {
        {
            const auto hold = CConductorDatabase::GetInstance().Hold();
            m_spot->m_connectionState = stage;
            m_spot->m_changed = true;
        }
        PostMessageW(m_dlg.m_hWnd, CMainDlg::WM_C2A_MSG, reinterpret_cast<WPARAM>(new CC2ADrvResConStateMsg()), 0);
    }
    void PostBare(const WCHAR* text) {
        auto* object = new BareObject;
        object->text = text;
        PostMessageW(m_plain, kBareMessage, reinterpret_cast<WPARAM>(object), 0);
    }

private:
    CWinApp m_app{u"Zuvo"};
    CTraySupport m_support;
    CMainDlg m_dlg;
    CRefCountPtr<SGuiAPInfo> m_spot;
    HWND m_plain = nullptr;
    DWORD m_threadId = 0;
    std::thread m_thread;
    bool m_ok = false;
    bool m_ready = false;
};

StageBench& Bench() {
    static BenchFolder root;
    static StageBench bench;
    return bench;
}

void BM_ConnStageToNoticeLine(benchmark::State& state) {
    StageBench& bench = Bench();
    if (!bench.Ready()) {
        state.SkipWithError("no connecting notice");
        return;
    }
    uint64_t expected = g_done.load();
    int stage = 1;
    for (auto _ : state) {
        // Associating and obtaining an address, in turn.
        stage = stage == 1 ? 2 : 1;
        bench.PostStage(stage);
        WaitDone(++expected);
    }
}
BENCHMARK(BM_ConnStageToNoticeLine)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_Baseline_PostPointerToStaticText(benchmark::State& state) {
    StageBench& bench = Bench();
    if (!bench.Ready()) {
        state.SkipWithError("no connecting notice");
        return;
    }
    uint64_t expected = g_done.load();
    bool first = true;
    for (auto _ : state) {
        first = !first;
        bench.PostBare(first ? u"Associating" : u"Obtaining an address");
        WaitDone(++expected);
    }
}
BENCHMARK(BM_Baseline_PostPointerToStaticText)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_BENCH_MAIN();
