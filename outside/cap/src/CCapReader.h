// Reads fields of a payload whose length is known: a field that does not
// lie wholly inside the payload reads as 0 (numbers) or empty (texts), so
// that no read passes the bytes present.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Numbers are read in place: the wire's order is the host's.
static_assert(std::endian::native == std::endian::little);

class CCapReader {
public:
    CCapReader(const unsigned char* payload, unsigned length) : m_p(payload), m_length(payload ? length : 0) {}

    bool Has(unsigned offset, unsigned width) const { return offset <= m_length && width <= m_length - offset; }
    uint64_t Number(unsigned offset, unsigned width) const {
        if (!Has(offset, width)) return 0;
        uint64_t v = 0;
        std::memcpy(&v, m_p + offset, width);
        return v;
    }
    uint8_t U8(unsigned offset) const { return static_cast<uint8_t>(Number(offset, 1)); }
    uint16_t U16(unsigned offset) const { return static_cast<uint16_t>(Number(offset, 2)); }
    uint32_t U32(unsigned offset) const { return static_cast<uint32_t>(Number(offset, 4)); }
    uint64_t U64(unsigned offset) const { return Number(offset, 8); }
    double F64(unsigned offset) const {
        const uint64_t bits = U64(offset);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A text field of size bytes at offset (cut at the payload's end) into
    // out, which holds size + 1 bytes: up to its first zero byte, terminated.
    void Text(unsigned offset, unsigned size, char* out) const {
        unsigned n = 0;
        if (offset < m_length) {
            const unsigned avail = m_length - offset < size ? m_length - offset : size;
            const void* zero = std::memchr(m_p + offset, 0, avail);
            n = zero ? static_cast<unsigned>(static_cast<const unsigned char*>(zero) - (m_p + offset)) : avail;
            std::memcpy(out, m_p + offset, n);
        }
        out[n] = 0;
    }
    void Raw(unsigned offset, unsigned size, unsigned char* out) const {
        if (Has(offset, size)) std::memcpy(out, m_p + offset, size);
        else std::memset(out, 0, size);
    }

private:
    const unsigned char* m_p;
    unsigned m_length;
};
