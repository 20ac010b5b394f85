// Server responses arrive from the network: whatever the bytes, decoding must
// stay inside them, and every IE it indexes must lie wholly inside the copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CSrvRes.h"

namespace {

// Accepts most lengths so that the walk goes deep; refuses a few so that the
// refusal path runs too.
class CFuzzRes : public CSrvRes {
private:
    bool CheckIELength(uint16_t id, uint16_t length) const override { return id % 7 != 0 || length % 2 == 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int width = (data[0] & 1) ? 32 : 8;
    CFuzzRes res;
    bool ok = res.DeSerialize(data + 1, static_cast<unsigned>(size - 1), width);
    for (uint16_t id = 0; id < 16; ++id) {
        unsigned n = res.GetSameIENumber(id);
        if (!ok && n) std::abort();  // a refused response keeps nothing
        std::vector<void*> ies(n);
        if (n) res.GetSameIEData(ies.data(), id);
        for (void* p : ies) {
            // Touch every byte the IE claims, so an IE reaching past the copy
            // is caught by the address sanitizer.
            auto* bytes = static_cast<const volatile unsigned char*>(p);
            unsigned length = bytes[2] | bytes[3] << 8;
            unsigned sum = 0;
            for (unsigned i = 0; i < length; ++i) sum += bytes[i];
            (void)sum;
        }
        if (n && res.GetIEPointer(id) != ies[0]) std::abort();
    }
    return 0;
}
