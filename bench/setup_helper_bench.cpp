// Speed goals of the installer package's plug-in and of the product's removal:
// - DownloadSetupExe of an 8 MiB signed set-up program from a fast loopback
//   server in this process (its before and after hits, the 1,024-byte reads
//   into a temporary file of the Windows folder, the signature fetched and
//   checked, the rename) against libcurl writing the same URL to a file of
//   the same folder with a 512 KiB buffer (goal: at most 1.5x);
// - ReadCookies over a 1 MiB "cookies.txt" of the default browser's profile
//   (the browser test, "profiles.ini", the scanner fed 1,024-byte blocks, the
//   campaign values written) against reading the same file and one memmem
//   pass for the maker's domain over it (goal: at most 3x);
// - the removal (`Setup /S /U` with a script that only removes the files,
//   without the service, network and registry steps) of a fresh installation
//   against a program unlinking the files `dpkg-deb --contents` lists for the
//   same package and removing their folders, which is what `dpkg -r` does to
//   the files (goal: at most 1.5x). Both sides of this pair are programs
//   (child_cpu_s), the baseline a small one of its own that links nothing
//   (bench/support/UnlinkListed.cpp); the installation they remove is made
//   untimed.
// The plug-in's cases run in this process and count its whole CPU time, the
// server thread's included, as their baselines do. Run with random
// interleaving and repetitions (the defaults set below), on cores of its own
// (taskset).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <pwd.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchMain.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "support/ChildRuns.h"
#include "support/FastServer.h"

namespace {

namespace benchfs = std::filesystem;

constexpr size_t kDownloadBytes = 8u << 20;
constexpr size_t kCookieBytes = 1u << 20;
constexpr const char* kDownloadPath = "/download/client/ZuvoSetup.exe";

benchfs::path g_work;
int g_fresh = 0;
FastServer* g_web = nullptr;
HMODULE g_helper = nullptr;
std::string g_windows;   // the machine root's Windows folder (host path)
std::string g_cookies;   // the profile's cookies.txt (host path)
std::string g_fileList;  // the package's files and folders, one a line

benchfs::path Fresh(const char* what) {
    benchfs::path p = g_work / (std::string(what) + "-" + std::to_string(++g_fresh));
    benchfs::create_directories(p);
    return p;
}

std::string HostPath(const std::string& windows) {
    std::string host;
    zuvo::fs::ToHostPath(zuvo::text::FromUtf8(windows).c_str(), host);
    return host;
}

void WriteFile(const std::string& host, const std::string& content) {
    benchfs::create_directories(benchfs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << content;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- the download ----

void BM_DownloadSetupExe8MiB(benchmark::State& state) {
    auto download = reinterpret_cast<int (*)()>(GetProcAddress(g_helper, "DownloadSetupExe"));
    const std::string target = g_windows + "/ZuvoSetup.exe";
    for (auto _ : state) {
        if (download() != 1) {
            state.SkipWithError("DownloadSetupExe did not answer 1");
            return;
        }
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || st.st_size != static_cast<off_t>(kDownloadBytes))
        state.SkipWithError("the program is not whole");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kDownloadBytes));
}

size_t WriteToFd(char* data, size_t size, size_t n, void* user) {
    const int fd = *static_cast<int*>(user);
    const size_t bytes = size * n;
    for (size_t done = 0; done < bytes;) {
        const ssize_t w = ::write(fd, data + done, bytes - done);
        if (w <= 0) return 0;
        done += static_cast<size_t>(w);
    }
    return bytes;
}

void BM_Baseline_LibcurlSetupToFile8MiB(benchmark::State& state) {
    const std::string url = "http://127.0.0.1:" + std::to_string(g_web->Port()) + kDownloadPath;
    const std::string file = g_windows + "/curl-ZuvoSetup.exe";
    for (auto _ : state) {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0750);
        CURL* e = curl_easy_init();
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 512L * 1024);
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteToFd);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &fd);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        const CURLcode rc = curl_easy_perform(e);
        curl_easy_cleanup(e);
        ::close(fd);
        if (rc != CURLE_OK) {
            state.SkipWithError("libcurl GET failed");
            return;
        }
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || st.st_size != static_cast<off_t>(kDownloadBytes))
        state.SkipWithError("the file is not whole");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kDownloadBytes));
}

// ---- the cookies ----

