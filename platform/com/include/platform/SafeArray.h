// SAFEARRAY: a bounded array of one element type with any number of
// dimensions. Dimensions are numbered from 1 in the order their bounds were
// given to SafeArrayCreate, and index vectors (rgIndices) follow that same
// order; the first index varies fastest in memory. The descriptor stores its
// bounds the other way round, as the platform does: rgsabound[0] is the last
// dimension. Arrays of BSTR and VARIANT own their elements: put and get copy
// deeply, destroy frees every element.
#pragma once

#include "platform/ComTypes.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

#define FADF_AUTO 0x0001u
#define FADF_STATIC 0x0002u
#define FADF_EMBEDDED 0x0004u
#define FADF_FIXEDSIZE 0x0010u
#define FADF_HAVEVARTYPE 0x0080u
#define FADF_BSTR 0x0100u
#define FADF_VARIANT 0x0800u

// A new array of vt elements (VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8, VT_BOOL,
// VT_I8, VT_UI8, VT_BSTR, VT_VARIANT), zero-filled (VARIANTs VT_EMPTY, BSTRs
// null); null for another type, no dimension, or a size that cannot be had.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Frees the elements and the array; DISP_E_ARRAYISLOCKED while it is locked
// or its data accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// A deep copy into *ppsaOut (null for a null source).
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// Bounds of dimension nDim (1-based); DISP_E_BADINDEX for a dimension the
// array does not have.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
// Stores a copy of *pv (for BSTR arrays pv is the BSTR itself, for VARIANT
// arrays a VARIANT*, else a pointer to the value), freeing the element it
// replaces. DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, const void* pv);
// Copies the element into *pv: a new BSTR for BSTR arrays, a deep copy into
// a VARIANT for VARIANT arrays (whatever *pv held is overwritten, not freed).
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);

// The number of elements over all dimensions (0 for null).
ULONG ZuvoSafeArrayElementCount(const SAFEARRAY* psa);
