// The technician window's report through the internal SDK, 1,000 records:
// BM_TechWinEventToCallback1000 signals the session's named event 20 (what
// the engine's client-event channel does when a record arrives) and waits
// until the SDK's waiting thread has asked for the report, decoded it and
// called the client's callback with it. BM_Baseline_BareProxyTechWinReport1000
// makes the same IntGetTechWinReport call through the bare proxy on the
// caller's thread. Goal: at most 1.2 times the baseline. Time is wall, CPU
// the process's (the waiting thread counts).
//
// The engine's side is a stand-in process of this program served as the
// engine's class: it answers IntGetTechWinReport with the same prepared
// 1,000-record report every time (the engine's store empties on each call,
// and its own conversion is measured by bench_service_internal), opens
// sessions and accepts registrations; both cases cross the same process
// boundary to it and decode the same answer.
//
//   bench_techwin --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CallbackEventName.h"
#include "CInsiderApiSingleton.h"
#include "CZuvoEngParser.h"
#include "WardenLib.h"
#include "platform/AtlBase.h"
#include "platform/ComServing.h"
#include "platform/Dispatch.h"
#include "platform/Registry.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "serviceproxy/CZuvoEngInt.h"
#include "support/DispatchObject.h"
#include "support/LocalServerClass.h"
#include "support/OutsideHosts.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace {

namespace ze = zuvo::zuvoeng;

constexpr const char* kServerFlag = "--zuvo-bench-techwin-engine";
constexpr const char* kSessionKey = "bench-techwin-session";
constexpr size_t kRecords = 1000;
// The dispatch ids of the engine's class the stand-in answers specially.
constexpr DISPID kInit = 1;
constexpr DISPID kGetTechWinReport = 54;

std::string Stamp(size_t i) { return "2026-12-15 17:" + std::to_string(10 + i % 50) + ":00." + std::to_string(i); }

// 1,000 records spread over the five record kinds, as a busy connection
// leaves them: web requests, driver events, server exchanges and responses,
// downloads.
ze::CTechWinReport Report() {
    std::vector<ze::CTechWinHTTPReport> http;
    std::vector<ze::CTechWinDriverReport> driver;
    std::vector<ze::CTechWinProtocolReport> protocol;
    std::vector<ze::CTechWinServerReport> server;
    std::vector<ze::CTechWinDownloadReport> download;
    for (size_t i = 0; i < kRecords; ++i) {
        switch (i % 5) {
        case 0: {
            ze::CTechWinHTTPReport r;
            r.SetDescription("Checking http://site.zuvo.example/test.html for [Corner] pass " + std::to_string(i));
            r.SetTime(Stamp(i));
            http.push_back(r);
            break;
        }
        case 1: {
            ze::CTechWinDriverReport r;
            r.SetTime(Stamp(i));
            r.SetStatus(static_cast<long>(i % 7));
            r.SetAoId(static_cast<long>(i));
            r.SetSsid("Corner");
            r.SetDetails("association to 02:00:00:00:0a:01");
            r.SetReportType(2);
            r.SetAoTime(static_cast<long>(i * 3));
            driver.push_back(r);
            break;
        }
        case 2: {
            ze::CTechWinProtocolReport r;
            r.SetTime(Stamp(i));
            r.SetId(static_cast<long>(i));
            r.SetDataSize(512);
            r.SetExpectedLen(512);
            r.SetResult(0);
            r.SetReceivedCookie("c" + std::to_string(i));
            r.SetReportType(1);
            r.SetBootTime(1000);
            protocol.push_back(r);
            break;
        }
        case 3: {
            ze::CTechWinServerReport r;
            r.SetTime(Stamp(i));
            r.SetData(static_cast<long>(i));
            r.SetReportType(3);
            server.push_back(r);
            break;
        }
        default: {
            ze::CTechWinDownloadReport r;
            r.SetTime(Stamp(i));
            r.SetDescription("Downloaded part " + std::to_string(i) + " of the partition files");
            download.push_back(r);
            break;
        }
        }
    }
    ze::CTechWinReport report;
    report.SetHttpReportVec(http);
    report.SetDriverReportVec(driver);
    report.SetProtocolReportVec(protocol);
    report.SetServerReportVec(server);
    report.SetDownloadReportVec(download);
    report.SetErrorCode(ze::ERROR_CODE_NONE);
    return report;
}

