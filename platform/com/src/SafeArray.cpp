#include "platform/SafeArray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/Bstr.h"
#include "platform/Variant.h"

namespace {

// The element type is kept in the 16 bytes before the descriptor (the
// platform keeps it just before the descriptor too), so the descriptor
// itself has the documented layout.
constexpr size_t kHeader = 16;
// Element counts are reported as 32-bit values; refuse larger arrays.
constexpr uint64_t kMaxElements = 0x7FFFFFFFu;

ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_R4: return 4;
    case VT_R8:
    case VT_I8:
    case VT_UI8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

size_t DescriptorSize(UINT cDims) { return offsetof(SAFEARRAY, rgsabound) + cDims * sizeof(SAFEARRAYBOUND); }

char* BlockOf(SAFEARRAY* psa) { return reinterpret_cast<char*>(psa) - kHeader; }
VARTYPE VartypeOf(const SAFEARRAY* psa) {
    VARTYPE vt;
    std::memcpy(&vt, reinterpret_cast<const char*>(psa) - kHeader, sizeof vt);
    return vt;
}

// Bound of dimension k (0-based, in creation order).
const SAFEARRAYBOUND& Bound(const SAFEARRAY* psa, UINT k) { return psa->rgsabound[psa->cDims - 1 - k]; }

uint64_t CountOf(const SAFEARRAY* psa) {
    uint64_t n = 1;
    for (UINT k = 0; k < psa->cDims; ++k) n *= Bound(psa, k).cElements;
    return n;
}

// Offset in elements of an index vector; false when an index is outside its bounds.
bool OffsetOf(const SAFEARRAY* psa, const LONG* rgIndices, uint64_t& offset) {
    uint64_t stride = 1;
    offset = 0;
    for (UINT k = 0; k < psa->cDims; ++k) {
        const SAFEARRAYBOUND& b = Bound(psa, k);
        int64_t rel = static_cast<int64_t>(rgIndices[k]) - b.lLbound;
        if (rel < 0 || rel >= static_cast<int64_t>(b.cElements)) return false;
        offset += static_cast<uint64_t>(rel) * stride;
        stride *= b.cElements;
    }
    return true;
}

void FreeElements(SAFEARRAY* psa, VARTYPE vt) {
    if (!psa->pvData) return;
    uint64_t n = CountOf(psa);
    if (vt == VT_BSTR) {
        BSTR* p = static_cast<BSTR*>(psa->pvData);
        for (uint64_t i = 0; i < n; ++i) SysFreeString(p[i]);
    } else if (vt == VT_VARIANT) {
        VARIANT* p = static_cast<VARIANT*>(psa->pvData);
        for (uint64_t i = 0; i < n; ++i) VariantClear(&p[i]);
    }
}

// Copies element i of src into the zero-filled slot i of dst.
HRESULT CopyElement(VARTYPE vt, const void* src, void* dst) {
    if (vt == VT_BSTR) {
        BSTR s = *static_cast<const BSTR*>(src);
        if (!s) return S_OK;
        BSTR copy = SysAllocStringLen(s, SysStringLen(s));
        if (!copy) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(dst) = copy;
        return S_OK;
    }
    if (vt == VT_VARIANT) return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
    std::memcpy(dst, src, ElementSize(vt));
    return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound) {
    ULONG cb = ElementSize(vt);
    if (cb == 0 || cDims == 0 || cDims > 0xFFFFu || !rgsabound) return nullptr;
    uint64_t count = 1;
    for (UINT k = 0; k < cDims; ++k) {
        count *= rgsabound[k].cElements;
        if (count > kMaxElements) return nullptr;
    }
    char* block = static_cast<char*>(std::calloc(1, kHeader + DescriptorSize(cDims)));
    if (!block) return nullptr;
    std::memcpy(block, &vt, sizeof vt);
    SAFEARRAY* psa = reinterpret_cast<SAFEARRAY*>(block + kHeader);
    psa->cDims = static_cast<USHORT>(cDims);
    psa->cbElements = cb;
    psa->fFeatures = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR) psa->fFeatures |= FADF_BSTR;
    if (vt == VT_VARIANT) psa->fFeatures |= FADF_VARIANT;
    for (UINT k = 0; k < cDims; ++k) psa->rgsabound[cDims - 1 - k] = rgsabound[k];
    if (count > 0) {
        // calloc leaves every VARIANT VT_EMPTY and every BSTR null.
        psa->pvData = std::calloc(static_cast<size_t>(count), cb);
        if (!psa->pvData) {
            std::free(block);
            return nullptr;
        }
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND b{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) return S_OK;
    if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    FreeElements(psa, VartypeOf(psa));
    std::free(psa->pvData);
    std::free(BlockOf(psa));
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (!ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa) return S_OK;
    VARTYPE vt = VartypeOf(psa);
    SAFEARRAYBOUND stackBounds[4] = {};
    SAFEARRAYBOUND* bounds = psa->cDims <= 4 ? stackBounds : new (std::nothrow) SAFEARRAYBOUND[psa->cDims];
    if (!bounds) return E_OUTOFMEMORY;
    for (UINT k = 0; k < psa->cDims; ++k) bounds[k] = Bound(psa, k);
    SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds);
    if (bounds != stackBounds) delete[] bounds;
    if (!copy) return E_OUTOFMEMORY;
    uint64_t n = CountOf(psa);
    const char* src = static_cast<const char*>(psa->pvData);
    char* dst = static_cast<char*>(copy->pvData);
    for (uint64_t i = 0; i < n; ++i) {
        HRESULT hr = CopyElement(vt, src + i * psa->cbElements, dst + i * copy->cbElements);
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (!psa || !pvt) return E_INVALIDARG;
    *pvt = VartypeOf(psa);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = Bound(psa, nDim - 1).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = Bound(psa, nDim - 1);
    *plUbound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData) {
    if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
    uint64_t offset;
    if (!OffsetOf(psa, rgIndices, offset)) return DISP_E_BADINDEX;
    *ppvData = static_cast<char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, const void* pv) {
    if (!psa || !rgIndices) return E_INVALIDARG;
    VARTYPE vt = VartypeOf(psa);
    if (!pv && vt != VT_BSTR) return E_INVALIDARG;
    void* slot;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &slot);
    if (FAILED(hr)) return hr;
    if (vt == VT_BSTR) {
        BSTR s = static_cast<BSTR>(const_cast<void*>(pv));
        BSTR copy = nullptr;
        if (s) {
            copy = SysAllocStringLen(s, SysStringLen(s));
            if (!copy) return E_OUTOFMEMORY;
        }
        SysFreeString(*static_cast<BSTR*>(slot));
        *static_cast<BSTR*>(slot) = copy;
    } else if (vt == VT_VARIANT) {
        // Copy first so that a failing copy leaves the element as it was.
        VARIANT copy;
        VariantInit(&copy);
        hr = VariantCopy(&copy, static_cast<const VARIANT*>(pv));
        if (FAILED(hr)) return hr;
        hr = VariantClear(static_cast<VARIANT*>(slot));
        if (FAILED(hr)) {
            VariantClear(&copy);
            return hr;
        }
        *static_cast<VARIANT*>(slot) = copy;
    } else {
        std::memcpy(slot, pv, psa->cbElements);
    }
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv) {
    if (!psa || !rgIndices || !pv) return E_INVALIDARG;
    void* slot;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &slot);
    if (FAILED(hr)) return hr;
    VARTYPE vt = VartypeOf(psa);
    if (vt == VT_BSTR) *static_cast<BSTR*>(pv) = nullptr;
    if (vt == VT_VARIANT) VariantInit(static_cast<VARIANT*>(pv));
    return CopyElement(vt, slot, pv);
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

ULONG ZuvoSafeArrayElementCount(const SAFEARRAY* psa) { return psa ? static_cast<ULONG>(CountOf(psa)) : 0; }
