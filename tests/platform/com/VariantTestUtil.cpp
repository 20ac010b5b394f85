#include "VariantTestUtil.h"

#include <cstring>

namespace zuvo::test {

namespace {
bool SameArray(SAFEARRAY* a, SAFEARRAY* b, std::string& why) {
    if (!a || !b) {
        if (a != b) why = "one array is null";
        return a == b;
    }
    if (a == b) {
        why = "arrays share storage";
        return false;
    }
    VARTYPE va, vb;
    SafeArrayGetVartype(a, &va);
    SafeArrayGetVartype(b, &vb);
    if (va != vb || a->cDims != b->cDims || a->cbElements != b->cbElements) {
        why = "array shapes differ";
        return false;
    }
    for (UINT k = 0; k < a->cDims; ++k) {
        if (a->rgsabound[k].cElements != b->rgsabound[k].cElements ||
            a->rgsabound[k].lLbound != b->rgsabound[k].lLbound) {
            why = "array bounds differ";
            return false;
        }
    }
    ULONG n = ZuvoSafeArrayElementCount(a);
    for (ULONG i = 0; i < n; ++i) {
        const char* pa = static_cast<const char*>(a->pvData) + i * a->cbElements;
        const char* pb = static_cast<const char*>(b->pvData) + i * b->cbElements;
        if (va == VT_VARIANT) {
            if (!SameTree(*reinterpret_cast<const VARIANT*>(pa), *reinterpret_cast<const VARIANT*>(pb), why))
                return false;
        } else if (va == VT_BSTR) {
            VARIANT x, y;
            VariantInit(&x);
            VariantInit(&y);
            x.vt = y.vt = VT_BSTR;
            x.bstrVal = *reinterpret_cast<const BSTR*>(pa);
            y.bstrVal = *reinterpret_cast<const BSTR*>(pb);
            if (!SameTree(x, y, why)) return false;
        } else if (std::memcmp(pa, pb, a->cbElements) != 0) {
            why = "array element " + std::to_string(i) + " differs";
            return false;
        }
    }
    return true;
}
}  // namespace

bool SameTree(const VARIANT& a, const VARIANT& b, std::string& why) {
    if (a.vt != b.vt) {
        why = "types " + std::to_string(a.vt) + " and " + std::to_string(b.vt);
        return false;
    }
    if (a.vt & VT_ARRAY) return SameArray(a.parray, b.parray, why);
    switch (a.vt) {
    case VT_EMPTY: return true;
    case VT_BSTR:
        if (!a.bstrVal || !b.bstrVal) {
            if (a.bstrVal != b.bstrVal) why = "one string is null";
            return a.bstrVal == b.bstrVal;
        }
        if (a.bstrVal == b.bstrVal) {
            why = "strings share storage";
            return false;
        }
        if (SysStringLen(a.bstrVal) != SysStringLen(b.bstrVal) ||
            std::memcmp(a.bstrVal, b.bstrVal, SysStringByteLen(a.bstrVal)) != 0) {
            why = "strings differ";
            return false;
        }
        return true;
    default:
        if (a.llVal != b.llVal) {
            why = "values differ";
            return false;
        }
        return true;
    }
}

}  // namespace zuvo::test
