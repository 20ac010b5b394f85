// Speed goals of the installation wizard and the one-file set-up program:
// - a silent wizard run (checks, values, the package run, verification, step
//   hits to a loopback server) against the same package run alone
//   (`Setup /S /P=...`) into a fresh machine root (goal: at most 1.15x, the
//   wizard's own work costs at most 15 %);
// - the watched (noisy) package run against the silent run of the same
//   package, both by the installation object in a child of this program
//   (goal: at most 1.1x, watching the folder costs at most 10 %);
// - the one-file program's start (its check and unpack, its wizard replaced
//   by a program that exits at once) against `tar -xzf` of the same payload
//   into a fresh folder (goal: at most 1.3x).
// Every side is a program: the wall time and the CPU time of the children
// (counter child_cpu_s) are reported. Each run gets a fresh machine root; what
// an installation left running (Warden, the desktop program) is ended between
// runs, untimed. Run with random interleaving and repetitions (the defaults
// set below), on cores of its own (taskset).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "CommandLineParser.h"
#include "Install.h"
#include "SetupLog.h"
#include "support/ChildRuns.h"
#include "support/FastServer.h"

namespace {

namespace benchfs = std::filesystem;

constexpr const char* kBody = "--installation-body=";

benchfs::path g_work;
int g_fresh = 0;
FastServer* g_web = nullptr;

benchfs::path Fresh(const char* what) {
    benchfs::path p = g_work / (std::string(what) + "-" + std::to_string(++g_fresh));
    benchfs::create_directories(p);
    return p;
}

// One installation's world: a fresh machine root whose outside hosts are the
// loopback server, and a download folder holding the build's package (hard
// links) beside the program that installs from it.
struct World {
    benchfs::path root, programs, work, config;

    void Make(const std::string& installer, const std::string& asName) {
        root = Fresh("root");
        benchfs::create_directories(root / "machine");
        const std::string web = "127.0.0.1:" + std::to_string(g_web->Port());
        std::ofstream(root / "machine" / "hosts.ini")
            << "WEB=" << web << "\nSERVER=" << web << "\nDOWNLOAD=" << web << "\n";
        programs = Fresh("download");
        work = Fresh("work");
        config = Fresh("config");
        for (const char* name :
             {"Setup", "Setup.sig", "Zuvo.deb", "Zuvo.deb.sig", "libHelper.so", "libHelper.so.sig", "zuvo-webhost"})
            Place(std::string(ZUVO_BUILD_BIN) + "/" + name, name);
        if (!installer.empty()) Place(installer, asName);
    }
    void Place(const std::string& from, const std::string& name) const {
        std::error_code ec;
        benchfs::create_hard_link(from, programs / name, ec);
        if (ec) benchfs::copy_file(from, programs / name, ec);
    }
    std::vector<std::string> Environment() const {
        // Product time runs ten times as fast: the wizard's waits (the
        // hidden report page's, up to ten seconds when its host is slow) are
        // waits, not work, and the package's two-minute limit still leaves
        // a loaded machine 12 s.
        return {"ZUVO_ROOT=" + root.string(), "ZUVO_TIME_SCALE=10", "ZUVO_UI_BACKEND=headless",
                "XDG_CONFIG_HOME=" + config.string(), "LD_LIBRARY_PATH=" ZUVO_BUILD_BIN};
    }
    // Ends every process that runs a program of the root (Warden, the
    // desktop program, a web host) so that nothing runs into the next case.
    void EndWhatRuns() const {
        const std::string prefix = root.string() + "/";
        for (int round = 0; round < 50; ++round) {
            bool any = false;
            std::error_code ec;
            for (const auto& entry : benchfs::directory_iterator("/proc", ec)) {
                const std::string pid = entry.path().filename();
                if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
                std::error_code linkError;
                const auto exe = benchfs::read_symlink(entry.path() / "exe", linkError);
                if (linkError || exe.string().rfind(prefix, 0) != 0) continue;
                kill(std::stoi(pid), SIGKILL);
                any = true;
            }
            if (!any) return;
            usleep(20000);
        }
    }
};

// Runs `args` (the first relative to the download folder) in a fresh world
// each iteration: `installer` placed there as `asName` (none when empty),
// `prepare` run on the world before the timing starts.
template <typename Prepare = void (*)(const World&)>
void MeasureInWorld(
    benchmark::State& state, std::vector<std::string> args, const std::string& installer = {},
    const std::string& asName = {}, Prepare&& prepare = [](const World&) {}) {
    World world;
    zuvo::bench::MeasurePrograms(
        state,
        [&] {
            std::vector<std::string> argv = args;
            argv[0] = (world.programs / argv[0]).string();
            return zuvo::bench::RunProgram(argv, world.Environment(), world.work.string()) == 0;
        },
        [&] {
            world.Make(installer, asName);
            prepare(world);
        },
        [&] { world.EndWhatRuns(); });
}

void BM_SilentWizard(benchmark::State& state) {
    MeasureInWorld(state, {"SetupWizard.exe", "/s", "/h"}, ZUVO_BUILD_BIN "/SetupWizard", "SetupWizard.exe");
}

void BM_SilentWizard_PackageAlone(benchmark::State& state) {
    MeasureInWorld(state, {"Setup", "/S", "/P=C:\\Program Files\\Zuvo\\"}, {}, {}, [](const World& world) {
        // What the wizard writes before it runs the package, and the package
        // reads (its logon task names the destination).
        zuvo::bench::RunProgram({ZUVO_BUILD_BIN "/zuvo-reg", "set", "HKCU\\Software\\Telvora\\Zuvo", "DestFolder",
                                 "REG_SZ", "C:\\Program Files\\Zuvo\\"},
                                world.Environment());
    });
}

// The installation object's run in a child of this program placed in the
// download folder (the wizard's folder is its program's), watched or silent.
void BM_NoisyInstallation(benchmark::State& state) {
    MeasureInWorld(state, {"installation-body", std::string(kBody) + "noisy"},
                   benchfs::read_symlink("/proc/self/exe").string(), "installation-body");
}

void BM_NoisyInstallation_Silent(benchmark::State& state) {
    MeasureInWorld(state, {"installation-body", std::string(kBody) + "silent"},
                   benchfs::read_symlink("/proc/self/exe").string(), "installation-body");
}

// The one-file program of the build's stub and payload, the payload's wizard
// replaced by a program that exits at once, signed with the build's key.
struct OneFile {
    benchfs::path program, payload;

