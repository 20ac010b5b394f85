// Speed goals of the installer's process list and archive unpacking:
// - CreateToolhelp32Snapshot and a full walk with 300 processes of this
//   machine root running, against the same work done plainly: /proc walked,
//   each process's environment searched for this root, the kept ones' stat
//   parsed and program link read (BM_ProcessList_ProcWalkByRoot; goal: at
//   most 1.5x). Reading the known pids' stat files alone
//   (BM_ProcessList_ProcStatDirect) is shown as the floor;
// - unpacking a 20 MiB archive of 2,000 files through the shell's CopyHere
//   against the same unpack with minizip directly (goal: at most 1.3x).
// Run with random interleaving and repetitions (the defaults set below), in
// a machine root of its own, removed at the end.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unzip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "ZipBuilder.h"
#include "platform/Bstr.h"
#include "platform/ShellDispatch.h"
#include "platform/Text.h"
#include "platform/ToolHelp.h"

extern char** environ;

namespace {

namespace benchfs = std::filesystem;

std::vector<pid_t> g_children;
std::string g_archive;
benchfs::path g_oursTarget, g_directTarget;

void StartChildren(int count) {
    for (int i = 0; i < count; ++i) {
        pid_t pid = 0;
        char program[] = "/bin/sleep";
        char seconds[] = "3600";
        char* argv[] = {program, seconds, nullptr};
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) g_children.push_back(pid);
    }
}

void StopChildren() {
    for (pid_t pid : g_children) kill(pid, SIGKILL);
    for (pid_t pid : g_children) waitpid(pid, nullptr, 0);
}

// A process's stat file read into `buf` (of `size` bytes): the fields after
// the program's name, which may itself hold blanks and parentheses; null when
// the file cannot be read.
const char* StatFields(long pid, char* buf, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const ssize_t n = read(fd, buf, size - 1);
    close(fd);
    if (n <= 0) return nullptr;
    buf[n] = 0;
    const char* nameEnd = std::strrchr(buf, ')');
    return nameEnd ? nameEnd + 2 : nullptr;
}

// The baseline: the same processes' stat files read and parsed directly.
void BM_ProcessList_ProcStatDirect(benchmark::State& state) {
    char buf[1024];
    for (auto _ : state) {
        size_t found = 0;
        for (pid_t pid : g_children) {
            const char* fields = StatFields(pid, buf, sizeof buf);
            int parent = 0;
            if (fields && std::sscanf(fields, "%*c %d", &parent) == 1) ++found;
        }
        benchmark::DoNotOptimize(found);
    }
}

// The fair baseline: the work the snapshot must do, the plainest way. Every
// process in /proc, kept when its environment names this machine root, then
// its stat parsed and its program link read.
void BM_ProcessList_ProcWalkByRoot(benchmark::State& state) {
    const char* root = std::getenv("ZUVO_ROOT");
    std::string needle("\0ZUVO_ROOT=", 11);
    needle += root ? root : "";
    needle.push_back('\0');
    char env[16384 + 1];
    char buf[1024];
    char exe[4096];
    for (auto _ : state) {
        size_t found = 0;
        DIR* proc = opendir("/proc");
        if (!proc) {
            state.SkipWithError("no /proc");
            break;
        }
        while (dirent* e = readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (*end || pid <= 0) continue;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%ld/environ", pid);
            int fd = open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            env[0] = '\0';  // every entry, the first too, starts after a zero
            size_t have = 1;
            for (ssize_t n; have < sizeof env && (n = read(fd, env + have, sizeof env - have)) > 0;)
                have += static_cast<size_t>(n);
            close(fd);
            if (!memmem(env, have, needle.data(), needle.size())) continue;
            const char* fields = StatFields(pid, buf, sizeof buf);
            int parent = 0, threads = 0;
            if (!fields || std::sscanf(fields, "%*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %d",
                                       &parent, &threads) != 2)
                continue;
            std::snprintf(path, sizeof path, "/proc/%ld/exe", pid);
            if (readlink(path, exe, sizeof exe) <= 0) continue;
            ++found;
        }
        closedir(proc);
        if (found < g_children.size()) state.SkipWithError("the walk missed processes");
        benchmark::DoNotOptimize(found);
    }
}

