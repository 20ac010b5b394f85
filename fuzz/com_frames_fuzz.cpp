// The frames of out-of-process COM calls come from another process: read as
// the server reads a connection's bytes (frame after frame, each frame's
// interface id or VARIANT as its kind has it), they must be refused or read
// without reading or allocating out of bounds, and a VARIANT read must
// encode back to the very bytes it came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ComWire.h"
#include "platform/VariantCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace wire = zuvo::com::wire;
    size_t at = 0;
    while (at < size) {
        wire::Frame f;
        size_t used = 0;
        if (wire::ParseFrame(data + at, size - at, f, used) != wire::ParseResult::Complete) break;
        if (used < wire::kHeaderBytes || used > size - at) std::abort();
        at += used;
        if (f.kind == wire::Kind::Create || f.kind == wire::Kind::QueryInterface) {
            IID iid;
            (void)wire::InterfaceOf(f, iid);
            continue;
        }
        VARIANT v;
        if (FAILED(wire::DecodePayload(f, &v))) break;  // the server closes the connection
        if (f.payloadSize) {
            std::vector<uint8_t> again;
            if (FAILED(zuvo::com::EncodeVariant(v, again))) std::abort();
            if (again.size() != f.payloadSize || !std::equal(again.begin(), again.end(), f.payload)) std::abort();
        }
        VariantClear(&v);
    }
    return 0;
}
