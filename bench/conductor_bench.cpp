// The desktop model's lookup by BSSID over an access-point list of 500
// records (GetAPByMac: the model's recursive lock, a walk of the list in key
// order, a counted reference handed back) against the fastest plain form of
// the same work: the same 500 records as counted references in a vector,
// scanned under a std::mutex, the found one handed back as a counted
// reference (BM_Baseline_VectorScanUnderMutex500). Both look up the same
// addresses in the same order, every record in turn. Goal: at most 1.5
// times the baseline, in CPU time and in wall time.
//
//   bench_conductor --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

#include "BenchMain.h"
#include "CConductorDatabase.h"

namespace {

constexpr int kRecords = 500;

CMacAddr BenchMac(int i) {
    CMacAddr mac;
    mac.SetMacAddress(0x00, 0x1a, 0x2b, 0x3c, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i));
    return mac;
}

// The records, made once and shared by both cases.
const std::vector<CRefCountPtr<SGuiAPInfo>>& BenchRecords() {
    static const std::vector<CRefCountPtr<SGuiAPInfo>> records = [] {
        std::vector<CRefCountPtr<SGuiAPInfo>> made;
        for (int i = 0; i < kRecords; ++i) {
            CRefCountPtr<SGuiAPInfo> ap(new SGuiAPInfo);
            ap->m_bssid = BenchMac(i);
            ap->m_availability = 2;
            made.push_back(ap);
        }
        return made;
    }();
    return records;
}

// The addresses looked up, in a fixed scattered order over every record.
const std::vector<CMacAddr>& BenchLookups() {
    static const std::vector<CMacAddr> lookups = [] {
        std::vector<CMacAddr> macs;
        for (int i = 0; i < kRecords; ++i) macs.push_back(BenchMac((i * 197) % kRecords));
        return macs;
    }();
    return lookups;
}

void BM_GetAPByMac500(benchmark::State& state) {
    CConductorDatabase model;
    model.SetGuiApInfoList(BenchRecords());
    const std::vector<CMacAddr>& lookups = BenchLookups();
    size_t next = 0;
    for (auto _ : state) {
        CRefCountPtr<SGuiAPInfo> found = model.GetAPByMac(lookups[next]);
        if (!found) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found.Get());
        if (++next == lookups.size()) next = 0;
    }
}
BENCHMARK(BM_GetAPByMac500);

struct BenchPlainList {
    std::mutex lock;
    std::vector<CRefCountPtr<SGuiAPInfo>> records;

    CRefCountPtr<SGuiAPInfo> Find(const CMacAddr& mac) {
        std::lock_guard<std::mutex> hold(lock);
        for (const auto& ap : records)
            if (ap->m_bssid == mac) return ap;
        return {};
    }
};

void BM_Baseline_VectorScanUnderMutex500(benchmark::State& state) {
    BenchPlainList list;
    list.records = BenchRecords();
    const std::vector<CMacAddr>& lookups = BenchLookups();
    size_t next = 0;
    for (auto _ : state) {
        CRefCountPtr<SGuiAPInfo> found = list.Find(lookups[next]);
        if (!found) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found.Get());
        if (++next == lookups.size()) next = 0;
    }
}
BENCHMARK(BM_Baseline_VectorScanUnderMutex500);

}  // namespace

ZUVO_BENCH_MAIN();
