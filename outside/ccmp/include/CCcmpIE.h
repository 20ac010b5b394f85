// One information element of a CCMP request: Common's IE header with the
// payload laid out directly after it, so that CBaseIE::Serialize sends the
// object's own bytes. Multi-byte numbers are stored little-endian by the
// setters, whatever the host's order.
#pragma once

#include <cstdint>
#include <cstring>

#include "CBaseIE.h"
#include "CcmpFormat.h"

template <unsigned MaxPayload>
class CCcmpIE : public CBaseIE {
    static_assert(MaxPayload <= NCcmp::IE_MAX_PAYLOAD);

public:
    // Empty: the header alone.
    explicit CCcmpIE(uint16_t id) : CBaseIE(id), m_payload{} { m_length = NCcmp::IE_HEADER_SIZE; }
    // A fixed element: a payload of the full MaxPayload bytes, zeroed.
    CCcmpIE(uint16_t id, bool fixed) : CBaseIE(id), m_payload{} {
        m_length = static_cast<uint16_t>(NCcmp::IE_HEADER_SIZE + (fixed ? MaxPayload : 0));
    }
    CCcmpIE(const CCcmpIE&) = delete;
    CCcmpIE& operator=(const CCcmpIE&) = delete;

    // The payload: count bytes, cut to MaxPayload.
    void Assign(const void* bytes, unsigned count) {
        if (count > MaxPayload) count = MaxPayload;
        if (count) std::memcpy(m_payload, bytes, count);
        std::memset(m_payload + count, 0, MaxPayload - count);
        m_length = static_cast<uint16_t>(NCcmp::IE_HEADER_SIZE + count);
    }
    // A payload of the full MaxPayload bytes, zeroed, for the Put setters.
    void Reset() {
        std::memset(m_payload, 0, MaxPayload);
        m_length = static_cast<uint16_t>(NCcmp::IE_HEADER_SIZE + MaxPayload);
    }

    void PutBytes(unsigned offset, const void* bytes, unsigned count) {
        if (offset <= MaxPayload && count <= MaxPayload - offset) std::memcpy(m_payload + offset, bytes, count);
    }
    void PutU8(unsigned offset, uint8_t value) { PutLittleEndian(offset, value, 1); }
    void PutU16(unsigned offset, uint16_t value) { PutLittleEndian(offset, value, 2); }
    void PutU32(unsigned offset, uint32_t value) { PutLittleEndian(offset, value, 4); }
    void PutU64(unsigned offset, uint64_t value) { PutLittleEndian(offset, value, 8); }

    const unsigned char* Payload() const { return m_payload; }
    unsigned PayloadLength() const { return m_length - NCcmp::IE_HEADER_SIZE; }

private:
    void PutLittleEndian(unsigned offset, uint64_t value, unsigned width) {
        if (offset > MaxPayload || width > MaxPayload - offset) return;
        for (unsigned i = 0; i < width; ++i) m_payload[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }

    unsigned char m_payload[MaxPayload];
};
