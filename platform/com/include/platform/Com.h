// The COM runtime calls the product makes: apartment set-up per thread,
// object creation by class id, the task allocator and the text form of a
// GUID. Classes that the simulated operating system provides (the network
// connections manager, for one) register themselves here; creating any
// other class fails with REGDB_E_CLASSNOTREG.
#pragma once

#include <functional>

#include "platform/ComTypes.h"
#include "platform/Guid.h"

using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const CLSID&;
using REFIID = const IID&;

// The base interface: reference counted, asked for other interfaces by id.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

extern const IID IID_IUnknown;  // {00000000-0000-0000-C000-000000000046}

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_NO_CODE_DOWNLOAD 0x400u
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

// S_OK the first time on a thread, S_FALSE again; each success needs one
// CoUninitialize. A thread that asks for the other apartment model gets
// RPC_E_CHANGED_MODE.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// CO_E_NOTINITIALIZED on a thread without CoInitialize(Ex); the class's
// own result otherwise (E_NOINTERFACE for an interface it lacks).
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object);

void* CoTaskMemAlloc(SIZE_T bytes);
void CoTaskMemFree(void* block);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits; returns
// the characters written with the terminator, 0 when `size` is under 39.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);

namespace zuvo::com {

// Makes an object of a registered class for `iid` (the class's own
// QueryInterface result).
using ClassFactory = std::function<HRESULT(REFIID iid, void** object)>;
// Adds a class of the simulated operating system; a class of the same id is replaced.
void RegisterSystemClass(REFCLSID clsid, ClassFactory factory);

}  // namespace zuvo::com
