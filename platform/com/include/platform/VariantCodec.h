// The compact binary form of a VARIANT tree that out-of-process calls carry.
// Every length and count read is checked against the bytes present and the
// limits below before anything is allocated, so a peer cannot make the
// reader allocate or recurse without bound.
//
// Layout (all numbers little-endian):
//   stream  = "ZV" version:u8(1) node
//   node    = vt:u16 value
//   value   = nothing (VT_EMPTY) | i16 (VT_I2, VT_BOOL) | u8 (VT_UI1) | i32 (VT_I4)
//           | f32 (VT_R4) | f64 (VT_R8) | i64/u64 (VT_I8, VT_UI8) | string (VT_BSTR)
//           | array (VT_ARRAY | base)
//   string  = length:u32 in code units (0xFFFFFFFF for a null BSTR), UTF-16 code units
//   array   = dims:u16 (0 for a null array), per dimension in SafeArrayCreate's
//             order (elements:u32, lower bound:i32), then the elements in memory
//             order: a node each for VT_VARIANT, a bare value of the base type else.
// A VT_BYREF value is written as the value it refers to: the reader gets a
// copy, never a reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Variant.h"

namespace zuvo::com {

struct VariantCodecLimits {
    // Largest encoded form, in bytes.
    size_t maxBytes = 16u * 1024 * 1024;
    // Deepest nesting of VARIANTs (the outer one is depth 1; each VARIANT
    // element of an array is one deeper).
    uint32_t maxDepth = 32;
    // Array elements over the whole tree.
    uint32_t maxElements = 1u << 20;
    // Dimensions of one array.
    uint32_t maxDims = 8;
};

// Appends the encoded tree to out. DISP_E_BADVARTYPE for a type the form does
// not carry, E_INVALIDARG for a tree beyond the limits or inconsistent (null
// reference, array whose element type differs from its tag); error (when
// given) receives the reason. out is unchanged on failure.
HRESULT EncodeVariant(const VARIANT& value, std::vector<uint8_t>& out, const VariantCodecLimits& limits = {},
                      std::string* error = nullptr);

// Decodes one whole stream into *out, which is overwritten (not cleared: pass
// an empty VARIANT) on success and untouched on failure. E_INVALIDARG for
// malformed input or input beyond the limits, with the reason in error;
// E_OUTOFMEMORY when memory runs out.
HRESULT DecodeVariant(const uint8_t* data, size_t size, VARIANT* out, const VariantCodecLimits& limits = {},
                      std::string* error = nullptr);

}  // namespace zuvo::com
