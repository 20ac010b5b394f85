// Speed goals of the technician window, both on the GUI thread of the
// headless display:
// - BM_UpdateApList1000: a report of 1,000 access points into the
//   access-point page that shows 1,000 already (the steady case: every row
//   overwritten, sorted, selection kept, the 19 columns auto-sized), against
//   BM_Baseline_SetItemText1000, a plain list view of the same 19 columns
//   given the same texts, prepared beforehand, through SetItemText and
//   auto-sized (goal: at most 1.5 times).
// - BM_ReportFlood: one technician batch as the relay posts it (200 web
//   requests, 50 driver and 50 CCMP events, the general report and a list of
//   500 access points) posted to the main window as engine notifications,
//   from the posting to the last page update, against
//   BM_Baseline_BareObjectsToPlainLists: the same number of bare heap
//   objects posted to a plain window that appends their prepared texts to
//   plain list views with the same row limits and auto-sizing, and sets the
//   general text (goal: at most 2 times).
// Both cases report wall and CPU time; the ratios follow the run.
//   bench_tech_window --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CAPListReport.h"
#include "CC2AAPReportMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CGUIToCore.h"
#include "CMainDlg.h"
#include "CTechWinDlg.h"
#include "CZuvoApp.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CEdit.h"
#include "platform/ui/afx/CListCtrl.h"
#include "tech/CTechWinAPSView.h"
#include "zuvo/resources/LangIds.h"

namespace {

namespace hl = zuvo::ui::headless;

constexpr int kApColumns = 19;

BenchFolder& Root() {
    static BenchFolder root;
    return root;
}

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

CAPListReport ApList(int count) {
    CAPListReport report;
    for (int i = 0; i < count; ++i) {
        CAPReport ap;
        ap.SetSsid("Network " + std::to_string((i * 7919) % count));
        ap.SetBssid("00:11:22:33:" + std::to_string(10 + i % 90) + ":" + std::to_string(10 + i / 90 % 90));
        ap.SetCnrid(i);
        ap.SetAccessibility("Open");
        ap.SetEnc("WPA2");
        ap.SetApType(1 + i % 8);
        ap.SetApInfo(i % 8);
        ap.SetApCategory(i % 24);
        ap.SetApLoginType(i % 3);
        ap.SetApCost(i % 3);
        ap.SetRssi(-40.0 - i % 50);
        ap.SetF1Total(i % 5);
        ap.SetAging(i);
        ap.SetLat(32.0 + i * 0.001);
        ap.SetLong(34.0 - i * 0.001);
        report.m_list.push_back(ap);
    }
    return report;
}

// The cells a page shows for a report, prepared once for the baseline.
std::vector<std::vector<std::u16string>> ApTexts(CTechWinAPSView& page, int rows) {
    std::vector<std::vector<std::u16string>> texts(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < kApColumns; ++column)
            texts[static_cast<size_t>(row)].push_back(page.List().GetItemText(row, column).Str());
    return texts;
}

// A class of its own for each procedure: a class name is registered once,
// so a second procedure under the same name would never be called.
HWND PlainWindow(WNDPROC proc, LPCWSTR className) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(0, className, u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 420, nullptr, nullptr, nullptr,
                             nullptr);
}

std::unique_ptr<CListCtrl> PlainList(HWND parent, int columns, UINT id) {
    auto list = std::make_unique<CListCtrl>();
    list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 580, 400}, CWnd::FromHandle(parent), id);
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    for (int i = 0; i < columns; ++i) list->InsertColumn(i, u"Column", LVCFMT_LEFT, 50);
    return list;
}

void AutoSize(CListCtrl& list, int columns) {
    for (int i = 0; i < columns; ++i) list.SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
}

LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void UpdateApList(benchmark::State& state, int count) {
    Root();
    hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    std::unique_ptr<CTechWinDlg> dlg(::new CTechWinDlg(nullptr, CTechWinDlg::PAGE_ACCESS_POINTS));
    if (!dlg->Create(nullptr)) {
        state.SkipWithError("no window");
        return;
    }
    const CAPListReport report = ApList(count);
    dlg->AddApListReport(&report);
    hl::DispatchPending();
    for (auto _ : state) {
        dlg->AddApListReport(&report);
        hl::DispatchPending();
    }
}

void BM_UpdateApList1000(benchmark::State& state) { UpdateApList(state, 1000); }

// The largest list the page is asked to take: shown for its time on the GUI
// thread (at most a second), without a baseline.
void BM_UpdateApList10000(benchmark::State& state) { UpdateApList(state, 10000); }

