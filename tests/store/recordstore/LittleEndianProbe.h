// Little-endian numbers inside file bytes, for the store tests.
#pragma once

#include <cstdint>
#include <string>

namespace zuvo::test {

inline uint64_t LeN(const std::string& bytes, size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n && at + i < bytes.size(); ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}
inline uint32_t LeU32(const std::string& bytes, size_t at) { return static_cast<uint32_t>(LeN(bytes, at, 4)); }
inline int64_t LeI64(const std::string& bytes, size_t at) { return static_cast<int64_t>(LeN(bytes, at, 8)); }

template <typename T>
void PutLe(std::string& out, T value) {
    auto bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>(bits >> (8 * i));
}

}  // namespace zuvo::test
