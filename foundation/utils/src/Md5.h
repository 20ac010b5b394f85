// MD5 (RFC 1321) with a choice of starting chaining words: the standard ones
// for plain digests, the cipher's own for its key derivation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuvo::utils {

struct Md5Context {
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t block[64];
};

extern const uint32_t kMd5StandardStart[4];

void Md5Init(Md5Context& ctx, const uint32_t (&start)[4]);
void Md5Update(Md5Context& ctx, const void* data, size_t length);
void Md5Final(Md5Context& ctx, uint8_t (&digest)[16]);

}  // namespace zuvo::utils
