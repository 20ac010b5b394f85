// Speed goal of the Cap library (at most 2x the baseline):
// - BM_CapUsersLocationRead: a users-with-location reply (type 8025, a
//   four-byte element count) carrying 500 users decoded (DeSerialize),
//   verified (VerifyData, which indexes the users once) and every user's
//   record read (GetUserInfo), against BM_CapUsersLocationPlainBaseline, which walks
//   the same bytes, checks each element's bounds and copies each field of
//   each user into the same record with memcpy.
// Run with repetitions and --benchmark_enable_random_interleaving=true; both
// CPU and wall time are reported. The records are read into kept records, as
// the community stores read them. Where the time goes (perf): the response's
// copy of the reply (it owns its bytes), the one walk that checks and enters
// each element, the text fields' length scans and the rules' check.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "CApUsersDataLocationInfo.h"
#include "CCapUsersDataLocationRes.h"
#include "support/UsersLocationReply.h"

namespace {

constexpr unsigned kUsers = 500;

const std::string& Reply() {
    static const std::string bytes = zuvo::bench::UsersLocationReply(kUsers);
    return bytes;
}

void BM_CapUsersLocationRead(benchmark::State& state) {
    const std::string& bytes = Reply();
    std::vector<CApUsersDataLocationInfo> records(kUsers);
    for (auto _ : state) {
        CCapUsersDataLocationRes res;
        res.SetMsgId(8025);
        bool ok = res.DeSerialize(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<unsigned>(bytes.size()), 32) &&
                  res.VerifyData();
        const unsigned n = res.GetNumUsers();
        // Into the kept records, as the community stores read a reply.
        for (unsigned i = 0; i < n; ++i) res.GetUserInfo(i, records[i]);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CapUsersLocationRead);

// The same reading done by hand: bounds of each element checked, each field
// copied with memcpy, texts cut at their zero byte.
void BM_CapUsersLocationPlainBaseline(benchmark::State& state) {
    const std::string& bytes = Reply();
    std::vector<CApUsersDataLocationInfo> records(kUsers);
    for (auto _ : state) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t size = bytes.size();
        uint32_t count = 0;
        std::memcpy(&count, data, 4);
        size_t at = 4;
        unsigned n = 0;
        bool ok = true;
        for (uint32_t e = 0; ok && e < count; ++e) {
            if (size - at < 4) {
                ok = false;
                break;
            }
            uint16_t id, length;
            std::memcpy(&id, data + at, 2);
            std::memcpy(&length, data + at + 2, 2);
            if (length < 4 || length > size - at) {
                ok = false;
                break;
            }
            if (id == 46 && length == 174 && n < kUsers) {
                const unsigned char* p = data + at + 4;
                CApUsersDataLocationInfo& r = records[n++];
                std::memcpy(&r.m_userId, p, 4);
                const size_t nick = strnlen(reinterpret_cast<const char*>(p + 4), 32);
                std::memcpy(r.m_nickName, p + 4, nick);
                r.m_nickName[nick] = 0;
                r.m_profileCode = p[36];
                const size_t tag = strnlen(reinterpret_cast<const char*>(p + 37), 64);
                std::memcpy(r.m_tagLine, p + 37, tag);
                r.m_tagLine[tag] = 0;
                r.m_profileValue = p[101];
                std::memcpy(&r.m_latitude, p + 102, 8);
                std::memcpy(&r.m_longitude, p + 110, 8);
                std::memcpy(&r.m_extra1, p + 118, 4);
                std::memcpy(&r.m_extra2, p + 122, 4);
                std::memcpy(&r.m_relation, p + 126, 4);
                std::memcpy(&r.m_presence, p + 130, 4);
                std::memcpy(&r.m_location, p + 134, 4);
                std::memcpy(r.m_ssid, p + 138, 32);
            }
            at += length;
        }
        ok = ok && at == size;
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CapUsersLocationPlainBaseline);

}  // namespace

ZUVO_BENCH_MAIN();
