// Speed goals of the access-point database:
// - merging a scan of 200 known access points into a knowledge base of
//   10,000 records (the merge, the aging walk over every record and the
//   rebuilt auto-connect list: BM_MergeScan) takes at most 3 times a flat
//   array of the merge's fields with a hash index by BSSID doing the same 200
//   updates and the same aging walk (BM_MergeScanFlatBaseline). The hash map
//   of records updated and walked the same way (BM_MergeScanHashMap) is
//   shown beside them. The three are separate cases, to be run interleaved:
//       --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//   Heap: every container of all three is built and grown before the timed
//   loop, and none of them allocates while it runs; the counter
//   "allocs_per_merge" counts the allocations our merge makes (goal: 0), so
//   page faults of fresh heap do not enter the times. Compare CPU time first:
//   wall time on this machine swings with other work.
// - ordering 1,000 candidates, against a stable sort of the same records by
//   precomputed keys ("order_vs_sort", goal <= 5).
// Memory per record ("bytes_per_record": how much the process's resident
// memory grows while 10,000 records are made) is reported beside the
// record's own size ("record_size").
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CAPDatabase.h"
#include "CMeasurementParams.h"
#include "CRuntimeDatabase.h"
#include "NFileOpers.h"

// Every allocation of the program (the libraries' too) is counted, so a case
// can say how many its timed work made.
namespace {
std::atomic<unsigned long long> g_allocations{0};
}
#define BENCH_EXPORT __attribute__((visibility("default")))
BENCH_EXPORT void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
BENCH_EXPORT void* operator new[](size_t size) { return operator new(size); }
BENCH_EXPORT void* operator new(size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
BENCH_EXPORT void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
BENCH_EXPORT void operator delete(void* p) noexcept { std::free(p); }
BENCH_EXPORT void operator delete[](void* p) noexcept { std::free(p); }
BENCH_EXPORT void operator delete(void* p, size_t) noexcept { std::free(p); }
BENCH_EXPORT void operator delete[](void* p, size_t) noexcept { std::free(p); }
BENCH_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
BENCH_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

class CAPDatabaseProbe {
public:
    static std::unique_ptr<CAPDatabase> Make() { return std::unique_ptr<CAPDatabase>(new CAPDatabase()); }
    static void CreateAutoConnectList(CAPDatabase& db) { db.CreateAutoConnectList(); }
};

namespace {

using Clock = std::chrono::steady_clock;

struct Workspace {
    BenchFolder folder;
    std::filesystem::path root = folder.path();
    Workspace() {
        NFileOpers::GetInstallPath();
        CMeasurementParams params;
        params.SetCoreValues();
        params.SetNMaxAging(1000);  // nothing ages out while the benchmark runs
        CRuntimeDatabase::GetInstance().SetMeasurementParams(params, false);
        CRuntimeDatabase::GetInstance().SetAutoOther(true);
    }
};

SWiFiApInfo Entry(unsigned i, int rssi) {
    SWiFiApInfo e;
    std::string ssid = "net" + std::to_string(i % 997);
    std::memcpy(e.m_ssid, ssid.data(), ssid.size());
    e.m_bssid[0] = 0x02;
    e.m_bssid[2] = static_cast<unsigned char>(i >> 24);
    e.m_bssid[3] = static_cast<unsigned char>(i >> 16);
    e.m_bssid[4] = static_cast<unsigned char>(i >> 8);
    e.m_bssid[5] = static_cast<unsigned char>(i);
    e.m_rssi = rssi;
    e.m_encType = i % 4 == 0 ? ENC_TYPE_AES : ENC_TYPE_NONE;
    return e;
}

UINT64 Key(const SWiFiApInfo& e) {
    UINT64 k = 0;
    for (unsigned char b : e.m_bssid) k = k << 8 | b;
    return k;
}

// The baselines' record: the fields a merge of a known access point touches.
struct PlainRecord {
    unsigned char ssid[32];
    LONG average = 0, last = 0;
    BYTE aging = 0;
    bool seen = false;
    EEncType enc = ENC_TYPE_NONE;
};

constexpr unsigned kRecords = 10000;
constexpr unsigned kScanSize = 200;
constexpr uint32_t kMaxAging = 1000;  // as the workspace sets: nothing ages out

// The eight scans the cases cycle through: 200 of the 10,000 access points
// each, with changing signals.
const std::vector<std::vector<SWiFiApInfo>>& Scans() {
    static const std::vector<std::vector<SWiFiApInfo>> scans = [] {
        std::vector<std::vector<SWiFiApInfo>> out(8);
        for (unsigned s = 0; s < out.size(); ++s)
            for (unsigned i = 0; i < kScanSize; ++i)
                out[s].push_back(Entry(i * 50 + s, -40 - static_cast<int>((i + s) % 40)));
        return out;
    }();
    return scans;
}

// One merged entry, as a baseline does it.
inline void Update(PlainRecord& r, const SWiFiApInfo& e) {
    r.average = (r.average * 75 + 25 * e.m_rssi) / 100;
    r.enc = e.m_encType;
    std::memcpy(r.ssid, e.m_ssid, 32);
    r.last = e.m_rssi;
    r.aging = 0;
    r.seen = true;
}

// One record's step of the aging walk; false: it expired.
inline bool Age(PlainRecord& r) {
    if (!r.seen && ++r.aging > kMaxAging) return false;
    r.seen = false;
    return true;
}

// Fills a database of n records through scans of 200.
std::unique_ptr<CAPDatabase> Knowledge(unsigned n) {
    auto db = CAPDatabaseProbe::Make();
    for (unsigned first = 0; first < n; first += 200) {
        std::vector<SWiFiApInfo> scan;
        for (unsigned i = first; i < first + 200 && i < n; ++i)
            scan.push_back(Entry(i, -40 - static_cast<int>(i % 40)));
        db->StoreScanResults(scan, nullptr, {});
    }
    return db;
}

void BM_MergeScan(benchmark::State& state) {
    Workspace w;
    auto db = Knowledge(kRecords);
    const auto& scans = Scans();
    // Each scan once, so that every container has grown to its size.
    for (const auto& scan : scans) db->StoreScanResults(scan, nullptr, {});
    unsigned round = 0;
    const unsigned long long before = g_allocations.load();
    for (auto _ : state) db->StoreScanResults(scans[round++ % scans.size()], nullptr, {});
    state.counters["allocs_per_merge"] = static_cast<double>(g_allocations.load() - before) /
                                         static_cast<double>(state.iterations());
    state.counters["records"] = db->GetApNum();
}
BENCHMARK(BM_MergeScan)->Unit(benchmark::kMicrosecond);

// The fastest plain form: the records in one array, a hash index from BSSID
// to position (reserved for every record), and the aging walk over the array
// collecting the fresh records and the expired ones as ours does.
void BM_MergeScanFlatBaseline(benchmark::State& state) {
    std::vector<PlainRecord> records(kRecords);
    std::unordered_map<UINT64, uint32_t> index;
    index.reserve(kRecords);
    for (unsigned i = 0; i < kRecords; ++i) {
        SWiFiApInfo e = Entry(i, -50);
        std::memcpy(records[i].ssid, e.m_ssid, 32);
        index.emplace(Key(e), i);
    }
    std::vector<PlainRecord*> fresh, expired;
    fresh.reserve(kRecords);
    expired.reserve(kRecords);
    const auto& scans = Scans();
    unsigned round = 0;
    for (auto _ : state) {
        const auto& scan = scans[round++ % scans.size()];
        for (const SWiFiApInfo& e : scan) {
            auto found = index.find(Key(e));
            if (found != index.end()) Update(records[found->second], e);
        }
        fresh.clear();
        expired.clear();
        for (PlainRecord& r : records) {
            if (!Age(r)) expired.push_back(&r);
            else if (r.aging == 0) fresh.push_back(&r);
        }
        benchmark::DoNotOptimize(fresh.data());
        benchmark::DoNotOptimize(expired.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MergeScanFlatBaseline)->Unit(benchmark::kMicrosecond);

// The records in a hash map by BSSID, updated and walked the same way.
void BM_MergeScanHashMap(benchmark::State& state) {
    std::unordered_map<UINT64, PlainRecord> plain;
    for (unsigned i = 0; i < kRecords; ++i) {
        SWiFiApInfo e = Entry(i, -50);
        PlainRecord r;
        std::memcpy(r.ssid, e.m_ssid, 32);
        plain.emplace(Key(e), r);
    }
    std::vector<PlainRecord*> fresh, expired;
    fresh.reserve(kRecords);
    expired.reserve(kRecords);
    const auto& scans = Scans();
    unsigned round = 0;
    for (auto _ : state) {
        const auto& scan = scans[round++ % scans.size()];
        for (const SWiFiApInfo& e : scan) {
            auto found = plain.find(Key(e));
            if (found != plain.end()) Update(found->second, e);
        }
        fresh.clear();
        expired.clear();
        for (auto& [key, r] : plain) {
            if (!Age(r)) expired.push_back(&r);
            else if (r.aging == 0) fresh.push_back(&r);
        }
        benchmark::DoNotOptimize(fresh.data());
        benchmark::DoNotOptimize(expired.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MergeScanHashMap)->Unit(benchmark::kMicrosecond);

void BM_OrderCandidates(benchmark::State& state) {
    Workspace w;
    auto db = CAPDatabaseProbe::Make();
    {
        std::vector<SWiFiApInfo> scan;
        for (unsigned i = 0; i < 1000; ++i) scan.push_back(Entry(i, -40 - static_cast<int>(i % 40)));
        db->StoreScanResults(scan, nullptr, {});
    }
    // The same records with their sort keys computed once, the fastest way.
    std::vector<std::pair<std::tuple<int, int, int, int>, const SAPInfo*>> plain;
    for (const auto& [bssid, r] : db->GetAPInfoMap_WithoutLock())
        plain.push_back({{r->m_runtime.GetIsPrefered() ? 0 : 1, CAPDatabase::GetApGroup(r) == CON_TYPE_INTERNET ? 0 : 1,
                          r->IsHotspotGate() ? 0 : 1, -r->m_runtime.GetUpdatedSystemQuality()},
                         r});
    double ours = 0, base = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        CAPDatabaseProbe::CreateAutoConnectList(*db);
        auto t1 = Clock::now();
        auto copy = plain;
        std::stable_sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(copy.data());
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        base += std::chrono::duration<double>(t2 - t1).count();
    }
    std::vector<SAPInfo*> list;
    db->GetAutoConnectList(&list);
    state.counters["candidates"] = static_cast<double>(list.size());
    state.counters["ours_us"] = ours / state.iterations() * 1e6;
    state.counters["sort_us"] = base / state.iterations() * 1e6;
    state.counters["order_vs_sort"] = ours / base;
}
BENCHMARK(BM_OrderCandidates)->Unit(benchmark::kMicrosecond);

void BM_MemoryPerRecord(benchmark::State& state) {
    Workspace w;
    for (auto _ : state) {
        // The process's resident memory: the heap and the blocks the
        // database maps for its records alike.
        auto used = [] {
            long pages = 0, resident = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
                std::fclose(f);
            }
            return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
        };
        size_t before = used();
        auto db = Knowledge(10000);
        size_t after = used();
        state.counters["bytes_per_record"] = static_cast<double>(after - before) / 10000;
        state.counters["record_size"] = static_cast<double>(sizeof(SAPInfo));
    }
}
BENCHMARK(BM_MemoryPerRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_BENCH_MAIN();
