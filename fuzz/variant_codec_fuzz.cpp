// The VARIANT tree reader takes bytes from another process: whatever they
// are, it must refuse or build a tree without reading or allocating out of
// bounds, and a tree it built must encode back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/VariantCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvo::com::VariantCodecLimits limits;
    limits.maxElements = 1u << 16;  // keeps each run small
    VARIANT v;
    VariantInit(&v);
    if (FAILED(zuvo::com::DecodeVariant(data, size, &v, limits))) return 0;
    std::vector<uint8_t> again;
    if (FAILED(zuvo::com::EncodeVariant(v, again, limits))) std::abort();
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    VariantClear(&v);
    return 0;
}
