// VariantChangeType: the conversions the product asks for (a number read
// from text or from another numeric type into a 32-bit integer).
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Bstr.h"
#include "platform/Variant.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Rounds half to even, as OLE Automation rounds reals to integers.
double RoundHalfEven(double value) {
    double floor = std::floor(value);
    double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

HRESULT RealToI4(double value, LONG& out) {
    if (std::isnan(value)) return DISP_E_OVERFLOW;
    double r = RoundHalfEven(value);
    if (r < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return DISP_E_OVERFLOW;
    out = static_cast<LONG>(r);
    return S_OK;
}

// A decimal number: blanks, an optional sign, digits with an optional
// fraction (at least one digit in all), blanks.
HRESULT TextToI4(const char16_t* text, UINT length, LONG& out) {
    UINT i = 0;
    while (i < length && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Whole part as an exact integer while it fits; past 2^63 it overflows anyway.
    uint64_t whole = 0;
    bool tooBig = false;
    int digits = 0;
    while (i < length && text[i] >= u'0' && text[i] <= u'9') {
        if (whole > (std::numeric_limits<uint64_t>::max() - 9) / 10) tooBig = true;
        else whole = whole * 10 + static_cast<uint64_t>(text[i] - u'0');
        ++i;
        ++digits;
    }
    // The fraction decides the rounding only: above, below or exactly one half.
    int half = -1;  // -1 no fraction or zero, 0 below a half, 1 exactly a half, 2 above
    if (i < length && text[i] == u'.') {
        ++i;
        bool first = true;
        bool restNonZero = false;
        int firstDigit = 0;
        while (i < length && text[i] >= u'0' && text[i] <= u'9') {
            if (first) firstDigit = text[i] - u'0';
            else if (text[i] != u'0') restNonZero = true;
            first = false;
            ++i;
            ++digits;
        }
        if (!first) {
            if (firstDigit > 5 || (firstDigit == 5 && restNonZero)) half = 2;
            else if (firstDigit == 5) half = 1;
            else if (firstDigit > 0 || restNonZero) half = 0;
        }
    }
    while (i < length && IsBlank(text[i])) ++i;
    if (digits == 0 || i != length) return DISP_E_TYPEMISMATCH;
    if (tooBig) return DISP_E_OVERFLOW;
    if (half == 2 || (half == 1 && (whole & 1u))) ++whole;
    const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    if (whole > limit) return DISP_E_OVERFLOW;
    out = negative ? static_cast<LONG>(-static_cast<int64_t>(whole)) : static_cast<LONG>(whole);
    return S_OK;
}

HRESULT ToI4(const VARIANT& src, LONG& out) {
    const bool byref = (src.vt & VT_BYREF) != 0;
    switch (src.vt & ~VT_BYREF) {
    case VT_EMPTY:
        if (byref) return DISP_E_BADVARTYPE;
        out = 0;
        return S_OK;
    case VT_I2: out = byref ? *src.piVal : src.iVal; return S_OK;
    case VT_I4: out = byref ? *src.plVal : src.lVal; return S_OK;
    case VT_UI1: out = byref ? *src.pbVal : src.bVal; return S_OK;
    case VT_BOOL: out = (byref ? *src.pboolVal : src.boolVal) ? -1 : 0; return S_OK;
    case VT_I8: {
        LONGLONG v = byref ? *src.pllVal : src.llVal;
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return DISP_E_OVERFLOW;
        out = static_cast<LONG>(v);
        return S_OK;
    }
    case VT_UI8: {
        ULONGLONG v = byref ? *src.pullVal : src.ullVal;
        if (v > static_cast<ULONGLONG>(std::numeric_limits<int32_t>::max())) return DISP_E_OVERFLOW;
        out = static_cast<LONG>(v);
        return S_OK;
    }
    case VT_R4: return RealToI4(byref ? *src.pfltVal : src.fltVal, out);
    case VT_R8: return RealToI4(byref ? *src.pdblVal : src.dblVal, out);
    case VT_BSTR: {
        BSTR text = byref ? *src.pbstrVal : src.bstrVal;
        return TextToI4(text ? text : u"", SysStringLen(text), out);
    }
    case VT_VARIANT:
        if (byref && src.pvarVal) return ToI4(*src.pvarVal, out);
        return DISP_E_BADVARTYPE;
    default: return ZuvoIsKnownVarType(src.vt) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
    }
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    if (!ZuvoIsKnownVarType(src->vt)) return DISP_E_BADVARTYPE;
    if (vt == src->vt) {
        if (dest == src) return S_OK;
        return VariantCopy(dest, src);
    }
    if (vt != VT_I4) return DISP_E_BADVARTYPE;
    LONG value = 0;
    HRESULT hr = ToI4(*src, value);
    if (FAILED(hr)) return hr;
    hr = VariantClear(dest);  // also when dest is src: its text is no longer needed
    if (FAILED(hr)) return hr;
    dest->vt = VT_I4;
    dest->lVal = value;
    return S_OK;
}
