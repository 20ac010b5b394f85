// Length-prefixed strings inside binary files: a 4-byte little-endian count
// of characters, then the characters without a terminator (1 byte each for
// std::string, 2 bytes UTF-16LE for wide strings).
#pragma once

#include <string>

#include "CZuvoString.h"
#include "UtilsApi.h"

class IBinaryFile;

class UTILS_API CPersistData {
public:
    // Bytes per character of a wide string.
    static const unsigned int string_factor;

    CPersistData& operator=(const CPersistData&) { return *this; }

    // Nothing is written to a null file.
    static void WriteString(IBinaryFile* file, const std::string& text);
    static void WriteString(IBinaryFile* file, const std::u16string& text);
    static void WriteString(IBinaryFile* file, const CZuvoString& text);
    // A count that cannot be read, or 0, leaves a std::string or
    // std::u16string as it was; a count larger than what the file still holds
    // moves to the end and leaves it as it was too. The CZuvoString form
    // always replaces the destination (empty when nothing was read).
    static void ReadString(IBinaryFile* file, std::string& text);
    static void ReadString(IBinaryFile* file, std::u16string& text);
    static void ReadString(IBinaryFile* file, CZuvoString& text);
};
