// Speed goals of the installer package:
// - the package run (Setup with the extraction-only script: the signature
//   checks, the journal, the extraction and the md5sums check) into a fresh
//   machine root, against `dpkg-deb -x` of the same Zuvo.deb into a fresh
//   folder (goal: at most 1.3x); and the same run into a root the wizard
//   has already used (its registry made), as every real run's is;
// - making the package (CPack with the build's configuration, then the
//   signature) against `cmake --install --component product --strip` into a
//   fresh staging folder plus `dpkg-deb --build -Zgzip` of it (goal: at
//   most 1.2x). The baseline strips too: the package ships stripped files.
// Both sides are programs: the wall time and the CPU time of the children
// (counter child_cpu_s) are reported. Run with random interleaving and
// repetitions (the defaults set below), on cores of its own (taskset).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "support/ChildRuns.h"

namespace {

namespace benchfs = std::filesystem;

benchfs::path g_work;
int g_fresh = 0;

benchfs::path Fresh(const char* what) {
    benchfs::path p = g_work / (std::string(what) + "-" + std::to_string(++g_fresh));
    benchfs::create_directories(p);
    return p;
}

void BM_PackageRun_Setup(benchmark::State& state) {
    zuvo::bench::MeasurePrograms(state, [] {
        const benchfs::path root = Fresh("root");
        // A machine root of its own; the package checked against the key
        // built into the runner.
        return zuvo::bench::RunProgram({ZUVO_BUILD_BIN "/Setup", "/S", "/P=C:\\Program Files\\Zuvo\\"},
                                       {"ZUVO_ROOT=" + root.string(), "ZUVO_SETUP_SCRIPT=" ZUVO_EXTRACT_SCRIPT}) == 0;
    });
}

// The same run into a fresh root that the wizard has already used, as
// every real run's is: the wizard has read the machine's registry and
// written the destination before it starts the package, so the registry's
// first use in the root (the hive made, its syncs) is not the run's.
void BM_PackageRun_SetupAfterTheWizard(benchmark::State& state) {
    benchfs::path root;
    zuvo::bench::MeasurePrograms(
        state,
        [&root] {
            return zuvo::bench::RunProgram({ZUVO_BUILD_BIN "/Setup", "/S", "/P=C:\\Program Files\\Zuvo\\"},
                                           {"ZUVO_ROOT=" + root.string(), "ZUVO_SETUP_SCRIPT=" ZUVO_EXTRACT_SCRIPT}) ==
                   0;
        },
        [&root] {
            root = Fresh("used-root");
            zuvo::bench::RunProgram({ZUVO_BUILD_BIN "/zuvo-reg", "set", "HKCU\\Software\\Telvora\\Zuvo", "DestFolder",
                                     "REG_SZ", "C:\\Program Files\\Zuvo\\"},
                                    {"ZUVO_ROOT=" + root.string()});
            zuvo::bench::RunProgram({ZUVO_BUILD_BIN "/zuvo-reg", "get", "HKLM\\Software\\Telvora\\Zuvo"},
                                    {"ZUVO_ROOT=" + root.string()});
        });
}

void BM_PackageRun_DpkgDebExtract(benchmark::State& state) {
    zuvo::bench::MeasurePrograms(state, [] {
        return zuvo::bench::RunProgram({"dpkg-deb", "-x", ZUVO_BUILD_BIN "/Zuvo.deb", Fresh("plain").string()}) == 0;
    });
}

void BM_MakePackage_Target(benchmark::State& state) {
    zuvo::bench::MeasurePrograms(state, [] {
        const benchfs::path out = Fresh("cpack");
        const std::string deb = (out / "Zuvo.deb").string();
        return zuvo::bench::RunProgram({"cpack", "-G", "DEB", "--config", ZUVO_BUILD_DIR "/ZuvoPackageConfig.cmake",
                                        "-B", out.string()}) == 0 &&
               zuvo::bench::RunProgram(
                   {"openssl", "dgst", "-sha256", "-sign", ZUVO_SIGNING_KEY_FILE, "-out", deb + ".sig", deb}) == 0;
    });
}

void BM_MakePackage_InstallAndDpkgDebBuild(benchmark::State& state) {
    zuvo::bench::MeasurePrograms(state, [] {
        const benchfs::path staging = Fresh("staging");
        benchfs::create_directories(staging / "DEBIAN");
        std::ofstream(staging / "DEBIAN" / "control")
            << "Package: zuvo\nVersion: 3.9.3.0\nArchitecture: amd64\nMaintainer: Telvora\nDescription: Zuvo\n";
        return zuvo::bench::RunProgram({"cmake", "--install", ZUVO_BUILD_DIR, "--component", "product", "--strip",
                                        "--prefix", staging.string()}) == 0 &&
               zuvo::bench::RunProgram(
                   {"dpkg-deb", "--build", "-Zgzip", staging.string(), (staging.string() + ".deb")}) == 0;
    });
}

BENCHMARK(BM_PackageRun_Setup)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackageRun_SetupAfterTheWizard)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackageRun_DpkgDebExtract)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MakePackage_Target)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MakePackage_InstallAndDpkgDebBuild)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    BenchFolder work(BenchFolder::kPlain);
    g_work = work.path();
    zuvo::bench::InitializeInterleaved(argc, argv, 7);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    return measured ? 0 : 1;
}