void BM_ProcessList_Snapshot(benchmark::State& state) {
    for (auto _ : state) {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        size_t found = 0;
        for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) ++found;
        CloseHandle(snap);
        if (found < g_children.size()) state.SkipWithError("the snapshot missed processes");
        benchmark::DoNotOptimize(found);
    }
}

void MakeArchive(const benchfs::path& folder) {
    std::vector<zuvo::test::ZipBuildEntry> entries;
    std::mt19937 gen(7);
    for (int i = 0; i < 2000; ++i) {
        std::string data(10 * 1024 + i % 1000, '\0');
        for (auto& c : data) c = static_cast<char>(gen() % 4 == 0 ? gen() : 'a' + gen() % 8);
        entries.push_back({"folder" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".bin", data});
    }
    g_archive = (folder / "extension.zip").string();
    std::ofstream(g_archive, std::ios::binary) << zuvo::test::BuildZip(entries);
}

// The baseline: minizip reads each entry and writes it with plain calls.
void BM_Unpack_MinizipDirect(benchmark::State& state) {
    std::vector<char> buf(1 << 16);
    for (auto _ : state) {
        unzFile zip = unzOpen64(g_archive.c_str());
        if (!zip) {
            state.SkipWithError("minizip cannot open the archive");
            return;
        }
        for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
            char name[512];
            unz_file_info64 info;
            unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
            benchfs::path out = g_directTarget / name;
            mkdir(out.parent_path().c_str(), 0750);
            if (unzOpenCurrentFile(zip) != UNZ_OK) continue;
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
            for (int n; (n = unzReadCurrentFile(zip, buf.data(), static_cast<unsigned>(buf.size()))) > 0;)
                if (write(fd, buf.data(), static_cast<size_t>(n)) != n) break;
            close(fd);
            unzCloseCurrentFile(zip);
        }
        unzClose(zip);
    }
}

void BM_Unpack_ShellCopyHere(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellDispatch* shell = nullptr;
    if (CoCreateInstance(CLSID_Shell, nullptr, CLSCTX_INPROC_SERVER, IID_IShellDispatch,
                         reinterpret_cast<void**>(&shell)) != S_OK) {
        state.SkipWithError("no shell object");
        return;
    }
    auto pathVariant = [](const std::string& host) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        std::u16string wide = zuvo::text::FromUtf8(host);
        v.bstrVal = SysAllocString(wide.c_str());
        return v;
    };
    VARIANT zipPath = pathVariant(g_archive), folderPath = pathVariant(g_oursTarget.string());
    for (auto _ : state) {
        Folder* zip = nullptr;
        Folder* target = nullptr;
        FolderItems* items = nullptr;
        LONG count = 0;
        if (shell->NameSpace(zipPath, &zip) != S_OK || shell->NameSpace(folderPath, &target) != S_OK ||
            zip->Items(&items) != S_OK || items->get_Count(&count) != S_OK) {
            state.SkipWithError("no folder objects");
            break;
        }
        VARIANT item, options;
        item.vt = VT_DISPATCH;
        item.punkVal = items;
        options.vt = VT_I4;
        options.lVal = FOF_NOCONFIRMATION | FOF_NOERRORUI;
        if (target->CopyHere(item, options) != S_OK) state.SkipWithError("CopyHere failed");
        items->Release();
        target->Release();
        zip->Release();
    }
    VariantClear(&zipPath);
    VariantClear(&folderPath);
    shell->Release();
    CoUninitialize();
}

BENCHMARK(BM_ProcessList_ProcStatDirect)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ProcessList_ProcWalkByRoot)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ProcessList_Snapshot)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Unpack_MinizipDirect)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack_ShellCopyHere)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchFolder root;
    g_oursTarget = root.path() / "ours";
    g_directTarget = root.path() / "direct";
    benchfs::create_directories(g_oursTarget);
    benchfs::create_directories(g_directTarget);
    MakeArchive(root.path());
    StartChildren(300);
    zuvo::bench::InitializeInterleaved(argc, argv, 9);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    StopChildren();
    return measured ? 0 : 1;
}
