// Speed goal of choosing the next candidate: ConnectionMgr::SelectNextCandidate
// over an auto-connect list of 1,000 access points of which all but the last
// were tried in this round, against a walk of the same list calling only
// CAPDatabase::IsAPAutoConnect (goal: at most 1.5x the baseline's time).
// Each iteration undoes what the choice changed (the chosen record's
// selected flag and the roam index).
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// and compare the _median rows of the pair (Time is wall, CPU the process's).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CAPDatabase.h"
#include "CRuntimeDatabase.h"
#include "ConnectionMgr.h"
#include "SAPInfo.h"

namespace {

constexpr int kAccessPoints = 1000;

// A knowledge base of open networks, all of them candidates, and its list.
struct Round {
    BenchFolder root;
    std::vector<SAPInfo*> list;
    Round() {
        CRuntimeDatabase::GetInstance().SetAutoOther(true);
        std::vector<SWiFiApInfo> scan(kAccessPoints);
        for (int i = 0; i < kAccessPoints; ++i) {
            const std::string name = "Net" + std::to_string(i);
            std::memcpy(scan[i].m_ssid, name.data(), name.size());
            const unsigned char bssid[6] = {
                0x0a, 0, 0, 0, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i)};
            std::memcpy(scan[i].m_bssid, bssid, sizeof bssid);
            scan[i].m_rssi = -40 - i % 50;
        }
        CAPDatabase& aps = CAPDatabase::GetInstance();
        aps.StoreScanResults(scan, nullptr, {});
        aps.GetAutoConnectList(&list);
        // Every candidate but the last was tried in this round.
        for (size_t i = 0; i + 1 < list.size(); ++i) list[i]->m_runtime.SetRoamConnectTrialFlag(true);
    }
};

Round& TheRound() {
    static Round round;
    return round;
}

void BM_SelectNextCandidateLastUntried(benchmark::State& state) {
    Round& round = TheRound();
    if (round.list.size() != static_cast<size_t>(kAccessPoints)) {
        state.SkipWithError("the auto-connect list is not complete");
        return;
    }
    ConnectionMgr& manager = ConnectionMgr::GetInstance();
    for (auto _ : state) {
        SAPInfo* chosen = manager.SelectNextCandidate(round.list);
        benchmark::DoNotOptimize(chosen);
        if (chosen) chosen->m_runtime.SetIsSelected(false);
        manager.SetRoamIndex(1);
    }
}
BENCHMARK(BM_SelectNextCandidateLastUntried);

void BM_Baseline_AutoConnectWalk(benchmark::State& state) {
    Round& round = TheRound();
    CAPDatabase& aps = CAPDatabase::GetInstance();
    for (auto _ : state) {
        SAPInfo* chosen = nullptr;
        for (SAPInfo* ap : round.list)
            if (aps.IsAPAutoConnect(ap)) chosen = ap;
        benchmark::DoNotOptimize(chosen);
    }
}
BENCHMARK(BM_Baseline_AutoConnectWalk);

}  // namespace

ZUVO_BENCH_MAIN();
