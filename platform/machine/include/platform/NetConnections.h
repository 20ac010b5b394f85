// Network Connections over the simulated machine: the connections manager
// lists one connection per adapter; connecting a connection enables its
// adapter and disconnecting it disables the adapter (a Wi-Fi adapter then
// loses its association and lease). The manager is a class of the simulated
// operating system: CoCreateInstance(CLSID_ConnectionManager, ...) makes it.
#pragma once

#include "platform/Com.h"

extern const CLSID CLSID_ConnectionManager;  // {BA126AD1-2166-11D1-B1D0-00805FC1270E}
extern const IID IID_INetConnectionManager;  // {C08956A2-1CD3-11D1-B1C5-00805FC1270E}
extern const IID IID_IEnumNetConnection;     // {C08956A0-1CD3-11D1-B1C5-00805FC1270E}
extern const IID IID_INetConnection;         // {C08956A1-1CD3-11D1-B1C5-00805FC1270E}

enum NETCON_STATUS : int32_t {
    NCS_DISCONNECTED = 0,  // the adapter is disabled
    NCS_CONNECTING = 1,
    NCS_CONNECTED = 2,
    NCS_DISCONNECTING = 3,
    NCS_HARDWARE_NOT_PRESENT = 4,
    NCS_HARDWARE_DISABLED = 5,
    NCS_HARDWARE_MALFUNCTION = 6,
    NCS_MEDIA_DISCONNECTED = 7,  // enabled, but no cable or no association
};

enum NETCON_MEDIATYPE : int32_t {
    NCM_NONE = 0,
    NCM_LAN = 3,
};

enum NETCONMGR_ENUM_FLAGS : int32_t {
    NCME_DEFAULT = 0,
};

// One connection's properties. The block and its two strings come from the
// task allocator: the caller frees all three with CoTaskMemFree.
struct NETCON_PROPERTIES {
    GUID guidId;            // the adapter's GUID
    LPWSTR pszwName;        // the connection's name
    LPWSTR pszwDeviceName;  // the adapter's description
    NETCON_STATUS Status;
    NETCON_MEDIATYPE MediaType;
    DWORD dwCharacter;
    CLSID clsidThisObject;
    CLSID clsidUiObject;
};

struct INetConnection : IUnknown {
    // Enables the adapter (S_OK when it already is).
    virtual HRESULT Connect() = 0;
    // Disables the adapter (S_OK when it already is).
    virtual HRESULT Disconnect() = 0;
    // The properties as they are now; E_POINTER for a null output, and
    // HRESULT_FROM_WIN32(ERROR_NOT_FOUND) once the adapter was removed.
    virtual HRESULT GetProperties(NETCON_PROPERTIES** properties) = 0;

protected:
    ~INetConnection() = default;
};

struct IEnumNetConnection : IUnknown {
    // Up to `count` further connections, each with one reference for the
    // caller; S_FALSE when fewer than `count` were left.
    virtual HRESULT Next(ULONG count, INetConnection** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumNetConnection() = default;
};

struct INetConnectionManager : IUnknown {
    // The connections of the adapters present when it is called.
    virtual HRESULT EnumConnections(NETCONMGR_ENUM_FLAGS flags, IEnumNetConnection** enumerator) = 0;

protected:
    ~INetConnectionManager() = default;
};

namespace zuvo::netcon {
// The connection of the adapter whose Plug and Play instance id (its
// connection key's "PnpInstanceID") is `id`, without regard to ASCII case:
// S_OK with one reference for the caller, HRESULT_FROM_WIN32(ERROR_NOT_FOUND)
// for an id no adapter has.
HRESULT FindConnectionByPnpInstanceId(const WCHAR* id, INetConnection** connection);
}  // namespace zuvo::netcon
