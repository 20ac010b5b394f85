// An adapter driver's BSSID list: the record count, each record's length and
// its SSID's length come from the driver and must be checked against the
// bytes it returned before anything is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CBssidListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    unsigned seen = 0;
    unsigned accepted = CBssidListReader::Read(bytes.data(), bytes.size(),
                                               [&](const BYTE(&mac)[6], const std::string& ssid) {
                                                   if (ssid.size() > 32) std::abort();
                                                   (void)mac;
                                                   ++seen;
                                               });
    if (accepted != seen) std::abort();
    return 0;
}
