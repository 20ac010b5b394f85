// Speed goals of the installation wizard's sheet, on the headless display:
// - opening the sheet (its pages made as they are shown, what it posts at
//   its start handled, the welcome page drawn) against PropertySheetW of the
//   same five templates with bare page procedures, made and drawn the same
//   way (goal: at most 1.5x);
// - a page change by Next (the page hit posted, the next page made and
//   drawn) against PSM_SETCURSEL between the same bare pages, each on a
//   freshly opened sheet so that the next page is made every time (goal: at
//   most 1.5x).
// Each iteration is timed by hand around its own work: the sheet's end and
// destruction are left out on both sides. Run with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CommandLineParser.h"
#include "SetupLog.h"
#include "Statistics.h"
#include "ZuvoWizard.h"
#include "platform/FileApi.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Window.h"
#include "platform/ui/afx/AfxResources.h"
#include "zuvo/resources/SetupIds.h"

namespace {

using Clock = std::chrono::steady_clock;

// Posted by the sheet's start handler after what the sheet posts itself,
// so that it is handled once those are.
constexpr UINT kMeasure = WM_APP + 40;
constexpr UINT kRedraw = RDW_UPDATENOW | RDW_ALLCHILDREN;

// A machine root whose outside hosts answer nowhere (the hits' thread fails
// at once, off the measured thread), with the wizard's log in a folder of
// its own and the command line of an interactive run that sends hits.
BenchFolder& Root() {
    static BenchFolder* root = [] {
        auto* folder = new BenchFolder;
        std::filesystem::create_directories(folder->path() / "machine");
        std::ofstream(folder->path() / "machine" / "hosts.ini") << "WEB=127.0.0.1:1\nSERVER=127.0.0.1:1\n";
        std::filesystem::create_directories(folder->path() / "work");
        std::filesystem::current_path(folder->path() / "work");
        // The default destination's parent, as an installed machine has it.
        ::CreateDirectoryW(u"C:\\Program Files", nullptr);
        CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, u"/o /h");
        CStatisticsModule::Instance().SetSendHits(true);
        return folder;
    }();
    return *root;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The wizard as the program runs it, with a hook after its start handler.
class MeasuredWizard : public CZuvoWizard {
public:
    explicit MeasuredWizard(bool next) : m_next(next) { SetNoOffer(true); }
    BOOL OnInitDialog() override {
        const BOOL result = CZuvoWizard::OnInitDialog();
        PostMessage(kMeasure);
        return result;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kMeasure) return CZuvoWizard::WindowProc(message, wParam, lParam);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, kRedraw);
        if (m_next && !m_accepted) {
            // The licence accepted first; Next is enabled by what that posts.
            HWND page = WelcomePage().m_hWnd;
            ::CheckDlgButton(page, IDC_1006, BST_CHECKED);
            ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_1006, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(page, IDC_1006)));
            m_accepted = true;
            PostMessage(kMeasure);
            return 0;
        }
        if (m_next) {
            m_from = Clock::now();
            SendMessage(PSM_PRESSBUTTON, PSBTN_NEXT, 0);
            ::RedrawWindow(m_hWnd, nullptr, nullptr, kRedraw);
            m_ok = GetActivePage() == &OptionsPage();
        } else {
            m_ok = GetActivePage() == &WelcomePage();
        }
        m_to = Clock::now();
        EndDialog(IDCANCEL);
        return 0;
    }
    bool m_next;
    bool m_accepted = false;
    bool m_ok = false;
    Clock::time_point m_from, m_to;
};

void BM_WizardSheetOpen(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        const Clock::time_point from = Clock::now();
        MeasuredWizard sheet(false);
        sheet.DoModal();
        if (!sheet.m_ok) {
            state.SkipWithError("the sheet did not open on its welcome page");
            return;
        }
        state.SetIterationTime(Seconds(from, sheet.m_to));
    }
}

void BM_WizardNextPage(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        MeasuredWizard sheet(true);
        sheet.DoModal();
        if (!sheet.m_ok) {
            state.SkipWithError("Next did not lead to the options page");
            return;
        }
        state.SetIterationTime(Seconds(sheet.m_from, sheet.m_to));
    }
}

// The baseline: the same five templates on a plain wizard sheet whose pages
// do nothing; the first page's start posts the same measuring message to
// itself.
struct BareRun {
    bool next = false;
    bool posted = false;
    bool ok = false;
    Clock::time_point from, to;
};
BareRun* g_bare = nullptr;

INT_PTR BarePage(HWND page, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        if (g_bare && !g_bare->posted) {
            g_bare->posted = true;
            ::PostMessageW(page, kMeasure, 0, 0);
        }
        return TRUE;
    }
    if (message != kMeasure || !g_bare) return FALSE;
    HWND sheet = ::GetParent(page);
    ::RedrawWindow(sheet, nullptr, nullptr, kRedraw);
    if (g_bare->next) {
        g_bare->from = Clock::now();
        ::SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
        ::RedrawWindow(sheet, nullptr, nullptr, kRedraw);
        g_bare->ok = ::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) != reinterpret_cast<LRESULT>(page);
    } else {
        g_bare->ok = true;
    }
    g_bare->to = Clock::now();
    ::PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    return TRUE;
}

bool RunBareSheet(BareRun& run) {
    static const UINT kTemplates[] = {IDD_129, IDD_130, IDD_133, IDD_132, IDD_139};
    PROPSHEETPAGEW pages[5] = {};
    for (int i = 0; i < 5; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].hInstance = AfxGetResourceHandle();
        pages[i].pszTemplate = MAKEINTRESOURCEW(kTemplates[i]);
        pages[i].pfnDlgProc = &BarePage;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD | PSH_WIZARD_LITE | PSH_NOAPPLYNOW;
    header.hInstance = AfxGetResourceHandle();
    header.pszCaption = u"Zuvo Setup";
    header.nPages = 5;
    header.ppsp = pages;
    g_bare = &run;
    const INT_PTR result = PropertySheetW(&header);
    g_bare = nullptr;
    return result != -1 && run.ok;
}

void BM_Baseline_BarePropertySheetOpen(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        BareRun run;
        const Clock::time_point from = Clock::now();
        if (!RunBareSheet(run)) {
            state.SkipWithError("the bare sheet did not open");
            return;
        }
        state.SetIterationTime(Seconds(from, run.to));
    }
}

void BM_Baseline_BareSetCurSel(benchmark::State& state) {
    Root();
    for (auto _ : state) {
        BareRun run;
        run.next = true;
        if (!RunBareSheet(run)) {
            state.SkipWithError("the bare sheet did not change its page");
            return;
        }
        state.SetIterationTime(Seconds(run.from, run.to));
    }
}

BENCHMARK(BM_WizardSheetOpen)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_BarePropertySheetOpen)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WizardNextPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_BareSetCurSel)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// The hits' thread is stopped and the log closed before the program's
// singletons go, as the wizard's own end does: a hit still queued at exit
// would otherwise be logged by that thread into a log already destroyed.
int main(int argc, char** argv) {
    const int result = zuvo::bench::RunMain(argc, argv);
    CStatisticsModule::Instance().Stop();
    setupwizard::CloseLog();
    return result;
}
