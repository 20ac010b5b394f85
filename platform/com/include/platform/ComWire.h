// The frames that carry COM calls between processes over a class's Unix
// stream socket (see Com.h). Every number is little-endian.
//
//   frame   = length:u32 kind:u8 call:u32 object:u32 value:i32 payload
//   length  = the bytes after the length field: 13 plus the payload's size,
//             at most 13 + 16 MiB
//   payload = nothing, or one VARIANT stream of platform/VariantCodec.h,
//             read with the default VariantCodecLimits
//
// Kinds, and what call, object, value and payload hold:
//   1 hello           server, on admitting a caller: value the protocol version (1)
//   2 create          client: call id; payload the interface id as text "{...}" (VT_BSTR)
//   3 query-interface client: call id, object; payload the interface id as for create
//   4 call            client: call id, object, value the DISPID; payload the argument
//   5 release         client: object; no answer
//   6 reply           server: the call id answered, the object made (create),
//                     value the HRESULT; for a call the result VARIANT when
//                     the object answered (its HRESULT may still be a failure)
//   7 refusal         server, to a caller it does not admit; then it closes
//
// Call ids are the client's, unique among its pending calls on the
// connection; object ids are the server's, unique on the connection. The
// server closes a connection on a frame it cannot read (too short, too
// long, an unknown kind or one a client does not send, a payload that is
// no VARIANT within the limits); it answers an unknown object E_INVALIDARG
// and ignores the release of one. A client drops a reply whose call it no
// longer waits for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Com.h"
#include "platform/Variant.h"

namespace zuvo::com::wire {

enum class Kind : uint8_t {
    Hello = 1,
    Create = 2,
    QueryInterface = 3,
    Call = 4,
    Release = 5,
    Reply = 6,
    Refusal = 7,
};

inline constexpr uint32_t kProtocolVersion = 1;
// The length field and the fixed fields after it.
inline constexpr size_t kHeaderBytes = 17;
inline constexpr size_t kFixedAfterLength = 13;
// The largest payload: one VARIANT stream at its codec limit.
inline constexpr size_t kMaxPayload = 16u * 1024 * 1024;

// One frame read from a buffer; the payload points into that buffer.
struct Frame {
    Kind kind = Kind::Hello;
    uint32_t call = 0;
    uint32_t object = 0;
    int32_t value = 0;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
};

enum class ParseResult {
    Complete,  // `frame` and `used` (its whole size) are set
    NeedMore,  // a frame's beginning, not yet whole
    Bad,       // no frame of ours: the connection is closed
};

// Reads the frame at the start of data[0, size).
ParseResult ParseFrame(const uint8_t* data, size_t size, Frame& frame, size_t& used);

// Appends a frame; `payload` (may be null) is encoded as its VARIANT.
// DISP_E_BADVARTYPE or E_INVALIDARG (out unchanged) when the VARIANT cannot
// cross: an interface pointer, a type the codec lacks, beyond its limits.
HRESULT AppendFrame(std::vector<uint8_t>& out, Kind kind, uint32_t call, uint32_t object, int32_t value,
                    const VARIANT* payload);

// The frame's VARIANT (VT_EMPTY when there is none) into *out (an empty
// VARIANT); E_INVALIDARG for a payload that is no VARIANT within the limits.
HRESULT DecodePayload(const Frame& frame, VARIANT* out);

// The interface id of a create or query-interface payload; false when the
// payload is not one.
bool InterfaceOf(const Frame& frame, IID& iid);
// Appends a create or query-interface frame for `iid`.
void AppendInterfaceFrame(std::vector<uint8_t>& out, Kind kind, uint32_t call, uint32_t object, REFIID iid);

}  // namespace zuvo::com::wire