void BM_Baseline_SetItemText1000(benchmark::State& state) {
    Root();
    hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    // The texts as the page makes them.
    std::unique_ptr<CTechWinDlg> dlg(::new CTechWinDlg(nullptr, CTechWinDlg::PAGE_ACCESS_POINTS));
    if (!dlg->Create(nullptr)) {
        state.SkipWithError("no window");
        return;
    }
    const CAPListReport report = ApList(1000);
    dlg->AddApListReport(&report);
    const auto texts = ApTexts(dlg->AccessPointsPage(), 1000);
    dlg.reset();
    HWND window = PlainWindow(&DefaultProc, u"TechBenchPlain");
    auto list = PlainList(window, kApColumns, 1);
    for (int row = 0; row < 1000; ++row) list->InsertItem(row, u"");
    hl::DispatchPending();
    for (auto _ : state) {
        for (int row = 0; row < 1000; ++row)
            for (int column = 0; column < kApColumns; ++column)
                list->SetItemText(row, column, texts[static_cast<size_t>(row)][static_cast<size_t>(column)].c_str());
        AutoSize(*list, kApColumns);
        hl::DispatchPending();
    }
    list.reset();
    ::DestroyWindow(window);
}

// ---- The flood ----

constexpr int kWebLines = 200;
constexpr int kDriverEvents = 50;
constexpr int kCcmpEvents = 50;
constexpr int kFloodAps = 500;
// The CCMP events cycle through an exchange: connecting, connected,
// sending, receiving, finished.
constexpr unsigned kCcmpStates[] = {0, 1, 2, 3, 5};

// A WM_QUIT left in the thread's queue by an earlier case (a main window
// that ended posts one) stops every later DispatchPending at once: a case
// after it would time its posting alone.
void DropLeftoverQuit() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void PostFlood(HWND main, const CAPListReport& aps) {
    for (int i = 0; i < kWebLines; ++i) {
        auto* message = new CC2AHTTPReportMsg();
        message->m_report.SetDescription(U16("GET http://portal.example/page" + std::to_string(i)).c_str());
        ::PostMessageW(main, CMainDlg::WM_C2A_MSG, reinterpret_cast<WPARAM>(message), 0);
    }
    for (int i = 0; i < kDriverEvents; ++i) {
        auto* message = new CC2ADrvResReportMsg(static_cast<EDrvResReportState>(i % 2 == 0 ? 0 : 4));
        message->m_report.SetDetails(u"Timeout: 5000");
        ::PostMessageW(main, CMainDlg::WM_C2A_MSG, reinterpret_cast<WPARAM>(message), 0);
    }
    for (int i = 0; i < kCcmpEvents; ++i) {
        auto* message = new CC2ACCMPReportMsg(static_cast<EReportState>(kCcmpStates[i % 5]));
        message->m_report.SetID(9);
        message->m_report.SetDataSize(100);
        ::PostMessageW(main, CMainDlg::WM_C2A_MSG, reinterpret_cast<WPARAM>(message), 0);
    }
    auto* general = new CC2AGeneralReportMsg();
    general->m_report.SetZuvoServer("127.0.0.2");
    ::PostMessageW(main, CMainDlg::WM_C2A_MSG, reinterpret_cast<WPARAM>(general), 0);
    auto* list = new CC2AAPReportMsg();
    list->m_report.m_list = aps.m_list;
    ::PostMessageW(main, CMainDlg::WM_C2A_MSG, reinterpret_cast<WPARAM>(list), 0);
}

void BM_ReportFlood(benchmark::State& state) {
    Root();
    hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    CMainDlg main;
    g_pMainDlg = &main;
    if (!main.Create(IDD_548)) {
        state.SkipWithError("no main window");
        return;
    }
    main.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    main.OpenTechWindow();
    const CAPListReport aps = ApList(kFloodAps);
    DropLeftoverQuit();
    for (auto _ : state) {
        PostFlood(main.m_hWnd, aps);
        hl::DispatchPending();
    }
    main.DestroyWindow();
    hl::DispatchPending();
    g_pMainDlg = nullptr;
    CGUIToCore::GetInstance().Terminate();
}

// A bare report: the kind of list it goes to and its prepared texts.
struct SBareObject {
    int kind;  // 0 web, 1 driver, 2 CCMP, 3 general, 4 access points
    std::vector<std::u16string> texts;
};

struct SPlainLists {
    std::unique_ptr<CListCtrl> web, driver, ccmp, aps;
    std::unique_ptr<CEdit> general;
    std::vector<std::vector<std::u16string>> apTexts;
};
SPlainLists* g_plain = nullptr;
// The bare objects the plain window has handled.
int g_handled = 0;
constexpr int kFloodObjects = kWebLines + kDriverEvents + kCcmpEvents + 2;

