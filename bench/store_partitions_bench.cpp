// Speed goals of the partitions:
// - a membership test of one MAC in a partition, its MD5 included, takes at
//   most 1.5 times one MD5 of the 6 bytes by the host's libcrypto, in the
//   same run (counter "lookup_vs_md5", goal <= 1.5);
// - loading a partitions folder of 20 files (10 verified, 10 category; no
//   goal given): the absolute time, and against reading the same files with
//   plain stdio (counter "load_vs_stdio").
// Each iteration runs ours and the baseline one after the other.
#include <benchmark/benchmark.h>
#include <openssl/md5.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "BenchFolder.h"
#include "CPartitionsDatabase.h"
#include "CZuvoBloomFilter.h"
#include "CZuvoPCClientFileHandler.h"
#include "NFileOpers.h"
#include "PartitionWriter.h"
#include "platform/FileApi.h"
#include "platform/Paths.h"

class CPartitionsDatabaseProbe {
public:
    static std::unique_ptr<CPartitionsDatabase> Make() {
        return std::unique_ptr<CPartitionsDatabase>(new CPartitionsDatabase());
    }
};

namespace {

using Clock = std::chrono::steady_clock;
using zuvo::partition::Mac;

struct Workspace {
    BenchFolder folder;
    std::filesystem::path root = folder.path();
    Workspace() { NFileOpers::GetInstallPath(); }
};

std::vector<Mac> Macs(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<Mac> macs(n);
    for (Mac& mac : macs)
        for (unsigned char& b : mac) b = static_cast<unsigned char>(gen());
    return macs;
}

std::string HostOf(const std::u16string& windowsPath) {
    std::string host;
    zuvo::fs::ToHostPath(windowsPath.c_str(), host);
    return host;
}

void BM_PartitionLookupAgainstMd5(benchmark::State& state) {
    Workspace w;
    zuvo::partition::SBloomSpec spec;  // 2^16 bits, 4 hashes
    auto members = Macs(1000, 1);
    std::u16string path = NFileOpers::GetFullPath(u"Vbench");
    zuvo::fs::ReplaceFileContent(HostOf(path), zuvo::partition::BloomFile(spec, members));
    CZuvoCommCacheFactory factory(CZuvoPCClientFileHandler::NewML, CZuvoPCClientFileHandler::DeleteFileHandler,
                                  CZuvoPCClientMD5::NewML, CZuvoPCClientMD5::DeleteFileHandler);
    std::string narrow(path.begin(), path.end());
    std::unique_ptr<CZuvoBloomFilter> filter(CZuvoBloomFilter::Create(narrow.c_str(), &factory));
    if (!filter || filter->GetErrCode() != EZuvo_CC_Success) state.SkipWithError("no filter");
    // Half members, half others: a test of a non-member may stop early.
    auto probes = Macs(512, 2);
    for (size_t i = 0; i < probes.size(); i += 2) probes[i] = members[i];
    double ours = 0, theirs = 0;
    unsigned found = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (const Mac& mac : probes) found += filter->IsMacExists(mac.data()) ? 1 : 0;
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        unsigned char digest[16];
        for (const Mac& mac : probes) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            MD5(mac.data(), 6, digest);
#pragma GCC diagnostic pop
            benchmark::DoNotOptimize(digest);
        }
        theirs += std::chrono::duration<double>(Clock::now() - start).count();
    }
    benchmark::DoNotOptimize(found);
    const double n = static_cast<double>(state.iterations() * probes.size());
    state.counters["lookup_ns"] = 1e9 * ours / n;
    state.counters["md5_ns"] = 1e9 * theirs / n;
    state.counters["lookup_vs_md5"] = ours / theirs;
}

void BM_LoadPartitionsFolderOf20(benchmark::State& state) {
    Workspace w;
    NFileOpers::CreateFolder(NFileOpers::GetFullPath(u"Partitions"));
    std::vector<std::string> hostFiles;
    for (int i = 0; i < 10; ++i) {
        zuvo::partition::SBloomSpec spec;
        spec.partitionId = i;
        spec.timestamp = 100 + i;
        std::u16string name = u"Partitions\\V" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        std::string host = HostOf(NFileOpers::GetFullPath(name.c_str()));
        zuvo::fs::ReplaceFileContent(host, zuvo::partition::BloomFile(spec, Macs(1000, 10 + i)));
        hostFiles.push_back(host);
    }
    for (int i = 0; i < 10; ++i) {
        zuvo::partition::SCategorySpec spec;
        spec.partitionId = i;
        std::vector<zuvo::partition::SCategoryEntry> entries;
        for (const Mac& mac : Macs(1000, 30 + i)) entries.push_back({mac, 5, 1, 0, 0});
        std::u16string name = u"Partitions\\P_" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        std::string host = HostOf(NFileOpers::GetFullPath(name.c_str()));
        zuvo::fs::ReplaceFileContent(host, zuvo::partition::CategoryFile(spec, entries));
        hostFiles.push_back(host);
    }
    double ours = 0, theirs = 0;
    std::vector<char> buffer;
    for (auto _ : state) {
        auto start = Clock::now();
        auto db = CPartitionsDatabaseProbe::Make();
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        if (db->GetLatestPartitionSize() != 1000) state.SkipWithError("partitions not loaded");
        start = Clock::now();
        for (const std::string& host : hostFiles) {
            FILE* f = std::fopen(host.c_str(), "rb");
            std::fseek(f, 0, SEEK_END);
            buffer.resize(static_cast<size_t>(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
            std::fclose(f);
            benchmark::DoNotOptimize(got);
        }
        theirs += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["stdio_ms"] = 1000 * theirs / static_cast<double>(state.iterations());
    state.counters["load_vs_stdio"] = ours / theirs;
}

}  // namespace

BENCHMARK(BM_PartitionLookupAgainstMd5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPartitionsFolderOf20)->Unit(benchmark::kMillisecond);

ZUVO_BENCH_MAIN();
