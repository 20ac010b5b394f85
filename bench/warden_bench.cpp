// Warden, the engine's service, across processes:
// - speed: GetZuvoStatus through the typed proxy to Warden running as the
//   service of a machine root (BM_GetZuvoStatusThroughWarden), against a COM
//   echo object of this program (activated as its local server) answering
//   the same request VARIANT with a reply VARIANT of the same size and shape
//   (BM_Baseline_EchoOfTheSameSizes): the transport alone. Goal at most 1.3x:
//   decoding, the session check, the store reads and encoding cost at most
//   30 % over the transport.
// - memory: Warden's resident size (VmRSS of its process) once the first
//   scans of a machine with 10,000 access points in range have merged them
//   and one GetSeenApList of type 0 has answered all 10,000, against the
//   records' own size (10,000 * sizeof(SAPInfo)): goal at most 1.15 times
//   the records plus 20 MB, the simulated machine's own model counted apart
//   as for the engine alone (BM_WardenMemoryWith10000AccessPoints; counters
//   in MB: rss, model, engine = rss - model, records, limit, ratio = engine /
//   limit, ratio_whole = rss / limit, rss_one_ap; per_record_kb: the growth
//   of engine over the same Warden on a machine of one access point, per
//   record, against record_kb).
// Run the speed pair interleaved and read the medians:
//     --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// Each Warden runs in a machine root of the benchmark's own, started by the
// service manager as a service; this program must run as root or as the
// owner of its temporary roots (as anyone does).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchDeadline.h"
#include "BenchFolder.h"
#include "BenchMain.h"
#include "CZuvoEngParser.h"
#include "SAPInfo.h"
#include "WardenLib.h"
#include "platform/AtlBase.h"
#include "platform/ComServing.h"
#include "platform/MachineModel.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "zuvoeng/ZuvoEngValues.h"
#include "support/DispatchObject.h"
#include "support/FullStatus.h"
#include "support/LocalServerClass.h"
#include "support/RunAndWait.h"

extern char** environ;

namespace {

namespace ze = zuvo::zuvoeng;

constexpr const char* kEchoFlag = "--zuvo-bench-warden-echo";
constexpr const char* kMemoryFlag = "--zuvo-bench-warden-memory";
constexpr int kMemoryAccessPoints = 10000;
// {5D0E8C3A-7B21-4F6E-9A3D-1C2B4E5F6A70}
constexpr CLSID kEchoClsid = {0x5D0E8C3A, 0x7B21, 0x4F6E, {0x9A, 0x3D, 0x1C, 0x2B, 0x4E, 0x5F, 0x6A, 0x70}};

std::string BinDir() {
    const std::string self = zuvo::bench::SelfPath();
    return self.substr(0, self.rfind('/'));
}

// A machine of one Wi-Fi adapter and `accessPoints` WPA2 networks in range.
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

DWORD WardenState(DWORD* pid = nullptr) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? OpenServiceW(manager, u"Warden", SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    const bool ok = service && QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                                    sizeof status, &needed);
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    if (pid) *pid = ok ? status.dwProcessId : 0;
    return ok ? status.dwCurrentState : 0;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Loads the machine into the root in use, registers Warden as its service
// and starts it; "" when it runs, else why not.
// The heap the machine's parsed model takes goes to `modelBytes` when given.
std::string StartWarden(const std::string& root, int accessPoints, double* modelBytes = nullptr) {
    const std::string scenario = root + "/scenario.json";
    std::ofstream(scenario) << Machine(accessPoints);
    // Warden stops at its start, as failed, when it cannot serve the
    // engine's class here (say, the services folder is refused): say so now
    // instead of waiting for it.
    if (std::string why = zuvo::com::ClassServingProblem(CLSID_ZuvoEng); !why.empty())
        return "Warden cannot serve its class in this root: " + why;
    std::string error;
    struct mallinfo2 before = mallinfo2();
    if (!zuvo::sim::LoadScenario(scenario, error)) return "the machine did not load: " + error;
    {
        auto model = zuvo::sim::Snapshot();
        struct mallinfo2 after = mallinfo2();
        if (modelBytes)
            *modelBytes = static_cast<double>(after.uordblks + after.hblkhd) -
                          static_cast<double>(before.uordblks + before.hblkhd);
    }
    if (zuvo::bench::RunAndWait({BinDir() + "/warden", "-Service"}) != 0) return "warden -Service failed";
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? OpenServiceW(manager, u"Warden", SERVICE_START) : nullptr;
    const bool started = service && StartServiceW(service, 0, nullptr);
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    if (!started) return "the service did not start (error " + std::to_string(GetLastError()) + ")";
    // A start that failed ends in STOPPED: no use waiting on for RUNNING.
    if (!WaitFor([] { return WardenState() == SERVICE_RUNNING || WardenState() == SERVICE_STOPPED; }, 120))
        return "Warden did not reach RUNNING";
    if (WardenState() != SERVICE_RUNNING) return "Warden stopped at its start (its reason is in the root's event log)";
    return "";
}

void StopWarden() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? OpenServiceW(manager, u"Warden", SERVICE_STOP) : nullptr;
    SERVICE_STATUS status{};
    if (service) ControlService(service, SERVICE_CONTROL_STOP, &status);
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    WaitFor([] { return WardenState() == SERVICE_STOPPED; }, 60);
}

