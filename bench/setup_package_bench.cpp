// Speed goals of the installer package:
// - the package run (Setup with the extraction-only script: the signature
//   checks, the journal, the extraction and the md5sums check) into a fresh
//   machine root, against `dpkg-deb -x` of the same Zuvo.deb into a fresh
//   folder (goal: at most 1.3x);
// - making the package (CPack with the build's configuration, then the
//   signature) against `cmake --install --component product --strip` into a
//   fresh staging folder plus `dpkg-deb --build -Zgzip` of it (goal: at
//   most 1.2x). The baseline strips too: the package ships stripped files.
// Both sides are programs: the wall time and the CPU time of the children
// (counter child_cpu_s) are reported. Run with random interleaving and
// repetitions (the defaults set below), on cores of its own (taskset).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"

extern char** environ;

namespace {

namespace benchfs = std::filesystem;

benchfs::path g_work;
int g_fresh = 0;

double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs a program with its output discarded; its exit code.
int Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

benchfs::path Fresh(const char* what) {
    benchfs::path p = g_work / (std::string(what) + "-" + std::to_string(++g_fresh));
    benchfs::create_directories(p);
    return p;
}

template <typename F>
void Measure(benchmark::State& state, F&& once) {
    double cpu = 0;
    for (auto _ : state) {
        const double before = ChildCpuSeconds();
        if (!once()) {
            state.SkipWithError("the program failed");
            return;
        }
        cpu += ChildCpuSeconds() - before;
    }
    state.counters["child_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_PackageRun_Setup(benchmark::State& state) {
    Measure(state, [] {
        const benchfs::path root = Fresh("root");
        // A machine root of its own; the package checked against the key
        // built into the runner.
        return Run({ZUVO_BUILD_BIN "/Setup", "/S", "/P=C:\\Program Files\\Zuvo\\"},
                   {"ZUVO_ROOT=" + root.string(), "ZUVO_SETUP_SCRIPT=" ZUVO_EXTRACT_SCRIPT}) == 0;
    });
}

void BM_PackageRun_DpkgDebExtract(benchmark::State& state) {
    Measure(state, [] { return Run({"dpkg-deb", "-x", ZUVO_BUILD_BIN "/Zuvo.deb", Fresh("plain").string()}) == 0; });
}

void BM_MakePackage_Target(benchmark::State& state) {
    Measure(state, [] {
        const benchfs::path out = Fresh("cpack");
        const std::string deb = (out / "Zuvo.deb").string();
        return Run({"cpack", "-G", "DEB", "--config", ZUVO_BUILD_DIR "/ZuvoPackageConfig.cmake", "-B", out.string()}) ==
                   0 &&
               Run({"openssl", "dgst", "-sha256", "-sign", ZUVO_SIGNING_KEY_FILE, "-out", deb + ".sig", deb}) == 0;
    });
}

void BM_MakePackage_InstallAndDpkgDebBuild(benchmark::State& state) {
    Measure(state, [] {
        const benchfs::path staging = Fresh("staging");
        benchfs::create_directories(staging / "DEBIAN");
        std::ofstream(staging / "DEBIAN" / "control")
            << "Package: zuvo\nVersion: 3.9.3.0\nArchitecture: amd64\nMaintainer: Telvora\nDescription: Zuvo\n";
        return Run({"cmake", "--install", ZUVO_BUILD_DIR, "--component", "product", "--strip", "--prefix",
                    staging.string()}) == 0 &&
               Run({"dpkg-deb", "--build", "-Zgzip", staging.string(), (staging.string() + ".deb")}) == 0;
    });
}

BENCHMARK(BM_PackageRun_Setup)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackageRun_DpkgDebExtract)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MakePackage_Target)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MakePackage_InstallAndDpkgDebBuild)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    BenchFolder work(BenchFolder::kPlain);
    g_work = work.path();
    zuvo::bench::InitializeInterleaved(argc, argv, 7);
    zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    return 0;
}
