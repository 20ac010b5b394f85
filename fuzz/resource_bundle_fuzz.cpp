// Resource bundles are files beside the programs that anyone may replace:
// every count, offset and length in them comes from the file and is checked
// against its size; string blocks are walked within their resource.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/ResourceBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvo::res::Bundle bundle;
    if (!bundle.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    size_t sum = 0;
    for (const zuvo::res::ResEntry& e : bundle.Entries()) {
        for (unsigned char c : e.data) sum += c;
        if (bundle.Find(e.type, e.name) == nullptr) __builtin_trap();
    }
    // Every text of every block that could be a string block.
    for (const zuvo::res::ResEntry& e : bundle.Entries()) {
        for (unsigned k = 0; k < 16; ++k) {
            const char* units = nullptr;
            size_t n = 0;
            if (zuvo::res::StringInBlock(e.data, k, &units, &n))
                for (size_t u = 0; u < n * 2; ++u) sum += static_cast<unsigned char>(units[u]);
        }
    }
    return static_cast<int>(sum & 0);
}
