// Applying a key reply of 10,000 entries to a table (BM_KeysReplyApply10000:
// the reply's head checked against the session, type and block bounds, then
// CKeySharing::Apply under its lock, the stamp set, each entry put or
// erased) against the plainest form of the same work: the same entries read
// straight from the bytes into a std::unordered_map of id to 64-byte key,
// reserved for the reply's count, with no check
// (BM_Baseline_KeysIntoMap10000). Both start from an empty table at
// every iteration. Goal: at most 1.5 times the baseline.
//
//   bench_key_sharing --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

#include "BenchMain.h"
#include "CKeySharing.h"

namespace {

constexpr uint32_t kKeyEntries = 10000;
constexpr DWORD kKeySession = 0x5E55;

std::string KeyBenchLe(uint64_t v, unsigned width) {
    std::string out;
    for (unsigned i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// Head, counts and block of a reply: ids scattered over the table, each a
// put, one in ten of them a delete of an earlier id.
const std::string& KeyBenchReply() {
    static const std::string reply = [] {
        std::string block = KeyBenchLe(77, 8) + KeyBenchLe(kKeyEntries, 4);
        for (uint32_t i = 0; i < kKeyEntries; ++i) {
            const uint32_t id = (i * 7919u) % 100003u;
            block += KeyBenchLe(i % 10 == 9 ? (((i - 1) * 7919u) % 100003u) : id, 4);
            std::string key = "key-" + std::to_string(id);
            key.resize(64, '\0');
            block += key;
            block += static_cast<char>(i % 10 == 9 ? 0 : 1);
        }
        std::string head = std::string(1, '\x1c') + KeyBenchLe(1, 4) + KeyBenchLe(41, 4) + std::string(9, '\0') +
                           KeyBenchLe(2, 1) + KeyBenchLe(3, 4) + KeyBenchLe(kKeySession, 4) + KeyBenchLe(5, 1) +
                           KeyBenchLe(6, 4) + KeyBenchLe(7, 4) + KeyBenchLe(1, 2) + KeyBenchLe(block.size(), 4);
        return head + block.substr(0, 12) + block;
    }();
    return reply;
}

void BM_KeysReplyApply10000(benchmark::State& state) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(KeyBenchReply().data());
    const size_t size = KeyBenchReply().size();
    for (auto _ : state) {
        CKeySharing tables;
        NKeySharingWire::SKeysReplyHead head;
        if (!NKeySharingWire::CheckKeysReplyHead(bytes, size, kKeySession, KEY_SHARING_TABLE_PRIVATE, head) ||
            size - NKeySharingWire::KEYS_REPLY_HEAD_SIZE != head.blockLength) {
            state.SkipWithError("refused");
            break;
        }
        tables.Apply(KEY_SHARING_TABLE_PRIVATE, head.stamp, head.count,
                     bytes + NKeySharingWire::KEYS_REPLY_HEAD_SIZE + NKeySharingWire::KEYS_ENTRIES_OFFSET);
        benchmark::DoNotOptimize(tables.GetStamp(KEY_SHARING_TABLE_PRIVATE));
    }
}
BENCHMARK(BM_KeysReplyApply10000);

void BM_Baseline_KeysIntoMap10000(benchmark::State& state) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(KeyBenchReply().data());
    for (auto _ : state) {
        std::unordered_map<uint64_t, std::array<unsigned char, 64>> table;
        uint32_t count;
        std::memcpy(&count, bytes + 50, 4);
        table.reserve(count);
        const unsigned char* entry = bytes + 54 + 12;
        for (uint32_t i = 0; i < count; ++i, entry += 69) {
            uint32_t id;
            std::memcpy(&id, entry, 4);
            if (entry[68] == 1) std::memcpy(table[id].data(), entry + 4, 64);
            else table.erase(id);
        }
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_Baseline_KeysIntoMap10000);

}  // namespace

ZUVO_BENCH_MAIN();
