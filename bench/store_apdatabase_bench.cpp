// Speed goals of the access-point database, each against a plain container
// doing the same work in the same run (goal: ratio <= 5):
// - merging a scan of 200 known access points into a knowledge base of
//   10,000 records (the merge, the aging walk over every record and the
//   rebuilt auto-connect list), against a hash map updated for the same 200
//   entries and walked once for the aging ("merge_vs_hashmap");
// - ordering 1,000 candidates, against a stable sort of the same records by
//   precomputed keys ("order_vs_sort").
// Memory per record ("bytes_per_record") is reported beside the record's own
// size ("record_size").
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "BenchFolder.h"
#include "CAPDatabase.h"
#include "CMeasurementParams.h"
#include "CRuntimeDatabase.h"
#include "NFileOpers.h"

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

// The plain baseline's record: the fields a merge touches.
struct PlainRecord {
    unsigned char ssid[32];
    LONG average = 0, last = 0;
    BYTE aging = 0;
    bool seen = false;
    EEncType enc = ENC_TYPE_NONE;
};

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
    auto db = Knowledge(10000);
    std::unordered_map<UINT64, PlainRecord> plain;
    for (unsigned i = 0; i < 10000; ++i) {
        SWiFiApInfo e = Entry(i, -50);
        PlainRecord r;
        std::memcpy(r.ssid, e.m_ssid, 32);
        plain.emplace(Key(e), r);
    }
    std::vector<std::vector<SWiFiApInfo>> scans(8);
    for (unsigned s = 0; s < scans.size(); ++s)
        for (unsigned i = 0; i < 200; ++i) scans[s].push_back(Entry(i * 50 + s, -40 - static_cast<int>((i + s) % 40)));
    double ours = 0, base = 0;
    unsigned round = 0;
    for (auto _ : state) {
        const auto& scan = scans[round++ % scans.size()];
        auto t0 = Clock::now();
        db->StoreScanResults(scan, nullptr, {});
        auto t1 = Clock::now();
        for (const SWiFiApInfo& e : scan) {
            PlainRecord& r = plain[Key(e)];
            r.average = (r.average * 75 + 25 * e.m_rssi) / 100;
            r.enc = e.m_encType;
            std::memcpy(r.ssid, e.m_ssid, 32);
            r.last = e.m_rssi;
            r.aging = 0;
            r.seen = true;
        }
        for (auto& [key, r] : plain) {
            if (!r.seen) ++r.aging;
            r.seen = false;
        }
        benchmark::DoNotOptimize(plain);
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        base += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_us"] = ours / state.iterations() * 1e6;
    state.counters["hashmap_us"] = base / state.iterations() * 1e6;
    state.counters["merge_vs_hashmap"] = ours / base;
}
BENCHMARK(BM_MergeScan)->Unit(benchmark::kMicrosecond);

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
        size_t before = mallinfo2().uordblks;
        auto db = Knowledge(10000);
        size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_record"] = static_cast<double>(after - before) / 10000;
        state.counters["record_size"] = static_cast<double>(sizeof(SAPInfo));
    }
}
BENCHMARK(BM_MemoryPerRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
