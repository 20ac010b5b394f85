// Speed goal of the browser control: from IWebBrowser2::Navigate to
// DocumentComplete of a small page on a loopback server of the process
// (goal: within 1.2x), against the same page loaded by the host program
// alone, driven over its socket by the plainest client (a blocking loop that
// answers every before-navigate at once). Both keep one host running
// (started before timing) and draw offscreen; what is left between them is
// the protocol's and the control's own cost: the reading thread, the posted
// message, the event-sink dispatch and the answer.
//
// Each iteration asks for a new URL ("/page?n=<i>") so that no cache
// answers. Wall time (`Time`) is what counts: most work happens in the host
// and web processes; `CPU` is this process's calling thread.
//
//   bench_webhost --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "BenchDeadline.h"
#include "BenchMain.h"
#include "support/WebHostDrivers.h"
#include "platform/Bstr.h"
#include "platform/Com.h"
#include "platform/Text.h"
#include "platform/ui/User.h"
#include "platform/ui/afx/Afx.h"
#include "platform/ui/web/WebBrowser.h"
#include "platform/ui/web/WebHostProtocol.h"

extern char** environ;

namespace {

using namespace zuvo::webhost;

PageServer& Server() {
    static PageServer server;
    return server;
}

// The parent of the control: counts completed documents.
class BenchParent : public CWnd {
public:
    void OnBefore(LPDISPATCH, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, BOOL*) {}
    void OnDocument(LPDISPATCH, VARIANT*) { ++documents; }
    int documents = 0;
    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(BenchParent, CWnd)
ON_EVENT(BenchParent, 1, 250, BenchParent::OnBefore,
         VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
ON_EVENT(BenchParent, 1, 259, BenchParent::OnDocument, VTS_DISPATCH VTS_PVARIANT)
END_EVENTSINK_MAP()

// The longest one navigation may take on a loaded machine (the host's
// first start included).
constexpr std::chrono::milliseconds kDocumentDeadline{60000};

// Pumps the messages until `done`; false (the run failed) past the deadline.
bool PumpUntil(benchmark::State& state, const std::function<bool()>& done) {
    return zuvo::bench::PollUntil(
        state,
        [&] {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            if (done()) return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            return done();
        },
        kDocumentDeadline, "the control reported no DocumentComplete", std::chrono::microseconds(0));
}

void BM_ControlNavigateToDocumentComplete(benchmark::State& state) {
    CoInitialize(nullptr);
    BenchParent parent;
    parent.CreateEx(0, nullptr, u"bench", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr);
    CWnd control;
    control.CreateControl(CLSID_WebBrowser, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), &parent, 1);
    IWebBrowser2* browser = nullptr;
    control.GetControlUnknown()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    int n = 0;
    auto navigate = [&] {
        std::u16string url = zuvo::text::FromUtf8(Server().Url(n++));
        BSTR u = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
        int before = parent.documents;
        browser->Navigate(u, nullptr, nullptr, nullptr, nullptr);
        SysFreeString(u);
        return PumpUntil(state, [&] { return parent.documents > before; });
    };
    if (navigate()) {  // the host starts
        for (auto _ : state)
            if (!navigate()) break;
    }
    browser->Release();
    control.DestroyWindow();
    parent.DestroyWindow();
    CoUninitialize();
}

void BM_Baseline_HostAloneNavigateToDocumentComplete(benchmark::State& state) {
    RawHost host;
    int n = 100000;
    host.Load(Server().Url(n++));
    for (auto _ : state) host.Load(Server().Url(n++));
}

BENCHMARK(BM_ControlNavigateToDocumentComplete)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Baseline_HostAloneNavigateToDocumentComplete)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return zuvo::bench::RunAll(argc, argv); }
