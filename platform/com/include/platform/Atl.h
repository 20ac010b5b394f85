// The server side of the template library: the module that serves a
// program's classes to other processes (CComModule, its object map and lock
// count), the reference-counted root of an object (CComObjectRootEx, with
// CComObject making the final class), a creatable class with its class
// factory (CComCoClass) and IDispatch answered from a static table of
// dispatch ids (IDispatchImpl). No type library exists: calls go by
// dispatch id, and names resolve through the same table. Header only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "platform/AtlBase.h"
#include "platform/Com.h"
#include "platform/Dispatch.h"

constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007u);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001u);

// Reference counts change with interlocked operations: objects are called
// on several threads at once.
struct CComMultiThreadModel {
    static ULONG Increment(std::atomic<ULONG>& value) noexcept { return ++value; }
    static ULONG Decrement(std::atomic<ULONG>& value) noexcept { return --value; }
};

namespace zuvo::atl {

// One row of a class's interface map: the interface id and how to reach
// that interface from the object. The first row also answers IUnknown.
struct SInterfaceEntry {
    const IID* iid;
    IUnknown* (*cast)(void* object);
};

inline HRESULT QueryFromMap(void* object, const SInterfaceEntry* entries, REFIID iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!entries || !entries[0].iid) return E_NOINTERFACE;
    if (iid == IID_IUnknown) {
        IUnknown* unknown = entries[0].cast(object);
        unknown->AddRef();
        *out = unknown;
        return S_OK;
    }
    for (const SInterfaceEntry* e = entries; e->iid; ++e) {
        if (*e->iid == iid) {
            IUnknown* found = e->cast(object);
            found->AddRef();
            *out = found;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

}  // namespace zuvo::atl

// The interface map of a class: BEGIN_COM_MAP(CMyClass)
// COM_INTERFACE_ENTRY(IMine) COM_INTERFACE_ENTRY2(IDispatch, IMine) END_COM_MAP().
#define BEGIN_COM_MAP(x)                                       \
public:                                                        \
    using _ComMapClass = x;                                    \
    static const ::zuvo::atl::SInterfaceEntry* _GetEntries() { \
        static const ::zuvo::atl::SInterfaceEntry entries[] = {
#define COM_INTERFACE_ENTRY(I) \
    {&IID_##I, [](void* p) -> IUnknown* { return static_cast<I*>(static_cast<_ComMapClass*>(p)); }},
#define COM_INTERFACE_ENTRY2(I, Via) \
    {&IID_##I, [](void* p) -> IUnknown* { return static_cast<I*>(static_cast<Via*>(static_cast<_ComMapClass*>(p))); }},
#define END_COM_MAP()                                                                        \
    { nullptr, nullptr }                                                                     \
    }                                                                                        \
    ;                                                                                        \
    return entries;                                                                          \
    }                                                                                        \
    HRESULT _InternalQueryInterface(REFIID iid, void** out) noexcept {                       \
        return ::zuvo::atl::QueryFromMap(static_cast<void*>(this), _GetEntries(), iid, out); \
    }

// The classes a module serves, and its lock count: each live object and
// each LockServer(TRUE) holds one lock. A program has one module; objects
// find it through _pAtlModule.
class CComModule;
inline CComModule* _pAtlModule = nullptr;

// One class of the object map: its id, how to make its class factory, and
// the cookie of its registration while it is served.
struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;
    HRESULT (*pfnGetClassObject)(REFIID iid, void** out);
    DWORD dwRegister;
};

#define BEGIN_OBJECT_MAP(x) static _ATL_OBJMAP_ENTRY x[] = {
#define OBJECT_ENTRY(clsid, klass) {&clsid, &klass::_ClassFactoryCreator, 0},
#define END_OBJECT_MAP()    \
    { nullptr, nullptr, 0 } \
    }                       \
    ;

class CComModule {
public:
    CComModule() = default;
    virtual ~CComModule() {
        if (_pAtlModule == this) _pAtlModule = nullptr;
    }
    CComModule(const CComModule&) = delete;
    CComModule& operator=(const CComModule&) = delete;

    // Takes the object map (ended by a null row) and becomes the module of
    // the process.
    HRESULT Init(_ATL_OBJMAP_ENTRY* objectMap) noexcept {
        m_objectMap = objectMap;
        _pAtlModule = this;
        return S_OK;
    }
    void Term() noexcept {
        RevokeClassObjects();
        m_objectMap = nullptr;
    }

    virtual LONG Lock() noexcept { return ++m_lockCount; }
    virtual LONG Unlock() noexcept { return --m_lockCount; }
    LONG GetLockCount() const noexcept { return m_lockCount.load(); }

    // Serves every class of the map to other processes; on a failure the
    // classes registered so far are revoked again and its HRESULT returned.
    HRESULT RegisterClassObjects(DWORD context, DWORD flags) noexcept {
        if (!m_objectMap) return E_UNEXPECTED;
        for (_ATL_OBJMAP_ENTRY* e = m_objectMap; e->pclsid; ++e) {
            if (e->dwRegister) continue;
            IUnknown* factory = nullptr;
            HRESULT hr = e->pfnGetClassObject(IID_IUnknown, reinterpret_cast<void**>(&factory));
            if (SUCCEEDED(hr)) {
                hr = CoRegisterClassObject(*e->pclsid, factory, context, flags, &e->dwRegister);
                factory->Release();
            }
            if (FAILED(hr)) {
                e->dwRegister = 0;
                RevokeClassObjects();
                return hr;
            }
        }
        return S_OK;
    }
    // Stops serving; S_OK also when nothing was served.
    HRESULT RevokeClassObjects() noexcept {
        HRESULT result = S_OK;
        if (!m_objectMap) return result;
        for (_ATL_OBJMAP_ENTRY* e = m_objectMap; e->pclsid; ++e) {
            if (!e->dwRegister) continue;
            HRESULT hr = CoRevokeClassObject(e->dwRegister);
            if (FAILED(hr)) result = hr;
            e->dwRegister = 0;
        }
        return result;
    }

protected:
    _ATL_OBJMAP_ENTRY* m_objectMap = nullptr;
    std::atomic<LONG> m_lockCount{0};
};

// The reference count of an object, with the thread model's operations.
template <class ThreadModel>
class CComObjectRootEx {
public:
    ULONG InternalAddRef() noexcept { return ThreadModel::Increment(m_dwRef); }
    ULONG InternalRelease() noexcept { return ThreadModel::Decrement(m_dwRef); }
    // Run once after construction; a failure destroys the object.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

protected:
    std::atomic<ULONG> m_dwRef{0};
};

// The final class of an object of Base: IUnknown over Base's interface map,
// holding one lock of the module while it lives.
template <class Base>
class CComObject final : public Base {
public:
    CComObject() {
        if (_pAtlModule) _pAtlModule->Lock();
    }
    ~CComObject() {
        this->FinalRelease();
        if (_pAtlModule) _pAtlModule->Unlock();
    }
    HRESULT QueryInterface(REFIID iid, void** out) override { return this->_InternalQueryInterface(iid, out); }
    ULONG AddRef() override { return this->InternalAddRef(); }
    ULONG Release() override {
        const ULONG left = this->InternalRelease();
        if (left == 0) delete this;
        return left;
    }

    // A new object with no reference yet, after its FinalConstruct.
    static HRESULT CreateInstance(CComObject** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        auto* object = new (std::nothrow) CComObject();
        if (!object) return E_OUTOFMEMORY;
        object->InternalAddRef();
        HRESULT hr = object->FinalConstruct();
        object->InternalRelease();
        if (FAILED(hr)) {
            delete object;
            return hr;
        }
        *out = object;
        return S_OK;
    }
};

// The class factory of T: one object per CreateInstance. Aggregation is not
// offered (objects are reached from other processes, where no outer object
// can hold them).
template <class T>
class CComClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory)) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT CreateInstance(LPUNKNOWN outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        CComObject<T>* object = nullptr;
        HRESULT hr = CComObject<T>::CreateInstance(&object);
        if (FAILED(hr)) return hr;
        object->AddRef();
        hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (_pAtlModule) lock ? _pAtlModule->Lock() : _pAtlModule->Unlock();
        return S_OK;
    }

