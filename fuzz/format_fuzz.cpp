// Format texts of any shape, with only integer arguments supplied for
// conversions that take integers: the formatter must not read or write out
// of bounds on a malformed format.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string fmt;
    // Only conversions whose arguments we supply are kept, so that the fuzz
    // tests the parser rather than va_arg misuse.
    int conversions = 0;
    for (size_t i = 0; i < size && conversions < 16; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '%') ++conversions;  // never more conversions than arguments
        if (c == 's' || c == 'S' || c == 'n' || c == 'p' || c == '*' || c == 'c' || c == 'C' || c == 'e' ||
            c == 'E' || c == 'f' || c == 'F' || c == 'g' || c == 'G' || c == 'a' || c == 'A')
            c = 'd';
        fmt.push_back(c);
    }
    char buf[64];
    ZuvoFormatA(buf, sizeof buf, fmt.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    return 0;
}
