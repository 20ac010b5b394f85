// The pending-messages element as it lies in an update reply: element id
// and length, then the u32 ids of the notifications the reply carries. The
// confirmation request sends it back as it came.
#pragma once

#include <cstdint>

#include "CapApi.h"
#include "CapFormat.h"

struct CAP_API CCapPendingMsgsIE {
    uint16_t m_id;
    uint16_t m_length;

    // The whole element: head and payload.
    unsigned GetLength() const { return m_length; }
    unsigned GetNumMsgs() const { return m_length < NCap::IE_HEADER_SIZE ? 0 : (m_length - NCap::IE_HEADER_SIZE) / 4; }
    // 0 for an index at or beyond the count.
    uint32_t GetMsgId(unsigned i) const {
        if (i >= GetNumMsgs()) return 0;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(this) + NCap::IE_HEADER_SIZE + 4 * i;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
} __attribute__((packed));
static_assert(sizeof(CCapPendingMsgsIE) == 4);
