// Writes partition files: the Bloom-filter partitions (names beginning with
// V, C or A) and the category partitions ("P_..."), so that tests, fuzz
// seeds and the demo have real partitions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::partition {

using Mac = std::array<unsigned char, 6>;

struct SBloomSpec {
    int32_t version = 1;
    int64_t timestamp = 1;
    int32_t partitionId = 1;
    int32_t size = 0;       // reported as the partition's size; 0: the number of MACs
    int32_t exponent = 16;  // 2^exponent bits
    int32_t hashCount = 4;
};

struct SCategoryEntry {
    Mac mac{};
    uint32_t category = 0;
    uint8_t loginType = 0;
    uint8_t payType = 0;
    uint8_t captive = 0;
};

struct SCategorySpec {
    uint32_t firstValue = 1;
    uint64_t timestamp = 1;
    uint32_t partitionId = 1;
};

// The digest bit at which hash i's index begins: spread over the digest.
int32_t DigestOffset(int i, int exponent);
// The file's bytes.
std::string BloomFile(const SBloomSpec& spec, const std::vector<Mac>& macs);
std::string CategoryFile(const SCategorySpec& spec, const std::vector<SCategoryEntry>& entries);
// "aa:bb:cc:dd:ee:ff" (or '-' between, or 12 hex digits); false when it is not one.
bool ParseMac(const std::string& text, Mac& out);

}  // namespace zuvo::partition
