// Builders and a structural comparison of VARIANT trees for the COM tests.
#pragma once

#include <string>

#include "platform/Bstr.h"
#include "platform/SafeArray.h"
#include "platform/Variant.h"

namespace zuvo::test {

inline VARIANT I4(LONG x) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = x;
    return v;
}

inline VARIANT Str(const std::u16string& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return v;
}

// Stores value at (index...) and clears the temporary, as the product does.
inline void Put(SAFEARRAY* psa, std::initializer_list<LONG> idx, VARIANT value) {
    SafeArrayPutElement(psa, idx.begin(), &value);
    VariantClear(&value);
}

inline VARIANT ArrayVariant(SAFEARRAY* psa, VARTYPE base = VT_VARIANT) {
    VARIANT v;
    VariantInit(&v);
    v.vt = static_cast<VARTYPE>(VT_ARRAY | base);
    v.parray = psa;
    return v;
}

// Same types, values, bounds and elements, recursively; never the same storage.
bool SameTree(const VARIANT& a, const VARIANT& b, std::string& why);

}  // namespace zuvo::test