size_t Records(const ze::CTechWinReport& report) {
    return report.GetHttpReportVec().size() + report.GetDriverReportVec().size() +
           report.GetProtocolReportVec().size() + report.GetServerReportVec().size() +
           report.GetDownloadReportVec().size();
}

// The stand-in engine: every call by dispatch id, one VARIANT in and out.
class StandInEngine final : public zuvo::bench::DispatchObject {
public:
    // Asked for the engine's interface, it answers with its dispatch
    // interface: the clients' typed proxy calls only Invoke.
    StandInEngine() : DispatchObject(&IID_IZuvoEng) {
        ze::CIntKey session;
        session.SetIntKey(kSessionKey);
        session.SetErrorCode(ze::ERROR_CODE_NONE);
        ze::CZuvoEngParser::IntKeyToVariant(session, &m_session);
        ze::CErrorCode none;
        none.SetErrorCode(ze::ERROR_CODE_NONE);
        ze::CZuvoEngParser::ErrorCodeToVariant(none, &m_done);
        ze::CZuvoEngParser::TechWinReportToVariant(Report(), &m_report);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (id == kInit) return VariantCopy(result, &m_session);
        if (id == kGetTechWinReport) return VariantCopy(result, &m_report);
        return VariantCopy(result, &m_done);
    }

private:
    ~StandInEngine() override = default;
    CComVariant m_session;
    CComVariant m_done;
    CComVariant m_report;
};

int RunStandInEngine() { return zuvo::bench::ServeClassWhileRootExists<StandInEngine>(CLSID_ZuvoEng); }

// ---- the client ----

std::atomic<unsigned> g_callbacks{0};
std::atomic<size_t> g_lastRecords{0};

void OnTechWin(const ze::CTechWinReport& report) {
    g_lastRecords.store(Records(report), std::memory_order_relaxed);
    g_callbacks.fetch_add(1, std::memory_order_release);
    g_callbacks.notify_all();
}

HANDLE g_techWinEvent = nullptr;

void BM_TechWinEventToCallback1000(benchmark::State& state) {
    for (auto _ : state) {
        const unsigned before = g_callbacks.load(std::memory_order_acquire);
        SetEvent(g_techWinEvent);
        g_callbacks.wait(before, std::memory_order_acquire);
    }
    if (g_lastRecords != kRecords) state.SkipWithError("the callback did not get every record");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}

void BM_Baseline_BareProxyTechWinReport1000(benchmark::State& state) {
    ze::CIntKey in;
    in.SetIntKey(kSessionKey);
    size_t records = 0;
    for (auto _ : state) {
        ze::CTechWinReport out;
        if (!ze::CZuvoEngInt::GetInstance().IntGetTechWinReport(in, &out)) {
            state.SkipWithError("IntGetTechWinReport failed");
            break;
        }
        records = Records(out);
        benchmark::DoNotOptimize(out);
    }
    if (records != kRecords) state.SkipWithError("the answer does not hold every record");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}

BENCHMARK(BM_TechWinEventToCallback1000)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Baseline_BareProxyTechWinReport1000)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kServerFlag) == 0) return RunStandInEngine();
    BenchFolder root;
    zuvo::bench::PointOutsideHostsAtNothing();
    // The stand-in serves the engine's class in this root: where it cannot
    // (say, the services folder is refused), no session can open, and this
    // says why.
    if (std::string why = zuvo::com::ClassServingProblem(CLSID_ZuvoEng); !why.empty()) {
        std::fprintf(stderr, "the engine's class cannot be served in this root: %s\n", why.c_str());
        return 2;
    }
    const std::string self = zuvo::bench::SelfPath();
    if (self.empty() || !zuvo::bench::RegisterLocalServer(CLSID_ZuvoEng, self, kServerFlag)) return 2;

    CInsiderApiSingleton& sdk = CInsiderApiSingleton::GetInstance();
    if (!CInsiderApiSingleton::IsInitialized() || sdk.SessionKey() != kSessionKey) {
        std::fprintf(stderr, "the internal session did not open\n");
        return 3;
    }
    sdk.SetCallbackTechWin(&OnTechWin);
    if (!sdk.RegisterCallbacks()) {
        std::fprintf(stderr, "the callbacks did not register\n");
        return 3;
    }
    g_techWinEvent = CreateEventW(nullptr, FALSE, FALSE, zuvo::test::CallbackEventName(20, kSessionKey).c_str());

    benchmark::Initialize(&argc, argv);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();

    CInsiderApiSingleton::Terminate();
    CloseHandle(g_techWinEvent);
    return measured ? 0 : 1;
}