void Append(CListCtrl& list, int limit, const std::vector<std::u16string>& texts) {
    if (list.GetItemCount() >= limit) list.DeleteItem(0);
    const int row = list.GetItemCount();
    list.InsertItem(row, texts[0].c_str());
    for (size_t column = 1; column < texts.size(); ++column)
        list.SetItemText(row, static_cast<int>(column), texts[column].c_str());
}

LRESULT PlainReportProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_USER + 10 || !g_plain) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    auto* object = reinterpret_cast<SBareObject*>(wParam);
    switch (object->kind) {
    case 0:
        Append(*g_plain->web, 20, object->texts);
        AutoSize(*g_plain->web, 2);
        break;
    case 1:
        Append(*g_plain->driver, 20, object->texts);
        AutoSize(*g_plain->driver, 6);
        break;
    case 2:
        Append(*g_plain->ccmp, 15, object->texts);
        if (lParam) AutoSize(*g_plain->ccmp, 11);
        break;
    case 3: g_plain->general->SetWindowText(object->texts[0].c_str()); break;
    default:
        for (int row = 0; row < kFloodAps; ++row) {
            if (row >= g_plain->aps->GetItemCount()) g_plain->aps->InsertItem(row, u"");
            for (int column = 0; column < kApColumns; ++column)
                g_plain->aps->SetItemText(
                    row, column, g_plain->apTexts[static_cast<size_t>(row)][static_cast<size_t>(column)].c_str());
        }
        AutoSize(*g_plain->aps, kApColumns);
        break;
    }
    delete object;
    ++g_handled;
    return 0;
}

void BM_Baseline_BareObjectsToPlainLists(benchmark::State& state) {
    Root();
    hl::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    SPlainLists plain;
    {
        std::unique_ptr<CTechWinDlg> dlg(::new CTechWinDlg(nullptr, CTechWinDlg::PAGE_ACCESS_POINTS));
        if (!dlg->Create(nullptr)) {
            state.SkipWithError("no window");
            return;
        }
        const CAPListReport aps = ApList(kFloodAps);
        dlg->AddApListReport(&aps);
        plain.apTexts = ApTexts(dlg->AccessPointsPage(), kFloodAps);
    }
    HWND window = PlainWindow(&PlainReportProc, u"TechBenchPlainReports");
    plain.web = PlainList(window, 2, 1);
    plain.driver = PlainList(window, 6, 2);
    plain.ccmp = PlainList(window, 11, 3);
    plain.aps = PlainList(window, kApColumns, 4);
    plain.general = std::make_unique<CEdit>();
    plain.general->Create(WS_CHILD | ES_MULTILINE, RECT{0, 0, 500, 300}, CWnd::FromHandle(window), 5);
    g_plain = &plain;
    const std::u16string generalText(900, u'g');
    DropLeftoverQuit();
    for (auto _ : state) {
        g_handled = 0;
        for (int i = 0; i < kWebLines; ++i)
            ::PostMessageW(window, WM_USER + 10,
                           reinterpret_cast<WPARAM>(new SBareObject{
                               0, {u"10:00:00", U16("GET http://portal.example/page" + std::to_string(i))}}),
                           0);
        for (int i = 0; i < kDriverEvents; ++i)
            ::PostMessageW(
                window, WM_USER + 10,
                reinterpret_cast<WPARAM>(new SBareObject{1, {u"Scan", u"", u"10:00:00", u"", u"", u"Timeout: 5000"}}),
                0);
        for (int i = 0; i < kCcmpEvents; ++i)
            ::PostMessageW(
                window, WM_USER + 10,
                reinterpret_cast<WPARAM>(new SBareObject{2,
                                                         {u"Login(9)", u"Finished", u"OK", u"0", u"0", u"0", u"100",
                                                          u"100/0", u"0.0.0.100 (0)", u"", u"10:00:00"}}),
                kCcmpStates[i % 5] == 5 ? 1 : 0);
        ::PostMessageW(window, WM_USER + 10, reinterpret_cast<WPARAM>(new SBareObject{3, {generalText}}), 0);
        ::PostMessageW(window, WM_USER + 10, reinterpret_cast<WPARAM>(new SBareObject{4, {}}), 0);
        hl::DispatchPending();
        if (g_handled != kFloodObjects) {
            state.SkipWithError(("the plain window handled " + std::to_string(g_handled) + " of " +
                                 std::to_string(kFloodObjects) + " objects")
                                    .c_str());
            break;
        }
    }
    g_plain = nullptr;
    plain = SPlainLists();
    ::DestroyWindow(window);
}

BENCHMARK(BM_UpdateApList1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_SetItemText1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateApList10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportFlood)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_BareObjectsToPlainLists)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_BENCH_MAIN();
