// A network key or pass phrase: up to 64 bytes padded with zero bytes, read as
// text up to the first zero byte. A secret: never traced or shown in the clear.
#pragma once

#include <string>

#include "CBufferArray.h"

class COMMON_API CEncKey : public CBufferArray<unsigned char[64]> {
public:
    using Base = CBufferArray<unsigned char[64]>;
    using Base::operator=;

    CEncKey();
    CEncKey(const unsigned char (&bytes)[64]);
    CEncKey(UINT64 value);
    CEncKey(const CEncKey& other) = default;

    CEncKey& operator=(const CEncKey& other);
    CEncKey& operator=(const WCHAR* text);

    // The keys compared as texts: equal when they agree up to and including
    // the first zero byte (no further than byte 63).
    bool operator==(const CEncKey& other) const;
    // Any of the 64 bytes differs (the template's test).
    bool operator!=(const CEncKey& other) const;

    // The bytes before the first zero byte, each as the code unit of its value.
    std::u16string ToWString() const;
    std::string GetAsStdString() const;
};
static_assert(sizeof(CEncKey) == 64);
