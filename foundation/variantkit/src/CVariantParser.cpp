#include "CVariantParser.h"

#include <algorithm>
#include <limits>

#include "CSafeArrayWrapper.h"
#include "platform/Bstr.h"
#include "platform/ComError.h"
#include "platform/SafeArray.h"
#include "platform/Text.h"

namespace zuvo {

namespace {

constexpr VARTYPE kList = VT_ARRAY | VT_VARIANT;

// Text up to its first NUL, as the string conversions of the platform take it.
std::u16string_view UpToNul(BSTR s) {
    if (!s) return {};
    std::u16string_view all(s, SysStringLen(s));
    return all.substr(0, std::min(all.size(), all.find(u'\0')));
}

VARIANT MakeBstr(std::u16string_view text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    if (text.size() > std::numeric_limits<UINT>::max()) _com_issue_error(E_OUTOFMEMORY);
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!v.bstrVal) _com_issue_error(E_OUTOFMEMORY);
    return v;
}

// Builds the list: make(item) gives a temporary VARIANT that is stored (as a
// copy) and cleared. A failing put is ignored.
template <typename Vec, typename Make>
bool FromVector(const Vec& items, VARIANT* out, Make make) {
    if (!out || items.size() > std::numeric_limits<ULONG>::max()) return false;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
    if (!psa) return false;
    LONG index = 0;
    for (const auto& item : items) {
        VARIANT v;
        try {
            v = make(item);
        } catch (...) {
            SafeArrayDestroy(psa);
            throw;
        }
        SafeArrayPutElement(psa, &index, &v);
        VariantClear(&v);
        ++index;
    }
    out->vt = kList;
    out->parray = psa;
    return true;
}

template <typename Str, typename Convert>
bool ToStrings(const VARIANT& value, std::vector<Str>* items, Convert convert) {
    if (!items) return false;
    if (value.vt != kList || !value.parray) return true;
    SAFEARRAY* psa = value.parray;
    // The elements are read as VARIANTs straight from the data: only a
    // one-dimensional array of VARIANTs has them there, one after another.
    // Anything else may come from another process and is refused, never
    // walked with the count of one dimension.
    VARTYPE vt = VT_EMPTY;
    if (SafeArrayGetDim(psa) != 1 || FAILED(SafeArrayGetVartype(psa, &vt)) || vt != VT_VARIANT ||
        SafeArrayGetElemsize(psa) != sizeof(VARIANT))
        return false;
    LONG lower = 0, upper = 0;
    if (FAILED(SafeArrayGetLBound(psa, 1, &lower)) || FAILED(SafeArrayGetUBound(psa, 1, &upper))) return false;
    if (upper < lower) return true;
    // Never more than the array really holds.
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(upper) - lower + 1, ZuvoSafeArrayElementCount(psa));
    if (count <= 0) return true;
    items->reserve(items->size() + static_cast<size_t>(count));
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(psa, &data))) return false;
    const VARIANT* elements = static_cast<const VARIANT*>(data);
    if (!elements) {
        SafeArrayUnaccessData(psa);
        return false;
    }
    bool result = true;
    for (int64_t i = 0; i < count; ++i) {
        if (elements[i].vt != VT_BSTR) {
            result = false;
            break;
        }
        items->push_back(convert(UpToNul(elements[i].bstrVal)));
    }
    if (FAILED(SafeArrayUnaccessData(psa))) return false;
    return result;
}

// Reads elements 0, 1, 2... until one cannot be read; each must be of type vt.
template <typename T, typename Take>
bool ToValues(const VARIANT& value, std::vector<T>* items, VARTYPE vt, Take take) {
    if (!items || value.vt != kList) return false;
    CSafeArrayWrapper wrapper(value.parray);
    VARIANT element;
    VariantInit(&element);
    for (LONG i = 0; wrapper.GetElement(i, &element); ++i) {
        if (vt != VT_EMPTY && element.vt != vt) {
            VariantClear(&element);
            return false;
        }
        items->push_back(take(element));
    }
    VariantClear(&element);
    return true;
}

VARIANT Scalar(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

}  // namespace

bool CVariantParser::ToStringVector(const VARIANT& value, std::vector<std::string>* items) {
    return ToStrings(value, items, [](std::u16string_view s) { return text::NarrowLossy(s); });
}

bool CVariantParser::ToWStringVector(const VARIANT& value, std::vector<std::u16string>* items) {
    return ToStrings(value, items, [](std::u16string_view s) { return std::u16string(s); });
}

