// The stat text of a host process (/proc/<pid>/stat): its name is the
// program's own choice and may hold anything, blanks and parentheses
// included. The reader must stay within the text it is given, which need
// not end with a NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "HostProcesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A buffer of exactly the input's size, without a terminator.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size) std::memcpy(text.get(), data, size);
    DWORD parent = 0, threads = 0;
    zuvo::hostproc::ParseStat(std::string_view(text.get(), size), parent, threads);
    return 0;
}