    bool Make() {
        const benchfs::path folder = Fresh("one-file");
        const benchfs::path stage = folder / "stage";
        std::error_code ec;
        benchfs::copy(ZUVO_BUNDLE_WORK "/stage", stage, benchfs::copy_options::recursive, ec);
        if (ec) return false;
        benchfs::remove(stage / "SetupWizard", ec);
        benchfs::copy_file("/bin/true", stage / "SetupWizard", ec);
        if (ec) return false;
        payload = folder / "payload.tar.gz";
        const std::string sig = (folder / "payload.sig").string();
        // The signature covers the stub and the payload, as the build signs them.
        const std::string signedPart = (folder / "signed-part").string();
        program = folder / "ZuvoSetup.exe";
        return zuvo::bench::RunProgram({"tar", "--owner=0", "--group=0", "--numeric-owner", "--sort=name", "-czf",
                                        payload.string(), "-C", stage.string(), "."}) == 0 &&
               zuvo::bench::RunProgram({ZUVO_BUILD_BIN "/zuvo-bundle-join", "--signed-part", ZUVO_BUNDLE_WORK "/stub",
                                        payload.string(), signedPart}) == 0 &&
               zuvo::bench::RunProgram(
                   {"openssl", "dgst", "-sha256", "-sign", ZUVO_SIGNING_KEY_FILE, "-out", sig, signedPart}) == 0 &&
               zuvo::bench::RunProgram({ZUVO_BUILD_BIN "/zuvo-bundle-join", ZUVO_BUNDLE_WORK "/stub", payload.string(),
                                        sig, program.string()}) == 0;
    }
};

OneFile g_oneFile;

void BM_OneFileStart(benchmark::State& state) {
    benchfs::path temporary;
    zuvo::bench::MeasurePrograms(
        state,
        [&] {
            return zuvo::bench::RunProgram({g_oneFile.program.string()}, {"TMPDIR=" + temporary.string()}) == 0 &&
                   benchfs::is_empty(temporary);
        },
        [&] { temporary = Fresh("tmp"); });
}

void BM_OneFileStart_TarExtract(benchmark::State& state) {
    zuvo::bench::MeasurePrograms(state, [] {
        return zuvo::bench::RunProgram({"tar", "-xzf", g_oneFile.payload.string(), "-C", Fresh("plain").string()}) == 0;
    });
}

BENCHMARK(BM_SilentWizard)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SilentWizard_PackageAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NoisyInstallation)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NoisyInstallation_Silent)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneFileStart)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneFileStart_TarExtract)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The child's side: the installation as the installing page runs it (the
// noisy run watches the destination) or as a silent wizard runs it.
int RunInstallationBody(const char* how) {
    const bool silent = std::strcmp(how, "silent") == 0;
    CCommandLineParser::Instance().Parse(u"Z:\\x\\SetupWizard.exe", true, silent ? u"/s" : u"");
    int texts = 0;
    CInstall install([&texts](WCHAR* text) {
        ++texts;
        delete[] text;
    });
    const bool ok = install.Install();
    setupwizard::CloseLog();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kBody, std::strlen(kBody)) == 0)
        return RunInstallationBody(argv[1] + std::strlen(kBody));
    BenchFolder work(BenchFolder::kPlain);
    g_work = work.path();
    FastServer web(FixedPage{"text/html", "<html><body>ok</body></html>"});
    g_web = &web;
    if (!g_oneFile.Make()) {
        std::fprintf(stderr, "bench_setup_wizard: the one-file program cannot be made\n");
        return 1;
    }
    zuvo::bench::InitializeInterleaved(argc, argv, 5);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    return measured ? 0 : 1;
}
