// Memory goal of the engine's knowledge base: after the scans of a machine
// with N access points in range, the engine process is resident in at most
// 1.15 times the records' own size plus 20 MB, the simulated machine's own
// model counted apart (a real machine does not carry it: its parsed model
// and its state file's text, measured by the heap they hold once the
// scenario is loaded). N is 1,000 and 10,000. The records are every record
// the knowledge base holds: the N of its map, and those its scans retired
// but keep for two more scans because a reader may still hold them (in this
// unchanging world a weak reading repeats exactly, is taken as stale, ages
// out and comes back as a new record, so about a quarter of the access
// points are held twice after the fourth scan).
// Each N runs in a process of its own (this program started again), so that
// one size's memory does not count in the other's; the process reads its own
// resident size from /proc/self/status after its scans and reports it with
// its peak. Counters (MB): rss (resident after the scans), peak, model (the
// machine's model), engine (rss - model), records, limit (1.15 * records +
// 20) and ratio (engine / limit; goal at most 1); retired (a count: the
// records held besides the map's). The retired records count as records:
// the goal bounds what holding a record costs beyond the record itself, and
// a retired record is held whole, as a record of the map is; how long they
// are held is the store's rule for its readers, not an overhead per record.
// After the table, one line per size gives the verdict.
// Run: bench_engine_memory (one iteration per size; repetitions add nothing).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchDeadline.h"
#include "BenchFolder.h"
#include "CAPDatabase.h"
#include "CDrvResource.h"
#include "SAPInfo.h"
#include "platform/MachineModel.h"

extern char** environ;

// The knowledge base's records retired by its scans and not yet freed.
class CAPDatabaseProbe {
public:
    static size_t Retired(const CAPDatabase& db) { return db.m_retired.size(); }
};

namespace {

constexpr const char* kChildFlag = "--zuvo-bench-memory-child";
// Scan reads after the first, as the engine's scan cycle makes them.
constexpr int kScans = 4;

std::string Machine(int accessPoints) {
    std::string text = R"({
  "delays": {"scanMs": 0, "associationMs": 0, "dhcpMs": 0},
  "adapters": [{"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
                "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}],
  "accessPoints": [)";
    for (int i = 0; i < accessPoints; ++i) {
        char entry[220];
        std::snprintf(entry, sizeof entry,
                      R"(%s{"ssid": "Net%05d", "bssid": "0a:00:00:%02x:%02x:%02x", "rssi": %d, "auth": "wpa2-psk",
                      "cipher": "ccmp", "key": "k%05d-secret"})",
                      i ? ",\n" : "", i, (i >> 16) & 255, (i >> 8) & 255, i & 255, -40 - i % 50, i);
        text += entry;
    }
    return text + "]\n}";
}

// A field of /proc/self/status in kB.
double StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atof(line.c_str() + n + 1);
    return -1;
}

double HeapInUse() {
    struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// The child: loads the machine, configures the engine's driver resource,
// scans, and prints "rss peak model records" in bytes.
int RunChild(int accessPoints) {
    BenchFolder root;
    const std::string scenario = (root.path() / "scenario.json").string();
    std::ofstream(scenario) << Machine(accessPoints);
    std::string error;
    const double heapBefore = HeapInUse();
    if (!zuvo::sim::LoadScenario(scenario, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // The model as every call of the machine holds it.
    auto model = zuvo::sim::Snapshot();
    const double modelBytes = HeapInUse() - heapBefore;
    model.reset();
    CDrvResource& driver = CDrvResource::GetInstance();
    if (!driver.Config()) {
        std::fprintf(stderr, "the driver resource did not configure\n");
        return 2;
    }
    const DWORD most = static_cast<DWORD>(accessPoints) + 64;
    driver.ScanRequest(most, SCAN_TYPE_START);
    for (int i = 0; i < kScans; ++i)
        if (driver.ScanRequest(most, SCAN_TYPE_COLLECT) != 0) {
            std::fprintf(stderr, "a scan read failed\n");
            return 2;
        }
    const unsigned held = CAPDatabase::GetInstance().GetApNum();
    if (held != static_cast<unsigned>(accessPoints)) {
        std::fprintf(stderr, "the knowledge base holds %u access points of %d\n", held, accessPoints);
        return 2;
    }
    const size_t retired = CAPDatabaseProbe::Retired(CAPDatabase::GetInstance());
    std::printf("%.0f %.0f %.0f %.0f %zu\n", StatusKb("VmRSS") * 1024, StatusKb("VmHWM") * 1024, modelBytes,
                static_cast<double>(held + retired) * sizeof(SAPInfo), retired);
    return 0;
}

// One line per measured size, printed after the table.
std::vector<std::string>& Verdicts() {
    static std::vector<std::string> lines;
    return lines;
}

void BM_EngineMemoryAfterScans(benchmark::State& state) {
    const int accessPoints = static_cast<int>(state.range(0));
    double rss = 0, peak = 0, model = 0, records = 0, retired = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) return zuvo::bench::FailRun(state, "no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string self = "/proc/self/exe", flag = kChildFlag, count = std::to_string(accessPoints);
        char* argv[] = {self.data(), flag.data(), count.data(), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            return zuvo::bench::FailRun(state, "the measuring process did not start");
        }
        std::string text;
        char buf[256];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf", &rss, &peak, &model, &records, &retired) != 5)
            return zuvo::bench::FailRun(state, "the measuring process failed (see its message above)");
    }
    constexpr double kMb = 1024.0 * 1024.0;
    const double engine = rss - model;
    const double limit = 1.15 * records + 20 * kMb;
    state.counters["rss_MB"] = rss / kMb;
    state.counters["peak_MB"] = peak / kMb;
    state.counters["model_MB"] = model / kMb;
    state.counters["engine_MB"] = engine / kMb;
    state.counters["records_MB"] = records / kMb;
    state.counters["limit_MB"] = limit / kMb;
    state.counters["ratio"] = engine / limit;
    state.counters["retired"] = retired;
    char verdict[200];
    std::snprintf(verdict, sizeof verdict,
                  "  %d access points: engine %.1f MB against the limit %.1f MB (1.15 x %.1f MB of records + 20 MB): "
                  "%.3f, goal %s\n",
                  accessPoints, engine / kMb, limit / kMb, records / kMb, engine / limit,
                  engine <= limit ? "met" : "MISSED");
    Verdicts().push_back(verdict);
}
BENCHMARK(BM_EngineMemoryAfterScans)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], kChildFlag) == 0) return RunChild(std::atoi(argv[2]));
    const int result = zuvo::bench::RunAll(argc, argv);
    if (!Verdicts().empty()) std::printf("memory against the goal (engine <= 1.15 x records + 20 MB):\n");
    for (const std::string& line : Verdicts()) std::fputs(line.c_str(), stdout);
    return result;
}