// A session of Warden's engine through the typed proxy, once the engine answers.
std::string OpenSession(IZuvoEng* engine) {
    ze::CIntKey in;
    in.SetIntKey("bench-client");
    in.SetIsInternal(false);
    CComVariant request;
    ze::CZuvoEngParser::IntKeyToVariant(in, &request);
    std::string key;
    WaitFor(
        [&] {
            CComVariant out;
            ze::CIntKey opened;
            if (engine->Init(request, &out) != S_OK || !ze::CZuvoEngParser::IntKeyFromVariant(out, &opened))
                return false;
            key = opened.GetIntKey();
            return true;
        },
        120);
    return key;
}

CComVariant KeyRequest(const std::string& key) {
    ze::CIntKey in;
    in.SetIntKey(key);
    CComVariant request;
    ze::CZuvoEngParser::IntKeyToVariant(in, &request);
    return request;
}

// The reply GetZuvoStatus gives: every field present.
CComVariant StatusReply() {
    CComVariant reply;
    ze::CZuvoEngParser::ZuvoStatusToVariant(zuvo::bench::FullStatus(), &reply);
    return reply;
}

// ---- the echo server (this program again) ----

class EchoObject final : public zuvo::bench::DispatchObject {
public:
    // The reply of the same size and shape, copied out as a call's answer is.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (!params || params->cArgs != 1) return E_INVALIDARG;
        static const CComVariant reply = StatusReply();
        return VariantCopy(result, &reply);
    }
};

int RunEchoServer() { return zuvo::bench::ServeClassWhileRootExists<EchoObject>(kEchoClsid); }

// ---- the speed pair ----

IZuvoEng* g_engine = nullptr;
IDispatch* g_echo = nullptr;
CComVariant g_request;

void BM_GetZuvoStatusThroughWarden(benchmark::State& state) {
    for (auto _ : state) {
        CComVariant out;
        if (g_engine->GetZuvoStatus(g_request, &out) != S_OK) return zuvo::bench::FailRun(state, "the call failed");
        benchmark::DoNotOptimize(out.vt);
    }
}

void BM_Baseline_EchoOfTheSameSizes(benchmark::State& state) {
    for (auto _ : state) {
        VARIANT arg = g_request;
        DISPPARAMS params{&arg, nullptr, 1, 0};
        CComVariant out;
        if (g_echo->Invoke(8, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, nullptr, nullptr) != S_OK)
            return zuvo::bench::FailRun(state, "the echo failed");
        benchmark::DoNotOptimize(out.vt);
    }
}

BENCHMARK(BM_GetZuvoStatusThroughWarden)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Baseline_EchoOfTheSameSizes)->MeasureProcessCPUTime()->UseRealTime();

// ---- the memory case ----

double StatusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const size_t n = std::strlen(field);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atof(line.c_str() + n + 1);
    return -1;
}

