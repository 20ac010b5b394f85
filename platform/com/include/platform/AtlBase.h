// The two helpers of the template library that clients of out-of-process
// objects use: CComPtr, an owning interface pointer, and CComVariant, a
// VARIANT that clears itself. Header only.
#pragma once

#include <utility>

#include "platform/Bstr.h"
#include "platform/Com.h"
#include "platform/Variant.h"

template <class T>
class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(T* p) noexcept : p(p) {  // NOLINT(google-explicit-constructor): as the library's
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* other) noexcept {
        if (other != p) {
            if (other) other->AddRef();
            T* old = std::exchange(p, other);
            if (old) old->Release();
        }
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(p, std::exchange(other.p, nullptr));
            if (old) old->Release();
        }
        return *this;
    }

    operator T*() const noexcept { return p; }  // NOLINT(google-explicit-constructor)
    T* operator->() const noexcept { return p; }
    T& operator*() const noexcept { return *p; }
    // For an out parameter: the pointer must be null (a held one would leak).
    T** operator&() noexcept { return &p; }
    bool operator!() const noexcept { return p == nullptr; }

    // Drops the reference held (none held: nothing happens).
    void Release() noexcept {
        if (T* old = std::exchange(p, nullptr)) old->Release();
    }
    // Takes over a reference without adding one.
    void Attach(T* other) noexcept {
        T* old = std::exchange(p, other);
        if (old) old->Release();
    }
    T* Detach() noexcept { return std::exchange(p, nullptr); }
    HRESULT CopyTo(T** out) const noexcept {
        if (!out) return E_POINTER;
        *out = p;
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(const IID& iid, Q** out) const noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        return p ? p->QueryInterface(iid, reinterpret_cast<void**>(out)) : E_POINTER;
    }
    HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer = nullptr, DWORD context = CLSCTX_ALL) noexcept {
        Release();
        return ::CoCreateInstance(clsid, outer, context, IID_IUnknown, reinterpret_cast<void**>(&p));
    }

    T* p = nullptr;
};

// A VARIANT that owns its value and clears it when it goes. A copy that
// fails (out of memory) leaves the copy empty.
class CComVariant : public VARIANT {
public:
    CComVariant() noexcept { VariantInit(this); }
    CComVariant(const VARIANT& other) {  // NOLINT(google-explicit-constructor)
        VariantInit(this);
        Copy(&other);
    }
    CComVariant(const CComVariant& other) : CComVariant(static_cast<const VARIANT&>(other)) {}
    CComVariant(CComVariant&& other) noexcept {
        *static_cast<VARIANT*>(this) = other;
        VariantInit(&other);
    }
    CComVariant(LONG value) noexcept {  // NOLINT(google-explicit-constructor)
        VariantInit(this);
        vt = VT_I4;
        lVal = value;
    }
    CComVariant(LPCOLESTR text) {  // NOLINT(google-explicit-constructor)
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocString(text);
        if (text && !bstrVal) vt = VT_EMPTY;
    }
    ~CComVariant() { Clear(); }

    CComVariant& operator=(const VARIANT& other) {
        if (&other != this) Copy(&other);
        return *this;
    }
    CComVariant& operator=(const CComVariant& other) { return *this = static_cast<const VARIANT&>(other); }
    CComVariant& operator=(CComVariant&& other) noexcept {
        if (&other != this) {
            Clear();
            *static_cast<VARIANT*>(this) = other;
            VariantInit(&other);
        }
        return *this;
    }

    HRESULT Clear() noexcept { return VariantClear(this); }
    HRESULT Copy(const VARIANT* src) {
        HRESULT hr = VariantCopy(this, src);
        if (FAILED(hr)) VariantInit(this);
        return hr;
    }
    // Gives the value to *dest (cleared first) and leaves this empty.
    HRESULT Detach(VARIANT* dest) noexcept {
        if (!dest) return E_POINTER;
        HRESULT hr = VariantClear(dest);
        if (FAILED(hr)) return hr;
        *dest = *this;
        VariantInit(this);
        return S_OK;
    }
    // Takes over *src's value (src is left empty).
    HRESULT Attach(VARIANT* src) noexcept {
        if (!src) return E_POINTER;
        HRESULT hr = Clear();
        if (FAILED(hr)) return hr;
        *static_cast<VARIANT*>(this) = *src;
        VariantInit(src);
        return S_OK;
    }
};
