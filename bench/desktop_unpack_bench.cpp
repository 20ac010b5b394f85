// Speed goal of the desktop's unpacking of the browser toolbar's package:
// UnpackWithShell (the desktop's check of the archive's directory, then the
// shell's folder objects) of a 5 MB archive of 200 files, against the
// platform's ZIP reader unpacking the same archive directly into a folder
// (goal: at most 1.2x). The platform itself is measured against minizip in
// bench_processes_unpack. Run with random interleaving and repetitions (the
// defaults set below), in a machine root of its own, removed at the end.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "UnpackWithShell.h"
#include "ZipBuilder.h"
#include "platform/Paths.h"
#include "platform/ZipUnpack.h"

namespace {

namespace benchfs = std::filesystem;

std::string g_archive;
benchfs::path g_oursTarget, g_directTarget;

void MakeArchive(const benchfs::path& folder) {
    std::vector<zuvo::test::ZipBuildEntry> entries;
    std::mt19937 gen(11);
    for (int i = 0; i < 200; ++i) {
        // About half of each file compresses: 5 MB unpacked in all.
        std::string data(25 * 1024 + i % 500, '\0');
        for (auto& c : data) c = static_cast<char>(gen() % 2 == 0 ? gen() : 'a' + gen() % 8);
        entries.push_back({"chrome/part" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".bin", data});
    }
    g_archive = (folder / "ZuvoToolBarInstaller.zip").string();
    std::ofstream(g_archive, std::ios::binary) << zuvo::test::BuildZip(entries);
}

// The baseline: the platform's reader checks the directory and unpacks.
void BM_Unpack_PlatformReaderDirect(benchmark::State& state) {
    for (auto _ : state) {
        zuvo::shell::UnpackResult why = zuvo::shell::UnpackResult::Ok;
        auto archive = zuvo::shell::ZipArchive::FromFile(g_archive, zuvo::shell::ZipLimits{}, why);
        if (!archive || archive->UnpackTo(g_directTarget.string()) != zuvo::shell::UnpackResult::Ok) {
            state.SkipWithError("the reader refused the archive");
            return;
        }
    }
}

void BM_Unpack_UnpackWithShell(benchmark::State& state) {
    const std::u16string archive = zuvo::fs::ToWindowsPath(g_archive);
    const std::u16string target = zuvo::fs::ToWindowsPath(g_oursTarget.string());
    for (auto _ : state) {
        if (!UnpackWithShell(archive.c_str(), target.c_str())) {
            state.SkipWithError("UnpackWithShell failed");
            return;
        }
    }
}

BENCHMARK(BM_Unpack_PlatformReaderDirect)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack_UnpackWithShell)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchFolder root;
    g_oursTarget = root.path() / "ours";
    g_directTarget = root.path() / "direct";
    benchfs::create_directories(g_oursTarget);
    benchfs::create_directories(g_directTarget);
    MakeArchive(root.path());
    zuvo::bench::InitializeInterleaved(argc, argv, 15);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    return measured ? 0 : 1;
}
