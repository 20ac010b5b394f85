// Writes a body of the community format into a buffer the caller sized:
// little-endian numbers, element heads, and 8-bit texts in fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "CapFormat.h"

class CCapWriter {
public:
    explicit CCapWriter(unsigned char* out) : m_p(out) {}

    void U8(uint8_t v) { *m_p++ = v; }
    void U16(uint16_t v) { Number(v, 2); }
    void U32(uint32_t v) { Number(v, 4); }
    void U64(uint64_t v) { Number(v, 8); }
    void Bytes(const void* bytes, unsigned count) {
        if (count) std::memcpy(m_p, bytes, count);
        m_p += count;
    }
    // The text, then zero bytes up to the field's size (the text is cut to it).
    void Field(const std::string& text, unsigned size) {
        const unsigned n = text.size() < size ? static_cast<unsigned>(text.size()) : size;
        Bytes(text.data(), n);
        std::memset(m_p, 0, size - n);
        m_p += size - n;
    }
    void Head(uint16_t id, unsigned payload) {
        U16(id);
        U16(static_cast<uint16_t>(payload + NCap::IE_HEADER_SIZE));
    }
    unsigned char* Position() const { return m_p; }

private:
    void Number(uint64_t v, unsigned width) {
        for (unsigned i = 0; i < width; ++i) *m_p++ = static_cast<unsigned char>(v >> (8 * i));
    }
    unsigned char* m_p;
};

namespace NCapText {

// 8-bit text from wide text: each code unit up to 255 as that byte, any
// other as '?'; cut to max bytes.
std::string Narrow(const char16_t* text, unsigned max);
// Bytes before the first zero byte, at most max.
inline unsigned Length(const unsigned char* bytes, unsigned max) {
    const void* zero = std::memchr(bytes, 0, max);
    return zero ? static_cast<unsigned>(static_cast<const unsigned char*>(zero) - bytes) : max;
}
// Printable ASCII as it stands (but '|' and '\'), anything else as \xHH.
std::string Printable(const std::string& bytes);
// Overwrites the bytes so that they do not outlive their owner.
void Wipe(void* bytes, unsigned count);

}  // namespace NCapText
