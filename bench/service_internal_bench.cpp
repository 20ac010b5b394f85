// Speed goals of the engine core's internal record operations (run
// interleaved:
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true;
// medians, wall and CPU both reported):
// - IntGetApList over a knowledge base of 10,000 access points, filled by
//   scans of 200 merged with StoreScanResults (BM_IntGetApList10000), takes
//   at most 1.1 times the same walk of the map under CAPInfoMapLocker
//   building each record with utils::CreateApInfoExt, without the session
//   check (BM_Baseline_ApInfoExtWalk10000);
// - IntGetTechWinReport of 1,000 stored technician-window reports
//   (BM_IntGetTechWinReport1000) takes at most 1.1 times
//   utils::CreateTechWinReport called on the same batch directly
//   (BM_Baseline_CreateTechWinReport1000). Each round's reports are made
//   (and, for the operation, stored) while the timer is paused: the
//   operation takes them over and the builder deletes them.
// The engine core runs on a machine root of the program's own, without a
// Wi-Fi adapter (the engine starts without its driver and scans nothing), so
// the knowledge base holds exactly the access points the program stores.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CAPDatabase.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CMeasurementParams.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "CZuvoEngInt.h"
#include "NCommonExports.h"
#include "SAPInfo.h"
#include "ZuvoEngUtils.h"
#include "zuvoeng/ZuvoEngValues.h"
#include "support/EngineCoreSetup.h"

namespace {

namespace ze = zuvo::zuvoeng;

constexpr unsigned kAccessPoints = 10000;
constexpr unsigned kScanSize = 200;
constexpr unsigned kReports = 1000;

// The engine core started once for the program, with 10,000 access points
// and one internal session.
struct Engine {
    BenchFolder root;
    std::string key;

    Engine() {
        ze::CZuvoEngInt& core = zuvo::bench::StartEngineCore();
        for (unsigned first = 0; first < kAccessPoints; first += kScanSize) {
            std::vector<SWiFiApInfo> scan;
            for (unsigned i = first; i < first + kScanSize; ++i) scan.push_back(zuvo::bench::ScanEntry(i));
            CAPDatabase::GetInstance().StoreScanResults(scan, nullptr, {});
        }
        ze::CIntKey in;
        in.SetIntKey(NCommonExports::BUILT_IN_CLIENT_KEY);
        in.SetIsInternal(true);
        ze::CIntKey out;
        if (core.Init(in, &out)) key = out.GetIntKey();
        else std::fprintf(stderr, "no internal session\n");
        CRuntimeDatabase::GetInstance().SetTechWinOpened(true);
    }
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

void BM_IntGetApList10000(benchmark::State& state) {
    Engine& engine = TheEngine();
    ze::CIntKey in;
    in.SetIntKey(engine.key);
    size_t listed = 0;
    for (auto _ : state) {
        ze::CApInfoExtVec out;
        ze::CZuvoEngInt::GetInstance().IntGetApList(in, &out);
        listed = out.GetApInfoExtVec().size();
        benchmark::DoNotOptimize(out);
    }
    if (listed != kAccessPoints) state.SkipWithError("the list does not hold every access point");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAccessPoints));
}
BENCHMARK(BM_IntGetApList10000)->Unit(benchmark::kMillisecond);

// The baseline: the same records built in one walk under the locker.
void BM_Baseline_ApInfoExtWalk10000(benchmark::State& state) {
    TheEngine();
    size_t listed = 0;
    for (auto _ : state) {
        ze::CApInfoExtVec out;
        std::vector<ze::CApInfoExt> list;
        {
            CAPInfoMapLocker locker;
            const auto& map = CAPDatabase::GetInstance().GetAPInfoMap_WithoutLock();
            list.reserve(map.size());
            for (const auto& entry : map) {
                ze::CApInfoExt record;
                if (ze::utils::CreateApInfoExt(entry.second, &record)) list.push_back(std::move(record));
            }
        }
        out.SetApInfoExtVec(std::move(list));
        listed = out.GetApInfoExtVec().size();
        benchmark::DoNotOptimize(out);
    }
    if (listed != kAccessPoints) state.SkipWithError("the list does not hold every access point");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAccessPoints));
}
BENCHMARK(BM_Baseline_ApInfoExtWalk10000)->Unit(benchmark::kMillisecond);