private:
    std::atomic<ULONG> m_refs{0};
};

// A creatable class with the id *pclsid and the default class factory.
template <class T, const CLSID* pclsid>
class CComCoClass {
public:
    static const CLSID& GetObjectCLSID() noexcept { return *pclsid; }
    static HRESULT _ClassFactoryCreator(REFIID iid, void** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        auto* factory = new (std::nothrow) CComClassFactory<T>();
        if (!factory) return E_OUTOFMEMORY;
        factory->AddRef();
        HRESULT hr = factory->QueryInterface(iid, out);
        factory->Release();
        return hr;
    }
    // A new object of T answering iid.
    static HRESULT CreateInstance(REFIID iid, void** out) {
        CComClassFactory<T> factory;
        factory.AddRef();
        return factory.CreateInstance(nullptr, iid, out);
    }
};

namespace zuvo::atl {

// One method of a dispatch table: its id, name and the interface method
// that takes the one argument and returns the result.
template <class Interface>
struct SDispatchEntry {
    DISPID id;
    const char16_t* name;
    HRESULT (Interface::*method)(VARIANT in, VARIANT* out);
};

}  // namespace zuvo::atl

// IDispatch of a dual interface whose methods each take one VARIANT and
// answer one (the retval): T names its methods in a static table,
// T::DispatchTable(count). Invoke calls the method of the dispatch id with
// the call's one argument, as the interface's own vtable slot does.
template <class T, class Interface, const IID* piid, const GUID* plibid, WORD major = 1, WORD minor = 0>
class IDispatchImpl : public Interface {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        if (!names || !ids || count == 0) return E_INVALIDARG;
        size_t rows = 0;
        const auto* table = T::DispatchTable(rows);
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = -1;  // DISPID_UNKNOWN
            if (i > 0) {
                result = DISP_E_UNKNOWNNAME;  // no named parameters
                continue;
            }
            const std::u16string_view asked = names[i] ? std::u16string_view(names[i]) : std::u16string_view();
            bool found = false;
            for (size_t r = 0; r < rows && !found; ++r) {
                if (EqualNoCase(asked, table[r].name)) {
                    ids[i] = table[r].id;
                    found = true;
                }
            }
            if (!found) result = DISP_E_UNKNOWNNAME;
        }
        return result;
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        size_t rows = 0;
        const auto* table = T::DispatchTable(rows);
        const zuvo::atl::SDispatchEntry<Interface>* entry = nullptr;
        for (size_t r = 0; r < rows && !entry; ++r)
            if (table[r].id == id) entry = &table[r];
        if (!entry) return DISP_E_MEMBERNOTFOUND;
        if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        Interface* self = static_cast<Interface*>(static_cast<T*>(this));
        if (result) return (self->*(entry->method))(params->rgvarg[0], result);
        // A caller that wants no result: the method's is cleared here.
        VARIANT ignored;
        VariantInit(&ignored);
        HRESULT hr = (self->*(entry->method))(params->rgvarg[0], &ignored);
        VariantClear(&ignored);
        return hr;
    }

private:
    static bool EqualNoCase(std::u16string_view a, const char16_t* b) {
        const std::u16string_view other(b);
        if (a.size() != other.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char16_t x = a[i], y = other[i];
            if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
            if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
            if (x != y) return false;
        }
        return true;
    }
};
