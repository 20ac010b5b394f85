// A network name (SSID): up to 32 raw bytes padded with zero bytes; its length
// is the number of bytes before the first zero byte (32 when there is none).
// The bytes are not text in any encoding and survive every round trip.
#pragma once

#include <string>

#include "CBufferArray.h"

class COMMON_API CSsid : public CBufferArray<unsigned char[32]> {
public:
    using Base = CBufferArray<unsigned char[32]>;
    using Base::operator=;

    CSsid();
    CSsid(const unsigned char (&bytes)[32]);
    CSsid(UINT64 value);
    CSsid(const CSsid& other) = default;

    CSsid& operator=(const CSsid& other);
    CSsid& operator=(const WCHAR* text);

    // The order of every container keyed by SSID: the bytes are compared from
    // byte 0 to byte 31 as signed 8-bit values, not stopping at a zero byte,
    // and at the first difference the greater byte sorts first. Names with
    // bytes 0x80-0xFF (negative) thus follow all names of bytes 0x00-0x7F.
    // Equal arrays are not less either way.
    bool operator<(const CSsid& other) const;
    // Equal when the bytes agree up to and including this name's first zero
    // byte (over all 32 bytes when there is none).
    bool operator==(const CSsid& other) const;
    // Any of the 32 bytes differs (the template's test, declared here so that
    // it is not rewritten from the name comparison above).
    bool operator!=(const CSsid& other) const;

    unsigned Size() const;
    static unsigned Size(const unsigned char (&bytes)[32]);
    // Never looks past byte 31; 0 for null.
    static unsigned Size(const char* bytes);

    // The bytes before the first zero byte.
    std::string GetAsStdString() const;
    void FromStdString(const std::string& text);
    // False when length exceeds 32; otherwise the first length characters,
    // narrowed, replace the name.
    bool assign(const WCHAR* text, unsigned length);
    // False when count exceeds 32; otherwise copies count bytes to the front
    // of the name (the rest keeps its bytes).
    bool assign(const char* bytes, unsigned count);
};
static_assert(sizeof(CSsid) == 32);
