// Fixed-width little-endian fields of the binary preference and statistics
// files, written into and read from memory or a binary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IBinaryFile.h"
#include "platform/WinTypes.h"

namespace NLittleEndian {

template <typename T>
void Put(std::vector<BYTE>& out, T value) {
    auto bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<BYTE>(bits >> (8 * i)));
}

// Writes value to the file in sizeof(T) little-endian bytes.
template <typename T>
void Write(IBinaryFile* file, T value) {
    std::vector<BYTE> bytes;
    Put(bytes, value);
    file->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Reads sizeof(T) little-endian bytes; false (value unchanged) when the file
// holds fewer.
template <typename T>
bool Read(IBinaryFile* file, T& value) {
    BYTE bytes[sizeof(T)];
    if (file->Read(bytes, sizeof bytes) != sizeof bytes) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    value = static_cast<T>(bits);
    return true;
}

// A reader over plain content in memory: every read past the end delivers
// nothing and leaves its target as it was.
class CReader {
public:
    explicit CReader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}

    size_t Left() const { return m_bytes.size() - m_pos; }

    template <typename T>
    bool Get(T& value) {
        if (Left() < sizeof(T)) {
            m_pos = m_bytes.size();
            return false;
        }
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += sizeof(T);
        value = static_cast<T>(bits);
        return true;
    }

    bool GetBytes(void* out, size_t n) {
        if (Left() < n) {
            m_pos = m_bytes.size();
            return false;
        }
        auto* dst = static_cast<BYTE*>(out);
        for (size_t i = 0; i < n; ++i) dst[i] = m_bytes[m_pos + i];
        m_pos += n;
        return true;
    }

private:
    const std::vector<BYTE>& m_bytes;
    size_t m_pos = 0;
};

}  // namespace NLittleEndian
