// VARIANT: a tagged value of OLE Automation, with the deep-copy and clear
// rules the product relies on. A VARIANT owns its BSTR and its SAFEARRAY
// (with everything inside); a VT_BYREF VARIANT owns nothing.
#pragma once

#include "platform/ComTypes.h"

struct SAFEARRAY;
struct IUnknown;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        SAFEARRAY* parray;
        IUnknown* punkVal;  // VT_UNKNOWN and VT_DISPATCH
        LONGLONG* pllVal;
        ULONGLONG* pullVal;
        LONG* plVal;
        BYTE* pbVal;
        SHORT* piVal;
        FLOAT* pfltVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        PVOID byref;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

#define V_VT(v) ((v)->vt)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_I8(v) ((v)->llVal)
#define V_UI1(v) ((v)->bVal)
#define V_UI8(v) ((v)->ullVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_ARRAY(v) ((v)->parray)
#define V_VARIANTREF(v) ((v)->pvarVal)
#define V_BYREF(v) ((v)->byref)

// Sets the type to VT_EMPTY without freeing anything.
void VariantInit(VARIANT* v);
// Frees what the VARIANT owns (its BSTR, its array with every element) and
// leaves it VT_EMPTY. DISP_E_BADVARTYPE (nothing freed) for an unknown type,
// DISP_E_ARRAYISLOCKED when its array is locked.
HRESULT VariantClear(VARIANT* v);
// Clears dest, then makes it an independent deep copy of src (strings and
// arrays duplicated; a VT_BYREF value copies the reference only).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// Converts src into dest as type vt (dest may be src itself). Converting to
// the same type copies. To VT_I4: whole numbers of every type in range, reals
// rounded half to even, VT_BOOL as 0 or -1, and a VT_BSTR holding a decimal
// number (blanks around it, a sign, a fraction rounded as reals are).
// DISP_E_TYPEMISMATCH for text that is no number or a type that has no
// number, DISP_E_OVERFLOW for a value outside the range, DISP_E_BADVARTYPE for
// any other target type; dest is left unchanged on failure.
#define VARIANT_NOVALUEPROP 0x1u
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

// Whether a type tag is one this layer knows (a base type alone, with
// VT_ARRAY, or with VT_BYREF).
bool ZuvoIsKnownVarType(VARTYPE vt);
