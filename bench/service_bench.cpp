// Speed goals of the engine core (run interleaved:
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true;
// medians, wall and CPU both reported):
// - GetSeenApList over a knowledge base of 1,000 access points
//   (BM_GetSeenApList1000) takes at most 1.2 times building the same CApInfo
//   records in one walk of the map under CAPInfoMapLocker without the
//   session check, the engine's hold or the class filter
//   (BM_Baseline_ApInfoWalk1000);
// - the session check of utils::CheckInput with 1,000 open sessions
//   (BM_CheckInput1000Sessions) takes at most 1.5 times a std::map lookup of
//   the same keys under a mutex (BM_Baseline_MapLookupUnderMutex1000).
// The engine core runs on a machine root of the program's own, without a
// Wi-Fi adapter (the engine starts without its driver and scans nothing), so
// the knowledge base holds exactly the access points the program stores.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CAPDatabase.h"
#include "CClientSessions.h"
#include "CMeasurementParams.h"
#include "CRuntimeDatabase.h"
#include "CZuvoEngInt.h"
#include "SAPInfo.h"
#include "ZuvoEngUtils.h"
#include "zuvoeng/ZuvoEngValues.h"
#include "support/EngineCoreSetup.h"

namespace {

namespace ze = zuvo::zuvoeng;

constexpr unsigned kAccessPoints = 1000;
constexpr unsigned kSessions = 1000;

// The engine core started once for the program, with 1,000 access points
// and 1,000 sessions; the first session's key.
struct Engine {
    BenchFolder root;
    std::vector<std::string> keys;

    Engine() {
        ze::CZuvoEngInt& core = zuvo::bench::StartEngineCore();
        std::vector<SWiFiApInfo> scan;
        for (unsigned i = 0; i < kAccessPoints; ++i) scan.push_back(zuvo::bench::ScanEntry(i));
        CAPDatabase::GetInstance().StoreScanResults(scan, nullptr, {});
        for (unsigned i = 0; i < kSessions; ++i) {
            ze::CIntKey in;
            in.SetIntKey("bench-client");
            ze::CIntKey out;
            if (core.Init(in, &out)) keys.push_back(out.GetIntKey());
        }
    }
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

void BM_GetSeenApList1000(benchmark::State& state) {
    Engine& engine = TheEngine();
    ze::CApType in;
    in.SetIntKey(engine.keys.at(0));
    in.SetApType(ze::AP_TYPE_NONE);
    size_t listed = 0;
    for (auto _ : state) {
        ze::CApInfoVec out;
        ze::CZuvoEngInt::GetInstance().GetSeenApList(in, &out);
        listed = out.GetApInfoVec().size();
        benchmark::DoNotOptimize(out);
    }
    if (listed != kAccessPoints) state.SkipWithError("the list does not hold every access point");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAccessPoints));
}
BENCHMARK(BM_GetSeenApList1000);

// The baseline: the same records built in one walk under the locker.
void BM_Baseline_ApInfoWalk1000(benchmark::State& state) {
    TheEngine();
    size_t listed = 0;
    for (auto _ : state) {
        ze::CApInfoVec out;
        std::vector<ze::CApInfo> list;
        {
            CAPInfoMapLocker locker;
            for (const auto& entry : CAPDatabase::GetInstance().GetAPInfoMap_WithoutLock()) {
                ze::CApInfo record;
                if (ze::utils::CreateApInfo(entry.second, &record)) list.push_back(std::move(record));
            }
            out.SetApInfoVec(list);
        }
        listed = out.GetApInfoVec().size();
        benchmark::DoNotOptimize(out);
    }
    if (listed != kAccessPoints) state.SkipWithError("the list does not hold every access point");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAccessPoints));
}
BENCHMARK(BM_Baseline_ApInfoWalk1000);

void BM_CheckInput1000Sessions(benchmark::State& state) {
    Engine& engine = TheEngine();
    const ze::CErrorCode output;
    size_t i = 0;
    for (auto _ : state) {
        const ze::EERROR_CODE code = ze::utils::CheckInput(true, engine.keys[i++ % engine.keys.size()], true, &output,
                                                           false);
        benchmark::DoNotOptimize(code);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CheckInput1000Sessions);

// The baseline: the same keys looked up in a map under a mutex.
void BM_Baseline_MapLookupUnderMutex1000(benchmark::State& state) {
    Engine& engine = TheEngine();
    std::mutex lock;
    std::map<std::string, bool> sessions;
    for (const std::string& key : engine.keys) sessions[key] = false;
    size_t i = 0;
    for (auto _ : state) {
        bool found;
        {
            std::lock_guard<std::mutex> hold(lock);
            found = sessions.find(engine.keys[i++ % engine.keys.size()]) != sessions.end();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Baseline_MapLookupUnderMutex1000);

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
