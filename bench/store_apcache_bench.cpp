// Speed goal of the access-point cache file: loading and saving a file of
// 100,000 items (the most a file holds) takes at most twice the time of
// reading, or writing and renaming into place, the same bytes with plain
// stdio in the same run (counters "load_vs_stdio" and "save_vs_stdio",
// goal <= 2). Each iteration runs ours and the baseline one after the other.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

bool StdioLoad(std::vector<char>& out, const Workspace& w) {
    FILE* f = std::fopen(w.baselineFile.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    out.resize(static_cast<size_t>(size));
    bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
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

void BM_ApCacheLoad100k(benchmark::State& state) {
    Workspace w;
    {
        CAPCache cache;
        Fill(cache, CAPCache::sm_MaxCacheSize);
        if (!cache.Save()) state.SkipWithError("save failed");
    }
    if (!StdioSave(OurFileBytes(w), w)) state.SkipWithError("baseline file failed");
    CAPCache cache;
    std::vector<char> bytes;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        bool okOurs = cache.Load();
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        bool okTheirs = StdioLoad(bytes, w);
        theirs += std::chrono::duration<double>(Clock::now() - start).count();
        if (!okOurs || !okTheirs || cache.GetNumOfAps() != CAPCache::sm_MaxCacheSize)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["stdio_ms"] = 1000 * theirs / static_cast<double>(state.iterations());
    state.counters["load_vs_stdio"] = ours / theirs;
}

}  // namespace

BENCHMARK(BM_ApCacheSave100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApCacheLoad100k)->Unit(benchmark::kMillisecond);
