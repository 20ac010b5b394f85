#include "platform/VariantCodec.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/Bstr.h"
#include "platform/SafeArray.h"

namespace zuvo::com {

namespace {

constexpr uint8_t kMagic0 = 'Z';
constexpr uint8_t kMagic1 = 'V';
constexpr uint8_t kVersion = 1;
// A null BSTR, as distinct from an empty one.
constexpr uint32_t kNullString = 0xFFFFFFFFu;
// The reader keeps the bounds of one array on its stack.
constexpr uint32_t kMaxDimsEver = 64;

// Size of a bare value of a scalar base type; 0 for the others.
size_t ScalarSize(VARTYPE base) {
    switch (base) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_R4: return 4;
    case VT_R8:
    case VT_I8:
    case VT_UI8: return 8;
    default: return 0;
    }
}

bool IsArrayBase(VARTYPE base) { return ScalarSize(base) > 0 || base == VT_BSTR || base == VT_VARIANT; }

// Fewest bytes one element of an array of that base can take in the stream.
size_t MinElementBytes(VARTYPE base) {
    if (base == VT_VARIANT) return 2;
    if (base == VT_BSTR) return 4;
    return ScalarSize(base);
}

// On a little-endian host the stream's byte order is the memory order.
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

void PutLE(std::vector<uint8_t>& out, uint64_t v, size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    if constexpr (kLittleEndianHost) {
        std::memcpy(out.data() + at, &v, n);
    } else {
        for (size_t i = 0; i < n; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint64_t GetLE(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// The bits of a scalar value held at p (a VARIANT member or an array slot).
uint64_t ScalarBits(const void* p, size_t n) {
    uint64_t v = 0;
    std::memcpy(&v, p, n);  // the host is little-endian; the stream order is fixed by PutLE
    return v;
}

class Encoder {
public:
    Encoder(std::vector<uint8_t>& out, const VariantCodecLimits& limits) : m_out(out), m_limits(limits) {}
    std::string error;
    HRESULT hr = S_OK;

    bool Node(const VARIANT& v, uint32_t depth) {
        if (depth > m_limits.maxDepth)
            return Fail(E_INVALIDARG, "nesting deeper than " + std::to_string(m_limits.maxDepth));
        VARTYPE vt = v.vt;
        if (!ZuvoIsKnownVarType(vt)) return Fail(DISP_E_BADVARTYPE, "unsupported VARIANT type " + std::to_string(vt));
        if (vt & VT_BYREF) {
            if (!v.byref) return Fail(E_INVALIDARG, "null reference in a VT_BYREF value");
            VARTYPE base = vt & VT_TYPEMASK;
            if (vt & VT_ARRAY) return Array(static_cast<VARTYPE>(VT_ARRAY | base), *v.pparray, depth);
            if (base == VT_VARIANT) return Node(*v.pvarVal, depth + 1);
            PutLE(m_out, base, 2);
            if (base == VT_BSTR) return String(*v.pbstrVal) && Room();
            PutLE(m_out, ScalarBits(v.byref, ScalarSize(base)), ScalarSize(base));
            return Room();
        }
        if (vt & VT_ARRAY) return Array(vt, v.parray, depth);
        PutLE(m_out, vt, 2);
        if (vt == VT_BSTR) return String(v.bstrVal) && Room();
        if (vt != VT_EMPTY) PutLE(m_out, ScalarBits(&v.llVal, ScalarSize(vt)), ScalarSize(vt));
        return Room();
    }

private:
    std::vector<uint8_t>& m_out;
    const VariantCodecLimits& m_limits;
    uint64_t m_elements = 0;

    bool Fail(HRESULT code, std::string why) {
        hr = code;
        error = std::move(why);
        return false;
    }
    bool Room() {
        return m_out.size() <= m_limits.maxBytes ||
               Fail(E_INVALIDARG, "encoded form larger than " + std::to_string(m_limits.maxBytes) + " bytes");
    }

    bool String(BSTR s) {
        if (!s) {
            PutLE(m_out, kNullString, 4);
            return true;
        }
        UINT len = SysStringLen(s);
        if (static_cast<uint64_t>(len) * 2 > m_limits.maxBytes) return Room() && Fail(E_INVALIDARG, "string too long");
        PutLE(m_out, len, 4);
        size_t at = m_out.size();
        m_out.resize(at + static_cast<size_t>(len) * 2);
        if constexpr (kLittleEndianHost) {
            std::memcpy(m_out.data() + at, s, static_cast<size_t>(len) * 2);
        } else {
            for (UINT i = 0; i < len; ++i) {
                m_out[at + 2 * i] = static_cast<uint8_t>(s[i]);
                m_out[at + 2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
            }
        }
        return true;
    }

    bool Array(VARTYPE vt, SAFEARRAY* psa, uint32_t depth) {
        VARTYPE base = vt & VT_TYPEMASK;
        PutLE(m_out, vt, 2);
        if (!psa) {
            PutLE(m_out, 0, 2);
            return Room();
        }
        VARTYPE actual = VT_EMPTY;
        SafeArrayGetVartype(psa, &actual);
        if (actual != base) return Fail(E_INVALIDARG, "array elements differ from the VARIANT's type");
        if (psa->cDims > m_limits.maxDims)
            return Fail(E_INVALIDARG, "array of " + std::to_string(psa->cDims) + " dimensions");
        ULONG count = ZuvoSafeArrayElementCount(psa);
        m_elements += count;
        if (m_elements > m_limits.maxElements)
            return Fail(E_INVALIDARG, "more than " + std::to_string(m_limits.maxElements) + " array elements");
        PutLE(m_out, psa->cDims, 2);
        for (UINT k = 1; k <= psa->cDims; ++k) {
            const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - k];
            PutLE(m_out, b.cElements, 4);
            PutLE(m_out, static_cast<uint32_t>(b.lLbound), 4);
        }
        const char* data = static_cast<const char*>(psa->pvData);
        if (base == VT_VARIANT) {
            const VARIANT* items = reinterpret_cast<const VARIANT*>(data);
            for (ULONG i = 0; i < count; ++i)
                if (!Node(items[i], depth + 1)) return false;
        } else if (base == VT_BSTR) {
            const BSTR* items = reinterpret_cast<const BSTR*>(data);
            for (ULONG i = 0; i < count; ++i)
                if (!String(items[i]) || !Room()) return false;
        } else {
            size_t n = ScalarSize(base);
            if (static_cast<uint64_t>(count) * n > m_limits.maxBytes)
                return Room() && Fail(E_INVALIDARG, "array too large");
            for (ULONG i = 0; i < count; ++i) PutLE(m_out, ScalarBits(data + i * n, n), n);
        }
        return Room();
    }
};

class Decoder {
public:
    Decoder(const uint8_t* data, size_t size, const VariantCodecLimits& limits)
        : m_p(data), m_end(data + size), m_limits(limits) {}
    std::string error;
    HRESULT hr = S_OK;

    bool Header() {
        if (Left() < 3) return Malformed("shorter than the 3-byte header");
        if (m_p[0] != kMagic0 || m_p[1] != kMagic1) return Malformed("not a VARIANT stream (bad magic)");
        if (m_p[2] != kVersion) return Malformed("unknown version " + std::to_string(m_p[2]));
        m_p += 3;
        return true;
    }
    bool AtEnd() { return m_p == m_end || Malformed(std::to_string(Left()) + " bytes after the value"); }

    // Decodes into v, which must be VT_EMPTY; on failure v holds whatever
    // was built so far, which the caller clears.
    bool Node(VARIANT& v, uint32_t depth) {
        if (depth > m_limits.maxDepth) return Malformed("nesting deeper than " + std::to_string(m_limits.maxDepth));
        if (Left() < 2) return Malformed("truncated type tag");
        VARTYPE vt = static_cast<VARTYPE>(GetLE(m_p, 2));
        m_p += 2;
        VARTYPE base = vt & VT_TYPEMASK;
        if (vt == (VT_ARRAY | base) && IsArrayBase(base)) return Array(v, base, depth);
        if (vt == VT_EMPTY) return true;
        if (vt == VT_BSTR) {
            BSTR s = nullptr;
            if (!String(s)) return false;
            v.vt = VT_BSTR;
            v.bstrVal = s;
            return true;
        }
        size_t n = ScalarSize(vt);
        if (n == 0) return Malformed("unsupported VARIANT type 0x" + Hex(vt));
        if (Left() < n) return Malformed("truncated value");
        uint64_t bits = GetLE(m_p, n);
        m_p += n;
        v.llVal = 0;
        std::memcpy(&v.llVal, &bits, n);
        v.vt = vt;
        return true;
    }

private:
    const uint8_t* m_p;
    const uint8_t* m_end;
    const VariantCodecLimits& m_limits;
    uint64_t m_elements = 0;

    size_t Left() const { return static_cast<size_t>(m_end - m_p); }
    bool Malformed(std::string why) {
        hr = E_INVALIDARG;
        error = std::move(why);
        return false;
    }
    bool OutOfMemory() {
        hr = E_OUTOFMEMORY;
        error = "out of memory";
        return false;
    }
    static std::string Hex(unsigned v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04X", v);
        return buf;
    }

    bool String(BSTR& out) {
        if (Left() < 4) return Malformed("truncated string length");
        uint32_t len = static_cast<uint32_t>(GetLE(m_p, 4));
        m_p += 4;
        if (len == kNullString) {
            out = nullptr;
            return true;
        }
        if (len > Left() / 2)
            return Malformed("string of " + std::to_string(len) + " characters but " + std::to_string(Left()) +
                             " bytes left");
        BSTR s = SysAllocStringLen(nullptr, len);
        if (!s) return OutOfMemory();
        if constexpr (kLittleEndianHost) {
            std::memcpy(s, m_p, static_cast<size_t>(len) * 2);
        } else {
            for (uint32_t i = 0; i < len; ++i) s[i] = static_cast<OLECHAR>(m_p[2 * i] | (m_p[2 * i + 1] << 8));
        }
        m_p += static_cast<size_t>(len) * 2;
        out = s;
        return true;
    }

    bool Array(VARIANT& v, VARTYPE base, uint32_t depth) {
        if (Left() < 2) return Malformed("truncated array dimensions");
        uint32_t dims = static_cast<uint32_t>(GetLE(m_p, 2));
        m_p += 2;
        if (dims == 0) {
            v.vt = static_cast<VARTYPE>(VT_ARRAY | base);
            v.parray = nullptr;
            return true;
        }
        if (dims > m_limits.maxDims || dims > kMaxDimsEver)
            return Malformed("array of " + std::to_string(dims) + " dimensions");
        if (Left() < static_cast<size_t>(dims) * 8) return Malformed("truncated array bounds");
        SAFEARRAYBOUND bounds[kMaxDimsEver];
        uint64_t count = 1;
        for (uint32_t k = 0; k < dims; ++k) {
            bounds[k].cElements = static_cast<ULONG>(GetLE(m_p, 4));
            bounds[k].lLbound = static_cast<LONG>(static_cast<uint32_t>(GetLE(m_p + 4, 4)));
            m_p += 8;
            if (static_cast<int64_t>(bounds[k].lLbound) + bounds[k].cElements - 1 > std::numeric_limits<LONG>::max())
                return Malformed("array bounds beyond the 32-bit index range");
            count *= bounds[k].cElements;
            if (count > m_limits.maxElements) break;
        }
        m_elements += count;
        if (m_elements > m_limits.maxElements)
            return Malformed("more than " + std::to_string(m_limits.maxElements) + " array elements");
        // Every element takes at least a few bytes: refuse a count that the
        // bytes left cannot hold before allocating for it.
        if (count * MinElementBytes(base) > Left())
            return Malformed("array of " + std::to_string(count) + " elements but " + std::to_string(Left()) +
                             " bytes left");
        SAFEARRAY* psa = SafeArrayCreate(base, dims, bounds);
        if (!psa) return OutOfMemory();
        v.vt = static_cast<VARTYPE>(VT_ARRAY | base);
        v.parray = psa;  // owned by v from here, so a failure below frees it
        char* data = static_cast<char*>(psa->pvData);
        if (base == VT_VARIANT) {
            VARIANT* items = reinterpret_cast<VARIANT*>(data);
            for (uint64_t i = 0; i < count; ++i)
                if (!Node(items[i], depth + 1)) return false;
        } else if (base == VT_BSTR) {
            BSTR* items = reinterpret_cast<BSTR*>(data);
            for (uint64_t i = 0; i < count; ++i)
                if (!String(items[i])) return false;
        } else {
            size_t n = ScalarSize(base);
            for (uint64_t i = 0; i < count; ++i) {
                uint64_t bits = GetLE(m_p, n);
                std::memcpy(data + i * n, &bits, n);
                m_p += n;
            }
        }
        return true;
    }
};

}  // namespace

HRESULT EncodeVariant(const VARIANT& value, std::vector<uint8_t>& out, const VariantCodecLimits& limits,
                      std::string* error) {
    size_t start = out.size();
    out.push_back(kMagic0);
    out.push_back(kMagic1);
    out.push_back(kVersion);
    Encoder enc(out, limits);
    if (!enc.Node(value, 1)) {
        out.resize(start);
        if (error) *error = enc.error;
        return enc.hr;
    }
    return S_OK;
}

HRESULT DecodeVariant(const uint8_t* data, size_t size, VARIANT* out, const VariantCodecLimits& limits,
                      std::string* error) {
    if (!out || (!data && size > 0)) return E_INVALIDARG;
    if (size > limits.maxBytes) {
        if (error) *error = "input larger than " + std::to_string(limits.maxBytes) + " bytes";
        return E_INVALIDARG;
    }
    Decoder dec(data, size, limits);
    VARIANT v;
    VariantInit(&v);
    if (!dec.Header() || !dec.Node(v, 1) || !dec.AtEnd()) {
        VariantClear(&v);
        if (error) *error = dec.error;
        return dec.hr;
    }
    *out = v;
    return S_OK;
}

}  // namespace zuvo::com
