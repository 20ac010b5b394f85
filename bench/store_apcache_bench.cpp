// Speed goals of the access-point cache file "APCache.inf" of 100,000 items
// (the most a file holds):
// - loading it (BM_ApCacheLoad100k) takes at most 1.5 times a plain loader
//   of the same file that makes the same checks (BM_ApCacheLoadPlainBaseline:
//   open, size, header words, whole items, every item's ranges, BSSID order,
//   no byte past the size) with POSIX calls into an array of the same items.
//   The two are separate cases, to be run interleaved:
//       --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//   Heap: both keep their item arrays between loads (ours its read buffer),
//   so after the first load neither allocates and no fresh page is touched;
//   compare CPU time first (wall time swings with this machine's other work).
// - saving it takes at most twice writing the same bytes to a temporary file
//   with stdio, flushed to the disk, and renaming it into place, in the same
//   iteration ("save_vs_stdio", goal <= 2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CAPCache.h"
#include "NFileOpers.h"

namespace {

using Clock = std::chrono::steady_clock;

// A machine root of its own, removed at the end.
struct Workspace {
    BenchFolder folder;
    std::filesystem::path root = folder.path();
    std::string baselineFile, baselineTemp;
    Workspace() {
        NFileOpers::GetInstallPath();  // creates the data folder
        baselineFile = (root / "baseline.inf").string();
        baselineTemp = baselineFile + ".tmp";
    }
};

void Fill(CAPCache& cache, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        CAPCacheItem item;
        CMacAddr mac;
        mac.SetMacAddress(0x02, 0, static_cast<unsigned char>(i >> 24), static_cast<unsigned char>(i >> 16),
                          static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i));
        item.SetMacAddr(mac);
        item.SetCaptiveType(i % 3);
        item.SetAccessbility(i % 4);
        item.SetCategory(i % 30);
        item.SetLoginType(i % 4);
        item.SetPayType(i % 3);
        item.SetEncType(i % 5);
        cache.StoreAP(item, i % 2 == 0);
    }
}

