// The community logic's handling of a users-with-location reply (type 8025)
// of 500 users, without pictures (so no file is written):
// BM_CapLogicUsersLocation500 decodes and verifies the reply as the
// transport does, then hands it to CCapLogic::HandleCapASyncMsg, which
// stores every user in CUsersMan, names the user's own large picture and
// frees the reply. BM_Baseline_UsersLocationDecode500 does the stand-in's
// decoding of the same bytes alone: decoded, verified, every user's record
// read (GetUserInfo), the reply freed.
// Goal: at most 1.5 times the baseline (the store's own work at most half
// the decoding's), in CPU time and in wall time.
//
//   bench_cap_logic --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CCapLogic.h"
#include "CCapUsersDataLocationRes.h"
#include "CCommunityStores.h"
#include "CUserPrefs.h"
#include "support/UsersLocationReply.h"

namespace {

constexpr unsigned kLogicUsers = 500;

// Users 1000-1499 with their locations, no pictures; four-byte count.
const std::string& UsersReply() {
    static const std::string bytes = zuvo::bench::UsersLocationReply(kLogicUsers);
    return bytes;
}

// As the transport makes it: decoded with a four-byte count, verified.
CCapUsersDataLocationRes* DecodeUsers(const std::string& bytes) {
    auto* res = new CCapUsersDataLocationRes();
    res->SetMsgId(8025);
    if (!res->DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                          32) ||
        !res->VerifyData()) {
        delete res;
        return nullptr;
    }
    return res;
}

BenchFolder& LogicRoot() {
    static BenchFolder root;
    return root;
}

void BM_CapLogicUsersLocation500(benchmark::State& state) {
    LogicRoot();
    CUserPrefs::GetInstance().SetUserID(41);
    const std::string& bytes = UsersReply();
    CCapLogic& logic = CCapLogic::GetInstance();
    for (auto _ : state) {
        CCapUsersDataLocationRes* res = DecodeUsers(bytes);
        if (!res) {
            state.SkipWithError("the reply was refused");
            break;
        }
        logic.HandleCapASyncMsg(NStatusDefs::CAP_STATUS_OK, reinterpret_cast<LPARAM>(res));
    }
    if (CUsersMan::GetInstance().GetUsersMap()->size() != kLogicUsers) state.SkipWithError("users not stored");
}
BENCHMARK(BM_CapLogicUsersLocation500);

void BM_Baseline_UsersLocationDecode500(benchmark::State& state) {
    const std::string& bytes = UsersReply();
    std::vector<CApUsersDataLocationInfo> records(kLogicUsers);
    for (auto _ : state) {
        CCapUsersDataLocationRes* res = DecodeUsers(bytes);
        if (!res) {
            state.SkipWithError("the reply was refused");
            break;
        }
        const unsigned n = res->GetNumUsers();
        for (unsigned i = 0; i < n; ++i) records[i] = res->GetUserInfo(i);
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
        delete res;
    }
}
BENCHMARK(BM_Baseline_UsersLocationDecode500);

}  // namespace

ZUVO_BENCH_MAIN();
