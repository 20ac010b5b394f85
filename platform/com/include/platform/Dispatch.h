// IDispatch: calls by dispatch id with VARIANT arguments, the interface that
// out-of-process objects answer (see Com.h) and that dual interfaces derive
// from.
#pragma once

#include "platform/Com.h"
#include "platform/Variant.h"

using DISPID = LONG;
using LCID = DWORD;
struct ITypeInfo;

#define DISPATCH_METHOD 0x1u
#define DISPATCH_PROPERTYGET 0x2u
#define DISPATCH_PROPERTYPUT 0x4u
#define LOCALE_USER_DEFAULT 0x0400u

// The arguments of a call, in reverse order of the parameters.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// What a failing call may say about its failure.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);

// The methods are not pure: an object that is called only through its own
// vtable (a picture, a browser's document) keeps the answers below, and no
// call of it by dispatch id succeeds.
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) {
        if (count) *count = 0;
        return E_NOTIMPL;
    }
    virtual HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
    virtual HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;

extern const IID IID_IDispatch;  // {00020400-0000-0000-C000-000000000046}
