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

// Stores the n low bytes of v at p, little-endian, and moves p past them.
void PutLE(uint8_t*& p, uint64_t v, size_t n) {
    if constexpr (kLittleEndianHost) {
        std::memcpy(p, &v, n);
    } else {
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    p += n;
}

uint64_t GetLE(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    if constexpr (kLittleEndianHost) {
        std::memcpy(&v, p, n);
    } else {
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return v;
}

// The bits of a scalar value held at p (a VARIANT member or an array slot).
uint64_t ScalarBits(const void* p, size_t n) {
    uint64_t v = 0;
    std::memcpy(&v, p, n);  // the host is little-endian; the stream order is fixed by PutLE
    return v;
}

// Encoding takes two passes over the tree: the first checks it against the
// limits and counts its bytes, the second stores them through a cursor into
// output made once at its full size.
class Encoder {
public:
    Encoder(const VariantCodecLimits& limits, size_t start) : m_limits(limits), m_size(start) {}
    std::string error;
    HRESULT hr = S_OK;

    // The first pass: the size of the whole output, or false with hr and
    // error set.
    bool Measure(const VARIANT& v, uint32_t depth) {
        if (depth > m_limits.maxDepth)
            return Fail(E_INVALIDARG, "nesting deeper than " + std::to_string(m_limits.maxDepth));
        VARTYPE vt = v.vt;
        if (!ZuvoIsKnownVarType(vt)) return Fail(DISP_E_BADVARTYPE, "unsupported VARIANT type " + std::to_string(vt));
        if (vt & VT_BYREF) {
            if (!v.byref) return Fail(E_INVALIDARG, "null reference in a VT_BYREF value");
            VARTYPE base = vt & VT_TYPEMASK;
            if (vt & VT_ARRAY) return MeasureArray(static_cast<VARTYPE>(VT_ARRAY | base), *v.pparray, depth);
            if (base == VT_VARIANT) return Measure(*v.pvarVal, depth + 1);
            m_size += 2;
            if (base == VT_BSTR) return MeasureString(*v.pbstrVal) && Room();
            m_size += ScalarSize(base);
            return Room();
        }
        if (vt & VT_ARRAY) return MeasureArray(vt, v.parray, depth);
        m_size += 2;
        if (vt == VT_BSTR) return MeasureString(v.bstrVal) && Room();
        if (vt != VT_EMPTY) m_size += ScalarSize(vt);
        return Room();
    }
    size_t Size() const { return m_size; }

    // The second pass, over a tree the first pass accepted.
    static void Write(const VARIANT& v, uint8_t*& p) {
        VARTYPE vt = v.vt;
        if (vt & VT_BYREF) {
            VARTYPE base = vt & VT_TYPEMASK;
            if (vt & VT_ARRAY) return WriteArray(static_cast<VARTYPE>(VT_ARRAY | base), *v.pparray, p);
            if (base == VT_VARIANT) return Write(*v.pvarVal, p);
            PutLE(p, base, 2);
            if (base == VT_BSTR) return WriteString(*v.pbstrVal, p);
            return PutLE(p, ScalarBits(v.byref, ScalarSize(base)), ScalarSize(base));
        }
        if (vt & VT_ARRAY) return WriteArray(vt, v.parray, p);
        PutLE(p, vt, 2);
        if (vt == VT_BSTR) return WriteString(v.bstrVal, p);
        if (vt != VT_EMPTY) PutLE(p, ScalarBits(&v.llVal, ScalarSize(vt)), ScalarSize(vt));
    }

private:
    const VariantCodecLimits& m_limits;
    uint64_t m_size;
    uint64_t m_elements = 0;

    bool Fail(HRESULT code, std::string why) {
        hr = code;
        error = std::move(why);
        return false;
    }
    bool Room() {
        return m_size <= m_limits.maxBytes ||
               Fail(E_INVALIDARG, "encoded form larger than " + std::to_string(m_limits.maxBytes) + " bytes");
    }

    bool MeasureString(BSTR s) {
        m_size += 4;
        if (!s) return true;
        UINT len = SysStringLen(s);
        if (static_cast<uint64_t>(len) * 2 > m_limits.maxBytes) return Room() && Fail(E_INVALIDARG, "string too long");
        m_size += static_cast<uint64_t>(len) * 2;
        return true;
    }

    bool MeasureArray(VARTYPE vt, SAFEARRAY* psa, uint32_t depth) {
        VARTYPE base = vt & VT_TYPEMASK;
        m_size += 2;
        if (!psa) {
            m_size += 2;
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
        m_size += 2 + static_cast<uint64_t>(psa->cDims) * 8;
        const char* data = static_cast<const char*>(psa->pvData);
        if (base == VT_VARIANT) {
            const VARIANT* items = reinterpret_cast<const VARIANT*>(data);
            for (ULONG i = 0; i < count; ++i)
                if (!Measure(items[i], depth + 1)) return false;
        } else if (base == VT_BSTR) {
            const BSTR* items = reinterpret_cast<const BSTR*>(data);
            for (ULONG i = 0; i < count; ++i)
                if (!MeasureString(items[i]) || !Room()) return false;
        } else {
            size_t n = ScalarSize(base);
            if (static_cast<uint64_t>(count) * n > m_limits.maxBytes)
                return Room() && Fail(E_INVALIDARG, "array too large");
            m_size += static_cast<uint64_t>(count) * n;
        }
        return Room();
    }

    static void WriteString(BSTR s, uint8_t*& p) {
        if (!s) return PutLE(p, kNullString, 4);
        UINT len = SysStringLen(s);
        PutLE(p, len, 4);
        if constexpr (kLittleEndianHost) {
            std::memcpy(p, s, static_cast<size_t>(len) * 2);
        } else {
            for (UINT i = 0; i < len; ++i) {
                p[2 * i] = static_cast<uint8_t>(s[i]);
                p[2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
            }
        }
        p += static_cast<size_t>(len) * 2;
    }

    static void WriteArray(VARTYPE vt, SAFEARRAY* psa, uint8_t*& p) {
        VARTYPE base = vt & VT_TYPEMASK;
        PutLE(p, vt, 2);
        if (!psa) return PutLE(p, 0, 2);
        ULONG count = ZuvoSafeArrayElementCount(psa);
        PutLE(p, psa->cDims, 2);
        for (UINT k = 1; k <= psa->cDims; ++k) {
            const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - k];
            PutLE(p, b.cElements, 4);
            PutLE(p, static_cast<uint32_t>(b.lLbound), 4);
        }
        const char* data = static_cast<const char*>(psa->pvData);
        if (base == VT_VARIANT) {
            const VARIANT* items = reinterpret_cast<const VARIANT*>(data);
            for (ULONG i = 0; i < count; ++i) Write(items[i], p);
        } else if (base == VT_BSTR) {
            const BSTR* items = reinterpret_cast<const BSTR*>(data);
            for (ULONG i = 0; i < count; ++i) WriteString(items[i], p);
        } else {
            size_t n = ScalarSize(base);
            if constexpr (kLittleEndianHost) {
                if (count) std::memcpy(p, data, static_cast<size_t>(count) * n);
                p += static_cast<size_t>(count) * n;
            } else {
                for (ULONG i = 0; i < count; ++i) PutLE(p, ScalarBits(data + i * n, n), n);
            }
        }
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
            if constexpr (kLittleEndianHost) {
                if (count) std::memcpy(data, m_p, static_cast<size_t>(count) * n);
                m_p += static_cast<size_t>(count) * n;
            } else {
                for (uint64_t i = 0; i < count; ++i) {
                    uint64_t bits = GetLE(m_p, n);
                    std::memcpy(data + i * n, &bits, n);
                    m_p += n;
                }
            }
        }
        return true;
    }
};

}  // namespace

HRESULT EncodeVariant(const VARIANT& value, std::vector<uint8_t>& out, const VariantCodecLimits& limits,
                      std::string* error) {
    const size_t start = out.size();
    Encoder enc(limits, start + 3);
    if (!enc.Measure(value, 1)) {
        if (error) *error = enc.error;
        return enc.hr;
    }
    out.resize(enc.Size());
    uint8_t* p = out.data() + start;
    *p++ = kMagic0;
    *p++ = kMagic1;
    *p++ = kVersion;
    Encoder::Write(value, p);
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