// 1 MiB of cookies of other sites, a few of the maker's domain that are no
// campaign cookie, and the campaign cookie last.
std::string CookieFile() {
    std::string text = "# Netscape HTTP Cookie File\n";
    const std::string campaign =
        ".zuvo.example\tTRUE\t/\tFALSE\t2000000000\tUSER_CAMPAIGN_INITIAL\t"
        "v|ch=12|cm=345|ky=k1|cr=c2|lp=l3|dt=20090501|rl=home|ai=4\n";
    for (int i = 0; text.size() + campaign.size() < kCookieBytes; ++i) {
        char line[200];
        if (i % 100 == 7)
            std::snprintf(line, sizeof line, "www.zuvo.example\tFALSE\t/\tFALSE\t2000000000\tvisits\t%d\n", i);
        else
            std::snprintf(line, sizeof line,
                          ".site%d.example\tTRUE\t/\tFALSE\t2000000000\tsession%d\tv|id=%08d|seen=%d|lang=en\n",
                          i % 977, i, i * 7919, i % 31);
        text += line;
    }
    text.resize(kCookieBytes - campaign.size(), '\n');
    return text + campaign;
}

void BM_ReadCookies1MiB(benchmark::State& state) {
    auto readCookies = reinterpret_cast<void (*)()>(GetProcAddress(g_helper, "ReadCookies"));
    for (auto _ : state) readCookies();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCookieBytes));
}

void BM_Baseline_MemmemCookies1MiB(benchmark::State& state) {
    static constexpr char kDomain[] = "zuvo.example";
    std::vector<char> buffer(kCookieBytes + 4096);
    size_t found = 0;
    for (auto _ : state) {
        const int fd = ::open(g_cookies.c_str(), O_RDONLY | O_CLOEXEC);
        size_t size = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0;)
            size += static_cast<size_t>(n);
        ::close(fd);
        found = 0;
        const char* at = buffer.data();
        const char* end = buffer.data() + size;
        while (const void* hit = memmem(at, static_cast<size_t>(end - at), kDomain, sizeof kDomain - 1)) {
            ++found;
            at = static_cast<const char*>(hit) + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    if (found == 0) state.SkipWithError("the maker's domain was not found");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCookieBytes));
}

// The same pass read in 1,024-byte blocks, as the plug-in reads the file: the
// floor its block reads set (no goal; shown beside the pair).
void BM_MemmemCookies1MiBIn1KiBReads(benchmark::State& state) {
    static constexpr char kDomain[] = "zuvo.example";
    constexpr size_t kKeep = sizeof kDomain - 2;  // a domain split across two blocks
    char buffer[1024 + kKeep];
    size_t found = 0;
    for (auto _ : state) {
        const int fd = ::open(g_cookies.c_str(), O_RDONLY | O_CLOEXEC);
        size_t kept = 0;
        found = 0;
        for (ssize_t n; (n = ::read(fd, buffer + kept, 1024)) > 0;) {
            const size_t size = kept + static_cast<size_t>(n);
            const char* at = buffer;
            while (const void* hit = memmem(at, static_cast<size_t>(buffer + size - at), kDomain, sizeof kDomain - 1)) {
                ++found;
                at = static_cast<const char*>(hit) + 1;
            }
            kept = std::min(size, kKeep);
            std::memmove(buffer, buffer + size - kept, kept);
        }
        ::close(fd);
        benchmark::DoNotOptimize(found);
    }
    if (found == 0) state.SkipWithError("the maker's domain was not found");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCookieBytes));
}

// ---- the removal ----

// A fresh machine root with the package's files installed by the runner's
// extraction-only script; its installation folder.
std::string InstalledRoot(std::string& root) {
    root = Fresh("root").string();
    if (zuvo::bench::RunProgram({ZUVO_BUILD_BIN "/Setup", "/S", "/P=C:\\Program Files\\Zuvo\\"},
                                {"ZUVO_ROOT=" + root, "ZUVO_SETUP_SCRIPT=" ZUVO_EXTRACT_SCRIPT}) != 0)
        return {};
    return root + "/c/Program Files/Zuvo";
}

void BM_RemovalRun_Setup(benchmark::State& state) {
    std::string root, dest;
    zuvo::bench::MeasurePrograms(
        state,
        [&] {
            return !dest.empty() &&
                   zuvo::bench::RunProgram({dest + "/Setup", "/S", "/U"},
                                           {"ZUVO_ROOT=" + root, "ZUVO_SETUP_SCRIPT=" ZUVO_REMOVE_SCRIPT}) == 0 &&
                   !benchfs::exists(dest);
        },
        [&] { dest = InstalledRoot(root); });
}

