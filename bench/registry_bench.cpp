// Speed goals of the registry settings and ini files: a registry value read
// through CProperty under 20 microseconds and a write under 200 microseconds
// (median, write-ahead log), and the read of one key from a 200-key ini
// file. Runs in a machine root of its own, removed at the end.
//
// The registry's own cost is measured against SQLite itself in the same
// process: a value read at most twice one prepared SELECT of a value, a
// write at most twice one prepared UPSERT, on a database of the same shape
// and settings (write-ahead log, normal sync) beside the registry's. Run
// with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
// and compare the medians of BM_PropertyRead with BM_SqliteSelect and of
// BM_PropertyWrite with BM_SqliteUpsert.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CProperty.h"
#include "platform/PrivateProfile.h"

namespace {

constexpr const WCHAR* kApp = u"Software\\Telvora\\Zuvo";

// Times each operation and reports the median of them ("median_us"), which
// is what the goals name; the mean time includes the log's checkpoints.
template <typename Op>
void TimeEach(benchmark::State& state, Op op) {
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        op();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(us.begin(), us.begin() + static_cast<ptrdiff_t>(us.size() / 2), us.end());
    state.counters["median_us"] = us[us.size() / 2];
}

void BM_PropertyRead(benchmark::State& state) {
    CProperty value(u"Diag Mode", DWORD{1}, true, kApp);
    TimeEach(state, [&] { benchmark::DoNotOptimize(static_cast<DWORD>(value)); });
}
BENCHMARK(BM_PropertyRead)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_PropertyWrite(benchmark::State& state) {
    CProperty value(u"Counter", kApp);
    DWORD n = 0;
    TimeEach(state, [&] { value.Set(++n); });
}
BENCHMARK(BM_PropertyWrite)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The baseline: one connection, the statements prepared once, each step its
// own (implicit) transaction, as the fastest use of SQLite does it.
class Baseline {
public:
    Baseline() {
        std::string path = std::string(std::getenv("ZUVO_ROOT")) + "/baseline.db";
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(m_db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
                     " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold));"
                     "INSERT OR REPLACE INTO vals VALUES(7, 'diag mode', 'Diag Mode', 4, x'01000000');",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(m_db, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2", -1,
                           SQLITE_PREPARE_PERSISTENT, &m_select, nullptr);
        sqlite3_prepare_v3(m_db,
                           "INSERT INTO vals(key, fold, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                           "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data",
                           -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr);
    }
    ~Baseline() {
        sqlite3_finalize(m_select);
        sqlite3_finalize(m_upsert);
        sqlite3_close_v2(m_db);
    }
    DWORD Select() {
        sqlite3_bind_int64(m_select, 1, 7);
        sqlite3_bind_text(m_select, 2, "diag mode", -1, SQLITE_STATIC);
        DWORD v = 0;
        if (sqlite3_step(m_select) == SQLITE_ROW && sqlite3_column_bytes(m_select, 1) == 4)
            std::memcpy(&v, sqlite3_column_blob(m_select, 1), 4);
        sqlite3_reset(m_select);
        return v;
    }
    void Upsert(DWORD v) {
        sqlite3_bind_int64(m_upsert, 1, 7);
        sqlite3_bind_text(m_upsert, 2, "counter", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_upsert, 3, "Counter", -1, SQLITE_STATIC);
        sqlite3_bind_int64(m_upsert, 4, 4);
        sqlite3_bind_blob(m_upsert, 5, &v, sizeof v, SQLITE_STATIC);
        sqlite3_step(m_upsert);
        sqlite3_reset(m_upsert);
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
};

Baseline& TheBaseline() {
    static Baseline b;
    return b;
}

void BM_SqliteSelect(benchmark::State& state) {
    Baseline& b = TheBaseline();
    TimeEach(state, [&] { benchmark::DoNotOptimize(b.Select()); });
}
BENCHMARK(BM_SqliteSelect)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_SqliteUpsert(benchmark::State& state) {
    Baseline& b = TheBaseline();
    DWORD n = 0;
    TimeEach(state, [&] { b.Upsert(++n); });
}
BENCHMARK(BM_SqliteUpsert)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_IniReadOneKeyOf200(benchmark::State& state) {
    std::string folder = std::string(std::getenv("ZUVO_ROOT")) + "/c/bench";
    std::filesystem::create_directories(folder);
    {
        std::ofstream ini(folder + "/big.ini", std::ios::binary);
        for (int s = 0; s < 4; ++s) {
            ini << "[Section" << s << "]\r\n";
            for (int k = 0; k < 50; ++k) ini << "Key" << k << "=value of key " << k << " in section " << s << "\r\n";
        }
    }
    WCHAR buf[257];
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileStringW(u"Section3", u"Key49", u"", buf, 256, u"C:\\bench\\big.ini"));
}
BENCHMARK(BM_IniReadOneKeyOf200)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    BenchFolder root;
    benchmark::Initialize(&argc, argv);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    return measured ? 0 : 1;
}
