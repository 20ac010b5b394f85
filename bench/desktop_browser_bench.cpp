// Speed goal of the desktop's embedded browser dialog: from Open (the dialog
// made once, closed before each run, so that each Open goes through the local
// loading page to the service's page again) to the service page's
// DocumentComplete (goal: within 1.2x), against the host program alone loading
// the same page, driven over its socket by the plainest client (the web
// host's own baseline). The service's pages come from a loopback server of
// the process with the service's marker cookie, each run with a new spot id
// so that no cache answers. Both keep one host running (started before
// timing) and draw offscreen. Wall time (`Time`) is what counts: most work
// happens in the host and web processes; `CPU` is this process's calling
// thread. The dialog loads its local loading page to the end before it asks
// for the service's page, so its Open is two page loads where the baseline
// makes one: BM_Reference_HostAloneLoadingThenServicePage, the host alone
// loading the same two pages one after the other, is shown beside them.
//
//   bench_desktop_browser --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchDeadline.h"
#include "BenchFolder.h"
#include "BenchMain.h"
#include "CBrowserDlg.h"
#include "CConductorDatabase.h"
#include "NFileOpers.h"
#include "NZuvoWeb.h"
#include "platform/Bstr.h"
#include "platform/Com.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/ui/Headless.h"
#include "platform/ui/User.h"
#include "support/WebHostDrivers.h"

namespace {

BenchFolder& Root() {
    static BenchFolder root;
    return root;
}

PageServer& ServicePages() {
    static PageServer server("Set-Cookie: ZuvoMsg=zuvoPage\r\n");
    return server;
}

// The service's base address pointed at the loopback server, once.
void UseServicePages() {
    static const bool done = [] {
        const std::filesystem::path data = Root().path() / "c" / "ProgramData" / "Zuvo";
        std::filesystem::create_directories(data);
        // A host started by root runs as an unprivileged user.
        ::chmod(Root().path().c_str(), 0755);
        std::ofstream(data / "Zuvo.ini") << "[Web]\r\nWeb Page=" << ServicePages().Origin() << "/client?page=\r\n";
        NZuvoWeb::ReloadBaseAddress();
        CConductorDatabase::GetInstance().SetIsInternet(true);
        return true;
    }();
    (void)done;
}

constexpr std::chrono::milliseconds kDocumentDeadline{60000};

// What the dialog's control shows once it has finished loading.
std::u16string ShownPage(IWebBrowser2* browser) {
    VARIANT_BOOL busy = VARIANT_TRUE;
    browser->get_Busy(&busy);
    if (busy != VARIANT_FALSE) return {};
    BSTR location = nullptr;
    browser->get_LocationURL(&location);
    std::u16string out = location ? std::u16string(location, SysStringLen(location)) : std::u16string();
    SysFreeString(location);
    return out;
}

void BM_BrowserDlgOpenToServicePage(benchmark::State& state) {
    Root();
    UseServicePages();
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    CoInitialize(nullptr);
    auto* dlg = new CBrowserDlg(73, 289, nullptr);  // a modeless dialog deletes itself with its window
    UINT64 spot = 1;
    IWebBrowser2* browser = nullptr;
    auto open = [&] {
        if (dlg->m_hWnd) dlg->OnCancel();  // the next Open loads anew
        const std::u16string target = NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(73), spot).c_str();
        dlg->Open(spot++, nullptr);
        if (!browser) {
            CWnd* control = dlg->GetDlgItem(CBrowserDlg::BROWSER_ID);
            if (control && control->GetControlUnknown())
                control->GetControlUnknown()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
            if (!browser) return false;
        }
        return zuvo::bench::PollUntil(
            state,
            [&] {
                MSG m;
                while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
                if (ShownPage(browser) == target) return true;
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                return false;
            },
            kDocumentDeadline, "the dialog never showed the service's page", std::chrono::microseconds(0));
    };
    if (open()) {  // the host starts
        for (auto _ : state)
            if (!open()) break;
    }
    if (browser) browser->Release();
    if (dlg->m_hWnd) dlg->DestroyWindow();
    else delete dlg;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    CoUninitialize();
}

void BM_Baseline_HostAloneToServicePage(benchmark::State& state) {
    Root();
    UseServicePages();
    RawHost host;
    UINT64 spot = 1000000;
    auto page = [&] {
        return zuvo::text::ToUtf8(NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(73), spot++).c_str());
    };
    host.Load(page());
    for (auto _ : state) host.Load(page());
}

// The dialog's two loads made by the host alone: the local loading page,
// then the service's page.
void BM_Reference_HostAloneLoadingThenServicePage(benchmark::State& state) {
    Root();
    UseServicePages();
    std::string path;
    if (!zuvo::fs::ToHostPath(NFileOpers::GetFullExecutablePath(u"Help\\BrowserDlg\\loading.html"), path))
        return zuvo::bench::FailRun(state, "no path for the loading page");
    const std::string loading = zuvo::text::ToUtf8(zuvo::fs::ToFileUrl(path));
    RawHost host;
    UINT64 spot = 2000000;
    auto page = [&] {
        return zuvo::text::ToUtf8(NZuvoWeb::GetWebPage(static_cast<NZuvoWeb::EWebPagesId>(73), spot++).c_str());
    };
    host.Load(loading);
    host.Load(page());
    for (auto _ : state) {
        host.Load(loading);
        host.Load(page());
    }
}

BENCHMARK(BM_BrowserDlgOpenToServicePage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Baseline_HostAloneToServicePage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Reference_HostAloneLoadingThenServicePage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return zuvo::bench::RunAll(argc, argv); }
