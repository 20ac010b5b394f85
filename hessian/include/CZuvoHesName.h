// A name of the typed codec (namespace, class or member name): a pointer to
// 8-bit text that lives for the whole process and its length. Names are
// compared as length and bytes; no string is built for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct CZuvoHesName {
    const char* text;
    uint32_t length;

    constexpr CZuvoHesName() : text(""), length(0) {}
    template <size_t N>
    constexpr CZuvoHesName(const char (&literal)[N]) : text(literal), length(static_cast<uint32_t>(N - 1)) {}
    constexpr CZuvoHesName(const char* t, uint32_t n) : text(t), length(n) {}

    bool Equals(const void* bytes, uint32_t n) const {
        return n == length && (n == 0 || std::memcmp(bytes, text, n) == 0);
    }
};