// The measuring process: Warden on a machine of `accessPoints`, its first
// scans merged and one list of all of them answered; prints "rss model" in
// bytes (the machine's parsed model as a process of the machine holds it).
int RunMemory(int accessPoints) {
    BenchFolder root;
    double model = 0;
    if (std::string why = StartWarden(root.path().string(), accessPoints, &model); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    zuvo::warden::RegisterZuvoEngProxy();
    IZuvoEng* engine = nullptr;
    if (CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                         reinterpret_cast<void**>(&engine)) != S_OK)
        return 3;
    const std::string key = OpenSession(engine);
    ze::CApType in;
    in.SetApType(static_cast<ze::EAP_TYPE>(0));
    in.SetIntKey(key);
    CComVariant request;
    ze::CZuvoEngParser::ApTypeToVariant(in, &request);
    size_t listed = 0;
    WaitFor(
        [&] {
            CComVariant out;
            ze::CApInfoVec list;
            if (engine->GetSeenApList(request, &out) != S_OK || !ze::CZuvoEngParser::ApInfoVecFromVariant(out, &list))
                return false;
            listed = list.GetApInfoVec().size();
            return listed >= static_cast<size_t>(accessPoints);
        },
        600);
    DWORD pid = 0;
    WardenState(&pid);
    const double rss = pid ? StatusKb(static_cast<pid_t>(pid), "VmRSS") * 1024 : -1;
    engine->Release();
    StopWarden();
    if (listed < static_cast<size_t>(accessPoints) || rss <= 0) {
        std::fprintf(stderr, "Warden listed %zu access points of %d\n", listed, accessPoints);
        return 2;
    }
    std::printf("%.0f %.0f\n", rss, model);
    return 0;
}

double MeasureInChild(int accessPoints, double& model) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = zuvo::bench::SelfPath(), flag = kMemoryFlag, count = std::to_string(accessPoints);
    char* argv[] = {self.data(), flag.data(), count.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double rss = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%lf %lf", &rss, &model) != 2)
        return -1;
    return rss;
}

void BM_WardenMemoryWith10000AccessPoints(benchmark::State& state) {
    double rss = 0, small = 0, model = 0, smallModel = 0;
    for (auto _ : state) {
        small = MeasureInChild(1, smallModel);
        rss = MeasureInChild(kMemoryAccessPoints, model);
        if (rss <= 0 || small <= 0) return zuvo::bench::FailRun(state, "a measuring process failed");
    }
    constexpr double kMb = 1024.0 * 1024.0;
    const double records = static_cast<double>(kMemoryAccessPoints) * sizeof(SAPInfo);
    const double limit = 1.15 * records + 20 * kMb;
    // As for the engine alone, the simulated machine's own model is counted
    // apart: a real machine does not carry it.
    const double engine = rss - model;
    state.counters["rss"] = rss / kMb;
    state.counters["model"] = model / kMb;
    state.counters["engine"] = engine / kMb;
    state.counters["rss_one_ap"] = small / kMb;
    state.counters["records"] = records / kMb;
    state.counters["limit"] = limit / kMb;
    state.counters["ratio"] = engine / limit;
    state.counters["ratio_whole"] = rss / limit;
    state.counters["per_record_kb"] = (engine - (small - smallModel)) / (kMemoryAccessPoints - 1) / 1024.0;
    state.counters["record_kb"] = sizeof(SAPInfo) / 1024.0;
}

BENCHMARK(BM_WardenMemoryWith10000AccessPoints)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kEchoFlag) == 0) return RunEchoServer();
    if (argc > 2 && std::strcmp(argv[1], kMemoryFlag) == 0) return RunMemory(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    BenchFolder root;
    if (std::string why = StartWarden(root.path().string(), 1); !why.empty()) {
        std::fprintf(stderr, "bench_warden: %s\n", why.c_str());
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    zuvo::warden::RegisterZuvoEngProxy();
    if (!zuvo::bench::RegisterLocalServer(kEchoClsid, zuvo::bench::SelfPath(), kEchoFlag) ||
        CoCreateInstance(kEchoClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&g_echo)) !=
            S_OK ||
        CoCreateInstance(CLSID_ZuvoEng, nullptr, CLSCTX_LOCAL_SERVER, IID_IZuvoEng,
                         reinterpret_cast<void**>(&g_engine)) != S_OK) {
        std::fprintf(stderr, "bench_warden: the objects could not be reached\n");
        StopWarden();
        return 3;
    }
    const std::string key = OpenSession(g_engine);
    g_request = KeyRequest(key);
    // The echo's reply has the size of Warden's own.
    CComVariant first;
    if (key.empty() || g_engine->GetZuvoStatus(g_request, &first) != S_OK) {
        std::fprintf(stderr, "bench_warden: Warden did not answer GetZuvoStatus\n");
        StopWarden();
        return 3;
    }
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    g_echo->Release();
    g_engine->Release();
    StopWarden();
    return measured ? 0 : 1;
}
