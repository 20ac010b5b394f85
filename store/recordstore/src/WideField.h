// Fixed wide-text fields of the binary preference files: UTF-16LE in a set
// number of code units, zero-terminated and zero-filled.
#pragma once

#include <vector>

#include "CZuvoString.h"
#include "LittleEndian.h"
#include "platform/WinTypes.h"

namespace NWideField {

// The text in units code units; a text that does not fit with its
// terminator is written empty (the bounded copy's rule).
inline void Put(std::vector<BYTE>& out, const CZuvoString& text, unsigned units) {
    unsigned length = static_cast<unsigned>(text.Length());
    const WCHAR* chars = text.c_str();
    for (unsigned i = 0; i < units; ++i) NLittleEndian::Put<WORD>(out, length < units && i < length ? chars[i] : 0);
}

// The text up to its first zero unit, at most units code units; false (text
// unchanged) when the content ends first.
inline bool Get(NLittleEndian::CReader& in, CZuvoString& text, unsigned units) {
    std::vector<BYTE> raw(units * 2u);
    if (!in.GetBytes(raw.data(), raw.size())) return false;
    std::u16string read;
    for (unsigned i = 0; i < units; ++i) {
        WCHAR c = static_cast<WCHAR>(raw[2 * i] | raw[2 * i + 1] << 8);
        if (c == 0) break;
        read += c;
    }
    text = CZuvoString(read.c_str(), read.size());
    return true;
}

}  // namespace NWideField
