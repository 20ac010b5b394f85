// A picture element as it lies in a reply: element id and length, the
// picture's length at offset 4, the picture's bytes from offset 6. A reply
// hands one out only after checking that the picture fits the element.
#pragma once

#include <cstdint>

#include "CapApi.h"

struct CAP_API CCapImgIE {
    uint16_t m_id;
    uint16_t m_length;
    uint16_t m_picLength;

    unsigned GetPictureLength() const { return m_picLength; }
    const unsigned char* GetPicture() const { return reinterpret_cast<const unsigned char*>(this) + sizeof(*this); }
} __attribute__((packed));
static_assert(sizeof(CCapImgIE) == 6);
