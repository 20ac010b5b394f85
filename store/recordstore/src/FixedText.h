// Text setters of the fixed-size record fields.
#pragma once

#include <algorithm>
#include <charconv>
#include <string>

#include "CSsid.h"
#include "platform/WinTypes.h"

namespace NFixedText {

// Copies min(length, kept) characters of text into buffer and terminates
// them; the rest of the buffer is left as it was. A null text copies nothing.
inline void Set(WCHAR* buffer, unsigned kept, const WCHAR* text, unsigned length) {
    unsigned n = text ? std::min(length, kept) : 0;
    std::copy(text, text + n, buffer);
    buffer[n] = 0;
}

// The SSID's bytes up to its first zero byte (never past byte 31), as a
// terminated 8-bit text for traces.
struct SSsidText {
    explicit SSsidText(const CSsid& ssid) {
        unsigned n = ssid.Size();
        const char* bytes = ssid;
        std::copy(bytes, bytes + n, text);
        text[n] = 0;
    }
    char text[33];
};

// A single-precision number as text ("%s" fields of traces).
inline std::string FloatText(double value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    return std::string(text, result.ptr);
}

}  // namespace NFixedText
