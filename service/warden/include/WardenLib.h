// The engine interface as programs see it across processes: the class
// ZuvoEng served by Warden, its one dual interface IZuvoEng (67 methods in
// dispatch-id order after IDispatch's, each taking the request as one
// VARIANT field matrix and answering the result likewise), the identities
// the registry names, and the typed proxy clients get for IZuvoEng. No type
// library exists: calls go by dispatch id.
#pragma once

#include <atomic>

#include "platform/Com.h"
#include "platform/Dispatch.h"
#include "zuvoeng/ZuvoEngOperationTable.h"

// {ADFC9549-DA43-4536-A7C9-B790B0773B0C}
inline constexpr GUID LIBID_WardenLib{0xADFC9549, 0xDA43, 0x4536, {0xA7, 0xC9, 0xB7, 0x90, 0xB0, 0x77, 0x3B, 0x0C}};
// {F4F730A7-8BAD-4368-A446-C20B58270834}
inline constexpr CLSID CLSID_ZuvoEng{0xF4F730A7, 0x8BAD, 0x4368, {0xA4, 0x46, 0xC2, 0x0B, 0x58, 0x27, 0x08, 0x34}};
// {30F14EE8-B84F-4B46-9A81-BD6D6ECEDF61}
inline constexpr IID IID_IZuvoEng{0x30F14EE8, 0xB84F, 0x4B46, {0x9A, 0x81, 0xBD, 0x6D, 0x6E, 0xCE, 0xDF, 0x61}};
// {8A5D35FE-CA4F-4EEA-A113-04711AC32E44}
inline constexpr GUID APPID_Warden{0x8A5D35FE, 0xCA4F, 0x4EEA, {0xA1, 0x13, 0x04, 0x71, 0x1A, 0xC3, 0x2E, 0x44}};

namespace zuvo::warden {

// The HRESULTs of the engine's methods besides S_OK.
inline constexpr HRESULT kOperationRefused = static_cast<HRESULT>(0x80140001u);  // "out" holds the answer
inline constexpr HRESULT kOperationThrew = static_cast<HRESULT>(0x80140002u);
inline constexpr HRESULT kValueNotCoded = static_cast<HRESULT>(0x80140003u);  // in undecodable, out unencodable

// The largest call frame Warden reads. The engine's requests are a session
// key and a few short fields (a network key, a user name and password, a
// URL); the one list, the names of IntRemoveProfiles, takes under 200 bytes
// a name, so 1 MiB holds thousands of them, far more than a machine keeps.
// Anything longer is no request of the engine's and ends its connection
// before it is read.
inline constexpr size_t kLargestRequestFrame = 1024 * 1024;

inline constexpr const char16_t* kProgId = u"Warden.ZuvoEng.1";
inline constexpr const char16_t* kVersionIndependentProgId = u"Warden.ZuvoEng";

}  // namespace zuvo::warden

// The engine interface. Every method: HRESULT Name([in] VARIANT in,
// [out, retval] VARIANT* out).
struct IZuvoEng : IDispatch {
#define WARDEN_DECLARE_METHOD(id, Name, In, Out, Access) virtual HRESULT Name(VARIANT in, VARIANT* out) = 0;
    ZUVO_ENG_OPERATIONS(WARDEN_DECLARE_METHOD)
#undef WARDEN_DECLARE_METHOD

protected:
    ~IZuvoEng() = default;
};

namespace zuvo::warden {

// The typed proxy: each method is the remote object's Invoke with the
// method's dispatch id. Holds its own reference to the remote object.
class CZuvoEngProxy final : public IZuvoEng {
public:
    explicit CZuvoEngProxy(IDispatch* remote) : m_remote(remote) { m_remote->AddRef(); }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IZuvoEng) {
            AddRef();
            *out = static_cast<IZuvoEng*>(this);
            return S_OK;
        }
        return m_remote->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) {
            m_remote->Release();
            delete this;
        }
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override { return m_remote->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
        return m_remote->GetTypeInfo(index, lcid, info);
    }
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
        return m_remote->GetIDsOfNames(iid, names, count, lcid, ids);
    }
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                   UINT* argError) override {
        return m_remote->Invoke(id, iid, lcid, flags, params, result, info, argError);
    }

#define WARDEN_PROXY_METHOD(id, Name, In, Out, Access) \
    HRESULT Name(VARIANT in, VARIANT* out) override { return Call(id, in, out); }
    ZUVO_ENG_OPERATIONS(WARDEN_PROXY_METHOD)
#undef WARDEN_PROXY_METHOD

private:
    ~CZuvoEngProxy() = default;

    HRESULT Call(DISPID id, VARIANT in, VARIANT* out) {
        if (!out) return E_POINTER;
        DISPPARAMS params{&in, nullptr, 1, 0};
        return m_remote->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, out, nullptr, nullptr);
    }

    IDispatch* m_remote;
    std::atomic<ULONG> m_refs{1};
};

// Makes IZuvoEng answerable on remote ZuvoEng objects of this process's
// clients; call once before the first QueryInterface for it (again is
// harmless).
inline void RegisterZuvoEngProxy() {
    zuvo::com::RegisterInterfaceProxy(IID_IZuvoEng, [](IDispatch* remote, void** out) -> HRESULT {
        if (!remote || !out) return E_POINTER;
        *out = static_cast<IZuvoEng*>(new CZuvoEngProxy(remote));
        return S_OK;
    });
}

}  // namespace zuvo::warden
