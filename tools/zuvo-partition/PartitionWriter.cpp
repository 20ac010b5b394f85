#include "PartitionWriter.h"

#include "DCipher.h"

namespace zuvo::partition {
namespace {
void Put32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}
void Put64(std::string& out, uint64_t v) {
    for (int s = 56; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

int32_t DigestOffset(int i, int exponent) { return static_cast<int32_t>((i * exponent) % (129 - exponent)); }

std::string BloomFile(const SBloomSpec& spec, const std::vector<Mac>& macs) {
    const int e = spec.exponent, k = spec.hashCount;
    const int32_t bitsOffset = 32 + 4 * k;
    std::vector<unsigned char> bits(static_cast<size_t>((uint64_t{1} << e) / 8), 0);
    for (const Mac& mac : macs) {
        unsigned char digest[16];
        DCipher::CalcMD5(digest, mac.data(), 6);
        for (int i = 0; i < k; ++i) {
            int start = DigestOffset(i, e);
            uint64_t index = 0;
            for (int b = start; b < start + e; ++b) index = index << 1 | ((digest[b / 8] >> (7 - b % 8)) & 1);
            if (index / 8 < bits.size()) bits[index / 8] |= static_cast<unsigned char>(0x80 >> (index % 8));
        }
    }
    std::string out;
    Put32(out, static_cast<uint32_t>(spec.version));
    Put64(out, static_cast<uint64_t>(spec.timestamp));
    Put32(out, static_cast<uint32_t>(spec.partitionId));
    Put32(out, static_cast<uint32_t>(spec.size ? spec.size : static_cast<int32_t>(macs.size())));
    Put32(out, static_cast<uint32_t>(e));
    Put32(out, static_cast<uint32_t>(k));
    Put32(out, static_cast<uint32_t>(bitsOffset));
    for (int i = 0; i < k; ++i) Put32(out, static_cast<uint32_t>(DigestOffset(i, e)));
    out.append(reinterpret_cast<const char*>(bits.data()), bits.size());
    out.append(8, '\0');  // the trailer the format counts
    return out;
}

std::string CategoryFile(const SCategorySpec& spec, const std::vector<SCategoryEntry>& entries) {
    const uint32_t indexOffset = 24;
    const uint32_t recordsOffset = indexOffset + 12 * static_cast<uint32_t>(entries.size());
    std::string out;
    Put32(out, spec.firstValue);
    Put64(out, spec.timestamp);
    Put32(out, spec.partitionId);
    Put32(out, static_cast<uint32_t>(entries.size()));
    Put32(out, indexOffset);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint64_t word = 0;
        for (unsigned char b : entries[i].mac) word = word << 8 | b;
        Put64(out, word);
        Put32(out, recordsOffset + 7 * static_cast<uint32_t>(i));
    }
    for (const SCategoryEntry& entry : entries) {
        Put32(out, entry.category);
        out += static_cast<char>(entry.loginType);
        out += static_cast<char>(entry.payType);
        out += static_cast<char>(entry.captive);
    }
    Put64(out, 0);  // trailer
    return out;
}

bool ParseMac(const std::string& text, Mac& out) {
    std::string digits;
    for (char c : text)
        if (c != ':' && c != '-') digits += c;
    if (digits.size() != 12) return false;
    for (int i = 0; i < 6; ++i) {
        int hi = Hex(digits[2 * i]), lo = Hex(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

}  // namespace zuvo::partition
