#include "platform/Variant.h"

#include "platform/Com.h"

#include "platform/Bstr.h"
#include "platform/SafeArray.h"

namespace {
bool IsScalarBase(VARTYPE base) {
    switch (base) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_UI1:
    case VT_I8:
    case VT_UI8: return true;
    default: return false;
    }
}
// Element types an array may hold.
bool IsArrayBase(VARTYPE base) { return IsScalarBase(base) || base == VT_BSTR || base == VT_VARIANT; }
}  // namespace

bool ZuvoIsKnownVarType(VARTYPE vt) {
    VARTYPE base = vt & VT_TYPEMASK;
    VARTYPE flags = vt & ~VT_TYPEMASK;
    if (flags == 0) return base == VT_EMPTY || base == VT_BSTR || IsScalarBase(base);
    if (flags == VT_ARRAY || flags == (VT_ARRAY | VT_BYREF)) return IsArrayBase(base);
    if (flags == VT_BYREF) return base == VT_BSTR || base == VT_VARIANT || IsScalarBase(base);
    return false;
}

void VariantInit(VARIANT* v) {
    if (!v) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->llVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    // An object is held by one reference; objects are in-process only, so
    // the other VARIANT calls (and the wire codec) do not take them.
    if (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) {
        if (v->punkVal) v->punkVal->Release();
        VariantInit(v);
        return S_OK;
    }
    if (!ZuvoIsKnownVarType(v->vt)) return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR) {
        SysFreeString(v->bstrVal);
    } else if ((v->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) {
        HRESULT hr = SafeArrayDestroy(v->parray);
        if (FAILED(hr)) return hr;
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
        HRESULT cleared = VariantClear(dest);
        if (FAILED(cleared)) return cleared;
        if (src->punkVal) src->punkVal->AddRef();
        *dest = *src;
        return S_OK;
    }
    if (!ZuvoIsKnownVarType(src->vt)) return DISP_E_BADVARTYPE;
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) return hr;
    if (src->vt == VT_BSTR) {
        BSTR copy = nullptr;
        if (src->bstrVal) {
            copy = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (!copy) return E_OUTOFMEMORY;
        }
        dest->vt = VT_BSTR;
        dest->bstrVal = copy;
    } else if ((src->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) {
        SAFEARRAY* copy = nullptr;
        hr = SafeArrayCopy(src->parray, &copy);
        if (FAILED(hr)) return hr;
        dest->vt = src->vt;
        dest->parray = copy;
    } else {
        *dest = *src;
    }
    return S_OK;
}