void BM_RemovalRun_UnlinkListed(benchmark::State& state) {
    std::string folder;
    zuvo::bench::MeasurePrograms(
        state,
        [&] {
            return zuvo::bench::RunProgram({ZUVO_UNLINK_LISTED, folder, g_fileList}) == 0 && benchfs::is_empty(folder);
        },
        [&] {
            folder = Fresh("plain").string();
            zuvo::bench::RunProgram({"dpkg-deb", "-x", ZUVO_BUILD_BIN "/Zuvo.deb", folder});
        });
}

// The package's listing as "<f|d> <path>" lines, from `dpkg-deb --contents`.
bool MakeFileList(const std::string& out) {
    const std::string listing = (g_work / "contents.txt").string();
    if (zuvo::bench::RunProgram({"dpkg-deb", "--contents", ZUVO_BUILD_BIN "/Zuvo.deb"}, {}, {}, listing) != 0)
        return false;
    std::ifstream in(listing);
    std::ofstream list(out);
    for (std::string line; std::getline(in, line);) {
        // mode owner size date time path
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time;
        std::getline(fields, path);
        path.erase(0, path.find_first_not_of(' '));
        while (!path.empty() && path.back() == '/') path.pop_back();
        if (path.rfind("./", 0) != 0 || path.size() <= 2) continue;
        list << (mode[0] == 'd' ? 'd' : 'f') << ' ' << path.substr(2) << '\n';
    }
    return true;
}

BENCHMARK(BM_DownloadSetupExe8MiB)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_LibcurlSetupToFile8MiB)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCookies1MiB)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_MemmemCookies1MiB)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemCookies1MiBIn1KiBReads)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemovalRun_Setup)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemovalRun_UnlinkListed)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The plug-in's world: the web host is the loopback server serving the
// signed program, its signature, and a small page for every hit; the
// default browser is Firefox with one relative profile.
bool MakePluginWorld() {
    std::string program(kDownloadBytes, '\0');
    for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string unsigned_ = (g_work / "ZuvoSetup.exe").string();
    WriteFile(unsigned_, program);
    if (zuvo::bench::RunProgram(
            {"openssl", "dgst", "-sha256", "-sign", ZUVO_SIGNING_KEY_FILE, "-out", unsigned_ + ".sig", unsigned_}) != 0)
        return false;
    static FastServer web(
        std::map<std::string, FixedPage>{
            {kDownloadPath, {"application/octet-stream", program}},
            {std::string(kDownloadPath) + ".sig", {"application/octet-stream", ReadWhole(unsigned_ + ".sig")}}},
        FixedPage{"text/html", "<html><body>ok</body></html>"});
    g_web = &web;
    setenv("ZUVO_HOST_WEB", ("127.0.0.1:" + std::to_string(web.Port())).c_str(), 1);
    setenv("ZUVO_HOST_NETCHECK", ("127.0.0.1:" + std::to_string(web.Port())).c_str(), 1);

    const benchfs::path opener = g_work / "Mozilla Firefox" / "firefox.exe";
    WriteFile(opener.string(), "#!/bin/sh\nexit 0\n");
    benchfs::permissions(opener, benchfs::perms::owner_all);
    setenv("ZUVO_URL_OPENER", opener.c_str(), 1);
    const struct passwd* pw = getpwuid(getuid());
    const std::string firefox = "C:\\Users\\" + std::string(pw ? pw->pw_name : "user") +
                                "\\AppData\\Roaming\\Mozilla\\Firefox";
    WriteFile(HostPath(firefox + "\\profiles.ini"),
              "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/abc.default\n");
    g_cookies = HostPath(firefox + "\\Profiles\\abc.default\\cookies.txt");
    WriteFile(g_cookies, CookieFile());

    g_windows = HostPath("C:\\Windows");
    benchfs::create_directories(g_windows);
    const std::u16string plugin = zuvo::text::FromUtf8(ZUVO_BUILD_BIN "/libHelper.so");
    g_helper = LoadLibraryW(plugin.c_str());
    return g_helper != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    BenchFolder work(BenchFolder::kPlain);
    g_work = work.path();
    BenchFolder root;  // the plug-in's machine root (ZUVO_ROOT)
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!MakePluginWorld()) {
        std::fprintf(stderr, "bench_setup_helper: the plug-in's world cannot be made\n");
        return 1;
    }
    g_fileList = (g_work / "files.txt").string();
    if (!MakeFileList(g_fileList)) {
        std::fprintf(stderr, "bench_setup_helper: the package's listing cannot be read\n");
        return 1;
    }
    zuvo::bench::InitializeInterleaved(argc, argv, 7);
    const bool measured = zuvo::bench::RunBenchmarks();
    benchmark::Shutdown();
    if (g_helper) FreeLibrary(g_helper);
    return measured ? 0 : 1;
}