// 1,000 reports of the five kinds a technician window shows most, in turn.
std::vector<CC2AMsg*> Reports() {
    std::vector<CC2AMsg*> out;
    out.reserve(kReports);
    CSsid ssid;
    ssid = u"CoffeeShop";
    for (unsigned i = 0; i < kReports; ++i) {
        switch (i % 5) {
        case 0: {
            auto* web = new CC2AHTTPReportMsg();
            web->m_report.SetDescription(u"GET http://home.test/ 200");
            web->m_report.SetTime(u"10:00:01");
            out.push_back(web);
            break;
        }
        case 1: {
            auto* download = new CC2ADownloadReportMsg();
            download->m_report.SetDescription(u"SW: Host: [download.test], Path: [/upd/setup.exe]");
            download->m_report.SetTime(u"10:00:02");
            out.push_back(download);
            break;
        }
        case 2: {
            auto* driver = new CC2ADrvResReportMsg(static_cast<EDrvResReportState>(3));
            driver->m_report.SetAOID(static_cast<int>(i));
            driver->m_report.SetDetails(u"joined");
            driver->m_report.SetSSID(ssid);
            driver->m_report.SetStatus(7);
            driver->m_report.SetAOTime(250);
            out.push_back(driver);
            break;
        }
        case 3: {
            auto* server = new CC2AServerResReportMsg(static_cast<EServerResReportType>(2));
            server->m_report.SetData(i);
            out.push_back(server);
            break;
        }
        default: {
            auto* protocol = new CC2ACCMPReportMsg(REPORT_STATE_FINISHED);
            protocol->m_report.SetID(12);
            protocol->m_report.SetResult(0);
            protocol->m_report.SetDataSize(300);
            protocol->m_report.SetExpectedLen(300);
            protocol->m_report.SetReceivedCookie(u"HSID=bench");
            out.push_back(protocol);
            break;
        }
        }
    }
    return out;
}

size_t Rows(const ze::CTechWinReport& report) {
    return report.GetHttpReportVec().size() + report.GetDownloadReportVec().size() +
           report.GetDriverReportVec().size() + report.GetServerReportVec().size() +
           report.GetProtocolReportVec().size();
}

void BM_IntGetTechWinReport1000(benchmark::State& state) {
    Engine& engine = TheEngine();
    ze::CIntKey in;
    in.SetIntKey(engine.key);
    CTechWinDatabase& store = CTechWinDatabase::GetInstance();
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Only this round's reports (the engine may have added its own).
        store.ClearBaseReportList();
        for (CC2AMsg* report : Reports()) store.AddBaseReport(report);
        state.ResumeTiming();
        ze::CTechWinReport out;
        ze::CZuvoEngInt::GetInstance().IntGetTechWinReport(in, &out);
        rows = Rows(out);
        benchmark::DoNotOptimize(out);
    }
    if (rows < kReports) state.SkipWithError("the report does not hold every stored report");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kReports));
}
BENCHMARK(BM_IntGetTechWinReport1000)->Unit(benchmark::kMicrosecond);

// The baseline: the builder on the same batch, without the store and the
// session check.
void BM_Baseline_CreateTechWinReport1000(benchmark::State& state) {
    TheEngine();
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<CC2AMsg*> batch = Reports();
        state.ResumeTiming();
        ze::CTechWinReport out;
        ze::utils::CreateTechWinReport(std::move(batch), &out);
        rows = Rows(out);
        benchmark::DoNotOptimize(out);
    }
    if (rows != kReports) state.SkipWithError("the report does not hold every report");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kReports));
}
BENCHMARK(BM_Baseline_CreateTechWinReport1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool measured = ::zuvo::bench::RunBenchmarks();
    ::benchmark::Shutdown();
    // The engine stops before the program's singletons go.
    ze::CZuvoEngInt::GetInstance().Terminate();
    return measured ? 0 : 1;
}
