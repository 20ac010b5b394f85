// Header of one information element (IE) of a request to the servers. A
// request IE class derives from it and lays out its payload fields, packed,
// directly after these two; its length field holds the size of the whole IE,
// and Serialize sends the object's own bytes (little-endian, as on the wire).
//
// Byte format of an IE: id (u16 LE), length (u16 LE: the whole IE, these four
// header bytes included), payload of length - 4 bytes.
#pragma once

#include <cstdint>

#include "CommonApi.h"

class COMMON_API CBaseIE {
public:
    explicit CBaseIE(uint16_t id);
    CBaseIE(const CBaseIE& other);
    CBaseIE& operator=(const CBaseIE& other);

    uint16_t GetIEID() const { return m_id; }
    uint16_t GetLength() const { return m_length; }
    // Copies GetLength() bytes starting at this object into destination and
    // returns destination advanced by as many, ready for the next IE.
    unsigned char* Serialize(unsigned char* destination) const;
    void Trace() const;

protected:
    uint16_t m_id;
    // Set by the subclass: the size of the whole IE.
    uint16_t m_length;
};
static_assert(sizeof(CBaseIE) == 4);
