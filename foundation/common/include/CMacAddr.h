// A MAC address: bytes 0-5 are the six octets in transmission order (byte 0
// is the first octet of the text form). Containers keyed by it list addresses
// in ascending unsigned byte order.
#pragma once

#include <string>

#include "CBufferArray.h"
#include "CZuvoString.h"

class COMMON_API CMacAddr : public CBufferArray<unsigned char[6]> {
public:
    using Base = CBufferArray<unsigned char[6]>;
    using Base::operator=;

    CMacAddr();
    CMacAddr(const unsigned char (&bytes)[6]);
    CMacAddr(UINT64 value);

    // "00:1a:2b:3c:4d:5e"
    CZuvoString ToString() const;
    // "00_1a_2b_3c_4d_5e", for use in file names.
    CZuvoString ToFileFormat() const;
    // "001a2b3c4d5e"
    void ToStdString(std::string& out) const;
    // Replaces the template's operation: an address has no text of its raw bytes.
    std::string GetAsStdString() const;
    // Twelve characters, two per byte, high nibble first; a character that is
    // not a hexadecimal digit reads as 0. Any other length changes nothing.
    void FromStdString(const std::string& text);
    // Copies the 6 bytes only when length is 6.
    bool assign(const char* bytes, unsigned length);
    void SetMacAddress(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4,
                       unsigned char b5);
    // Reverses the byte order in place.
    void Swap();
    // Bytes 2-5 as a little-endian number (byte 2 least significant).
    UINT MakeHashKey() const;

private:
    static unsigned char Char2HexChar(char c);
};
static_assert(sizeof(CMacAddr) == 6);