bool CVariantParser::ToLongVector(const VARIANT& value, std::vector<LONG>* items) {
    return ToValues(value, items, VT_I4, [](const VARIANT& v) { return v.lVal; });
}

bool CVariantParser::ToIntVector(const VARIANT& value, std::vector<int>* items) {
    return ToValues(value, items, VT_I4, [](const VARIANT& v) { return static_cast<int>(v.lVal); });
}

bool CVariantParser::ToDoubleVector(const VARIANT& value, std::vector<double>* items) {
    return ToValues(value, items, VT_R8, [](const VARIANT& v) { return v.dblVal; });
}

bool CVariantParser::ToFloatVector(const VARIANT& value, std::vector<float>* items) {
    return ToValues(value, items, VT_R4, [](const VARIANT& v) { return v.fltVal; });
}

bool CVariantParser::ToBoolVector(const VARIANT& value, std::vector<bool>* items) {
    return ToValues(value, items, VT_BOOL, [](const VARIANT& v) { return v.boolVal != 0; });
}

bool CVariantParser::ToVariantVector(const VARIANT& value, std::vector<VARIANT>* items) {
    // GetElement already hands out a copy; the vector takes it over and the
    // loop's own VARIANT is emptied without freeing what moved.
    return ToValues(value, items, VT_EMPTY, [](VARIANT& v) {
        VARIANT taken = v;
        VariantInit(&v);
        return taken;
    });
}

bool CVariantParser::ToUInt64Vector(const VARIANT& value, std::vector<UINT64>* items) {
    return ToValues(value, items, VT_UI8, [](const VARIANT& v) { return static_cast<UINT64>(v.ullVal); });
}

bool CVariantParser::FromStringVector(const std::vector<std::string>& items, VARIANT* out) {
    return FromVector(items, out, [](const std::string& s) {
        std::u16string wide = text::Widen(std::string_view(s.c_str()));
        return MakeBstr(wide);
    });
}

bool CVariantParser::FromWStringVector(const std::vector<std::u16string>& items, VARIANT* out) {
    return FromVector(items, out, [](const std::u16string& s) { return MakeBstr(std::u16string_view(s.c_str())); });
}

bool CVariantParser::FromLongVector(const std::vector<LONG>& items, VARIANT* out) {
    return FromVector(items, out, [](LONG x) {
        VARIANT v = Scalar(VT_I4);
        v.lVal = x;
        return v;
    });
}

bool CVariantParser::FromIntVector(const std::vector<int>& items, VARIANT* out) {
    return FromVector(items, out, [](int x) {
        VARIANT v = Scalar(VT_I4);
        v.lVal = x;
        return v;
    });
}

bool CVariantParser::FromDoubleVector(const std::vector<double>& items, VARIANT* out) {
    return FromVector(items, out, [](double x) {
        VARIANT v = Scalar(VT_R8);
        v.dblVal = x;
        return v;
    });
}

bool CVariantParser::FromFloatVector(const std::vector<float>& items, VARIANT* out) {
    return FromVector(items, out, [](float x) {
        VARIANT v = Scalar(VT_R4);
        v.fltVal = x;
        return v;
    });
}

bool CVariantParser::FromBoolVector(const std::vector<bool>& items, VARIANT* out) {
    return FromVector(items, out, [](bool x) {
        VARIANT v = Scalar(VT_BOOL);
        v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
        return v;
    });
}

bool CVariantParser::FromVariantVector(const std::vector<VARIANT>& items, VARIANT* out) {
    // The put makes the deep copy; the items stay the caller's.
    if (!out || items.size() > std::numeric_limits<ULONG>::max()) return false;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
    if (!psa) return false;
    LONG index = 0;
    for (const VARIANT& item : items) {
        HRESULT hr = SafeArrayPutElement(psa, &index, &item);
        if (hr == E_OUTOFMEMORY) {
            SafeArrayDestroy(psa);
            _com_issue_error(hr);
        }
        ++index;
    }
    out->vt = kList;
    out->parray = psa;
    return true;
}

bool CVariantParser::FromUInt64Vector(const std::vector<UINT64>& items, VARIANT* out) {
    return FromVector(items, out, [](UINT64 x) {
        VARIANT v = Scalar(VT_UI8);
        v.ullVal = x;
        return v;
    });
}

}  // namespace zuvo
