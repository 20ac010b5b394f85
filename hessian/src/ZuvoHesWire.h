// Private helpers of the typed codec: big-endian numbers in received bytes
// and the type names of records and lists.
#pragma once

#include <cstdint>

#include "CZuvoHesName.h"
#include "CZuvoHesReadContext.h"
#include "CZuvoOutput.h"

namespace zuvo_hes_wire {

// Lengths travel in two bytes: longer names have no form on the wire.
constexpr uint32_t kMaxNameLength = 0xFFFF;

inline uint32_t ReadUInt16(const BYTE* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

inline uint32_t ReadUInt32(const BYTE* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

inline uint64_t ReadUInt64(const BYTE* p) { return (static_cast<uint64_t>(ReadUInt32(p)) << 32) | ReadUInt32(p + 4); }

// The length of a type name: namespace, ".", class name, or the class name
// alone when the namespace is empty; with the "[" of a list type in front.
inline uint32_t TypeNameLength(const CZuvoHesName& ns, const CZuvoHesName& cls, bool list) {
    return (list ? 1u : 0u) + (ns.length > 0 ? ns.length + 1u : 0u) + cls.length;
}

// "t", the length in two bytes and the type name; ZUVO_HES_E_TOO_LONG when
// the name has no two-byte length.
int AppendTypeName(CZuvoOutput& output, const CZuvoHesName& ns, const CZuvoHesName& cls, bool list);

// Whether the received bytes are exactly the full name (without "[").
bool FullNameEquals(const BYTE* bytes, uint32_t n, const CZuvoHesName& ns, const CZuvoHesName& cls);

// Takes n bytes; when they are missing, adds the text (with the context
// suffix) and returns the cursor's status.
inline int TakeOrFail(CZuvoHesReadContext& context, uint32_t n, const BYTE** bytes, const char* text) {
    const int status = context.GetCursor().Take(n, bytes);
    if (status != 0) context.AddError(text, true);
    return status;
}

}  // namespace zuvo_hes_wire
