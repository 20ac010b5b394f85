// Speed goals of the registry settings and ini files: a registry value read
// through CProperty under 20 microseconds and a write under 200 microseconds
// (median, write-ahead log), and the read of one key from a 200-key ini
// file. Runs in a machine root of its own, removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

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
BENCHMARK(BM_PropertyRead)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_PropertyWrite(benchmark::State& state) {
    CProperty value(u"Counter", kApp);
    DWORD n = 0;
    TimeEach(state, [&] { value.Set(++n); });
}
BENCHMARK(BM_PropertyWrite)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_IniReadOneKeyOf200)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    setenv("ZUVO_ROOT", tmpl.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return 0;
}