// The same bytes with stdio: a temporary file, flushed to the disk as our
// rewrite does, renamed over the target.
bool StdioSave(const std::string& bytes, const Workspace& w) {
    FILE* f = std::fopen(w.baselineTemp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
              fdatasync(fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(w.baselineTemp.c_str(), w.baselineFile.c_str()) == 0;
}

// The plain loader's item: the file's 13 bytes.
struct PlainItem {
    unsigned char bytes[13];
};

uint32_t Word(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The BSSID as a number in its byte order: the item's first 8 bytes read
// big-endian, less the two after the address.
uint64_t PlainKey(const PlainItem& item) {
    uint64_t word;
    std::memcpy(&word, item.bytes, 8);
    return __builtin_bswap64(word) >> 16;
}

bool PlainValid(const unsigned char* b) {
    return (b[8] <= 29) & (b[9] <= 3) & (b[10] <= 2) & (b[11] <= 4) & (b[6] <= 3);
}

// The checks our loader makes, done the plain way: the file is rejected
// whole for a bad header or size; items with an unknown classification are
// dropped, a later item of a BSSID replaces an earlier one, and the result is
// in BSSID order.
bool PlainLoad(std::vector<PlainItem>& items, const Workspace& w) {
    int fd = open(w.baselineFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    unsigned char header[12];
    bool ok = fstat(fd, &st) == 0 && st.st_size >= 12 && read(fd, header, 12) == 12 && Word(header) == 0x55555555 &&
              Word(header + 4) == 3700 && Word(header + 8) == 0xAAAAAAAA;
    const size_t itemBytes = ok ? static_cast<size_t>(st.st_size) - 12 : 0;
    ok = ok && itemBytes % 13 == 0 && itemBytes <= 13 * 100000;
    if (ok) {
        items.resize(itemBytes / 13);
        size_t got = 0;
        char* into = reinterpret_cast<char*>(items.data());
        while (got < itemBytes) {
            ssize_t n = read(fd, into + got, itemBytes - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        char extra;
        ok = got == itemBytes && read(fd, &extra, 1) == 0;
    }
    close(fd);
    if (!ok) {
        items.clear();
        return false;
    }
    unsigned clean = 1;
    uint64_t last = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const uint64_t key = PlainKey(items[i]);
        clean &= static_cast<unsigned>(PlainValid(items[i].bytes)) & static_cast<unsigned>(i == 0 || last < key);
        last = key;
    }
    if (!clean) {
        auto bad = [](const PlainItem& item) { return !PlainValid(item.bytes); };
        items.erase(std::remove_if(items.begin(), items.end(), bad), items.end());
        std::stable_sort(items.begin(), items.end(),
                         [](const PlainItem& a, const PlainItem& b) { return PlainKey(a) < PlainKey(b); });
        // The last of equal BSSIDs stays.
        std::vector<PlainItem> unique;
        for (size_t i = 0; i < items.size(); ++i)
            if (i + 1 == items.size() || PlainKey(items[i]) != PlainKey(items[i + 1])) unique.push_back(items[i]);
        items.swap(unique);
    }
    return true;
}

// Our file's bytes, found under the machine root.
std::string OurFileBytes(const Workspace& w) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(w.root)) {
        if (entry.path().filename() != "APCache.inf") continue;
        std::vector<char> bytes(entry.file_size());
        FILE* f = std::fopen(entry.path().c_str(), "rb");
        if (!f) break;
        size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return std::string(bytes.data(), got);
    }
    return {};
}

void BM_ApCacheSave100k(benchmark::State& state) {
    Workspace w;
    CAPCache cache;
    Fill(cache, CAPCache::sm_MaxCacheSize);
    if (!cache.Save()) state.SkipWithError("save failed");
    // The baseline writes exactly the bytes of our file.
    const std::string content = OurFileBytes(w);
    if (content.size() != 12 + 13 * CAPCache::sm_MaxCacheSize) state.SkipWithError("unexpected file");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        bool okOurs = cache.Save();
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        bool okTheirs = StdioSave(content, w);
        theirs += std::chrono::duration<double>(Clock::now() - start).count();
        if (!okOurs || !okTheirs) state.SkipWithError("write failed");
    }
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["stdio_ms"] = 1000 * theirs / static_cast<double>(state.iterations());
    state.counters["save_vs_stdio"] = ours / theirs;
}

// Writes the file of 100,000 items, and the same bytes as the baseline's.
void WriteFiles(benchmark::State& state, const Workspace& w) {
    CAPCache cache;
    Fill(cache, CAPCache::sm_MaxCacheSize);
    if (!cache.Save()) state.SkipWithError("save failed");
    if (!StdioSave(OurFileBytes(w), w)) state.SkipWithError("baseline file failed");
}

void BM_ApCacheLoad100k(benchmark::State& state) {
    Workspace w;
    WriteFiles(state, w);
    CAPCache cache;
    cache.Load();  // the read buffer grows once
    for (auto _ : state) {
        if (!cache.Load() || cache.GetNumOfAps() != CAPCache::sm_MaxCacheSize) state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * CAPCache::sm_MaxCacheSize);
}

void BM_ApCacheLoadPlainBaseline(benchmark::State& state) {
    Workspace w;
    WriteFiles(state, w);
    std::vector<PlainItem> items;
    PlainLoad(items, w);
    for (auto _ : state) {
        if (!PlainLoad(items, w) || items.size() != CAPCache::sm_MaxCacheSize) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * CAPCache::sm_MaxCacheSize);
}

}  // namespace

BENCHMARK(BM_ApCacheSave100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApCacheLoad100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApCacheLoadPlainBaseline)->Unit(benchmark::kMillisecond);

ZUVO_BENCH_MAIN();
