// The COM runtime calls the product makes: apartment set-up per thread,
// object creation by class id, the task allocator and the text form of a
// GUID. Classes that the simulated operating system provides (the network
// connections manager, for one) register themselves here.
//
// Across processes: a server registers a class object, which listens on a
// Unix socket named after the class id in the machine root's services
// folder; CoCreateInstance for a local server connects to it, or activates
// the class as registered under HKCR\CLSID (its AppID's "LocalService", else
// its "LocalServer32" program) and waits for the socket. The object the
// client gets is a proxy: QueryInterface is asked of the server object,
// IDispatch::Invoke carries one VARIANT in and one out (platform/ComWire.h
// has the wire format), and interfaces registered with
// RegisterInterfaceProxy get typed proxies. Who may serve and who may call:
// see CoRegisterClassObject.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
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
struct IDispatch;  // platform/Dispatch.h

extern const IID IID_IUnknown;  // {00000000-0000-0000-C000-000000000046}

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
// No other machines exist: a remote server is served as a local one.
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_NO_CODE_DOWNLOAD 0x400u
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
// The server could not be started, exited before it registered its class,
// or did not register it in time.
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
// A call to another process found no answer before its deadline.
constexpr HRESULT RPC_E_TIMEOUT = static_cast<HRESULT>(0x8001011Fu);
// The class is served already, by this process or another one.
constexpr HRESULT CO_E_OBJISREG = static_cast<HRESULT>(0x800401FBu);

// S_OK the first time on a thread, S_FALSE again; each success needs one
// CoUninitialize. A thread that asks for the other apartment model gets
// RPC_E_CHANGED_MODE.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// CO_E_NOTINITIALIZED on a thread without CoInitialize(Ex); the class's
// own result otherwise (E_NOINTERFACE for an interface it lacks). Classes
// registered in the process come first; with CLSCTX_LOCAL_SERVER or
// CLSCTX_REMOTE_SERVER in `context` a server process is reached next:
// - the listener of the class's socket must run as root or the machine
//   root's owner, and the name must be its socket (no link): else
//   E_ACCESSDENIED, and nothing is sent;
// - nothing listening: REGDB_E_CLASSNOTREG without HKCR\CLSID\{clsid};
//   a "LocalService" of its AppID is started with StartServiceW (a refusal:
//   E_ACCESSDENIED at once); else its "LocalServer32" program is spawned
//   with "-Embedding" by root or the root's owner only (E_ACCESSDENIED for
//   anyone else), one server for concurrent activations;
//   HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the program is missing;
//   CO_E_SERVER_EXEC_FAILURE when the start fails, the server exits first
//   or the activation time-out passes (SetActivationTimeout);
// - a server that refuses the caller: E_ACCESSDENIED; a server gone before
//   it answered: HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE).
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, void** object);

// Makes objects of a class; a server registers one per class.
struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(LPUNKNOWN outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};
extern const IID IID_IClassFactory;  // {00000001-0000-0000-C000-000000000046}
extern const IID IID_NULL;           // all zero

#define REGCLS_SINGLEUSE 0u
#define REGCLS_MULTIPLEUSE 1u

// Serves the class to other processes: `factory` (asked for IClassFactory)
// makes an object for each client's CoCreateInstance. The context must
// include CLSCTX_LOCAL_SERVER (CLSCTX_REMOTE_SERVER adds nothing); only
// REGCLS_MULTIPLEUSE is served. The class's socket is made in the machine
// root's services folder, where only root and the root's owner make names:
// any other user gets E_ACCESSDENIED. CO_E_OBJISREG when a live server
// serves the class already.
//
// Callers admitted: root, this process's user, the root's owner and members
// of the product's group (the machine root's group, primary or
// supplementary); anyone else is refused before anything runs. Calls run on
// worker threads, several at once, at most 16 in flight per connection and
// 64 connections at a time (more are closed at once). An object made for a
// connection counts as a server object until its client releases it or the
// connection ends.
HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN factory, DWORD context, DWORD flags, LPDWORD cookie);
// Stops accepting callers and removes the socket; live connections go on
// until they close. E_INVALIDARG for an unknown cookie.
HRESULT CoRevokeClassObject(DWORD cookie);

// A new random GUID (version 4, from the kernel's random source).
HRESULT CoCreateGuid(GUID* guid);

// Puts an object into its running state: S_OK for every live object (all
// of ours run from their creation), E_INVALIDARG for null.
HRESULT OleRun(LPUNKNOWN object);

#define RPC_C_AUTHN_LEVEL_DEFAULT 0u
#define RPC_C_AUTHN_LEVEL_CONNECT 2u
#define RPC_C_AUTHN_LEVEL_PKT 4u
#define RPC_C_AUTHN_LEVEL_PKT_PRIVACY 6u
#define RPC_C_IMP_LEVEL_IDENTIFY 2u
#define RPC_C_IMP_LEVEL_IMPERSONATE 3u
#define EOAC_NONE 0x0u

// Accepted and ignored (S_OK): who may call a server is fixed by the
// socket's folder and mode and the peer check (see CoRegisterClassObject),
// whatever descriptor or levels are given.
HRESULT CoInitializeSecurity(PVOID securityDescriptor, LONG authServiceCount, PVOID authServices, PVOID reserved1,
                             DWORD authnLevel, DWORD impLevel, PVOID authList, DWORD capabilities, PVOID reserved3);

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

// Who made the call that runs on this thread (in a server).
struct Caller {
    uid_t uid = 0;
    gid_t gid = 0;
    pid_t pid = 0;
    // The caller's connection: unique in the process, never reused.
    uint64_t connection = 0;
};
// Fills `caller` during a call, create or interface query that a client
// sent; false on any other thread.
bool CurrentCaller(Caller& caller);

// Called with a connection's id once the connection has ended and the
// objects made for it are released, so that the server ends what that
// caller opened. Runs on a thread of the server's; null removes it.
using CallerGoneHandler = std::function<void(uint64_t connection)>;
void SetCallerGoneHandler(CallerGoneHandler handler);

// The objects that servers of this process made for clients and that are
// not yet released; `handler` runs each time the count falls to 0 (a plain
// local server ends then). Null removes it.
size_t ServerObjectCount();
void SetServerObjectsGoneHandler(std::function<void()> handler);

// How long CoCreateInstance waits for an activated server to register its
// class (30 s by default), and how long a call to another process waits for
// its answer (120 s by default), in real milliseconds; 0 restores the
// default.
void SetActivationTimeout(DWORD ms);
void SetCallTimeout(DWORD ms);

// The typed proxy of a dual interface: an object answering `iid` whose
// vtable slots forward to remote->Invoke by dispatch id (remote is the
// object's IDispatch proxy; the typed proxy holds its own reference). The
// library that declares the interface registers it, in place of the type
// library's marshalling.
using InterfaceProxyFactory = std::function<HRESULT(IDispatch* remote, void** object)>;
void RegisterInterfaceProxy(REFIID iid, InterfaceProxyFactory factory);

}  // namespace zuvo::com
