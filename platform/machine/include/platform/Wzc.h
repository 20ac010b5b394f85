// The Wireless Zero Configuration service's client library "wzcsapi.dll"
// over the simulated machine. The library is one of the platform's
// in-process libraries: the product loads it by name (LoadLibraryW) and
// looks its entry points up (GetProcAddress); the function types below are
// what they point to. Its file version comes from the machine
// ("wzc.version" of the scenario) and decides which interface record the
// service exchanges.
//
// Records keep the field offsets of the 32-bit service's records. Pointers
// are 64 bits here, so a pointer field keeps its 4-byte slot at its offset
// (always zero) and its value lives in a block of pointers after the
// record's bytes: the records of the two layouts convert into each other by
// byte offsets alone and the pointers travel with them unchanged.
#pragma once

#include <cstddef>

#include "platform/Ndis.h"
#include "platform/WinTypes.h"

#define WZC_LIBRARY_NAME u"wzcsapi.dll"

// The service is not running.
#define RPC_S_SERVER_UNAVAILABLE 1722u

// Request flags (input: what is asked or set; output: what was answered).
#define WZC_INTF_CTL_MANAGED 0x00008000u     // control flag: the service manages the interface
#define WZC_INTF_ALL_CTL_FLAGS 0x0000FFFFu   // every control flag
#define WZC_INTF_PREFERRED_LIST 0x00040000u  // the preferred-network list
#define WZC_INTF_ENCRYPTION 0x00800000u      // the encryption state of the association
#define WZC_INTF_SSID 0x01000000u            // the SSID of the association
#define WZC_INTF_VISIBLE_LIST 0x04000000u    // the visible-network list
#define WZC_INTF_SCAN 0x08000000u            // a new scan (refresh only)

// Control flags of a network entry.
#define WZC_NET_KEY_PRESENT 0x001u
#define WZC_NET_KEY_HEX 0x002u
#define WZC_NET_MANUAL 0x100u      // connected only on demand
#define WZC_NET_DISCONNECT 0x200u  // the service is to leave this network
#define WZC_NET_CONNECT 0x400u     // the service is to join the network at the list's index

// Bytes of the interface record in the two layouts of the service; a
// version of the library whose build and revision (as one signed number)
// exceed 2600 speaks the newer one.
#define WZC_INTF_BYTES_NEW 108u
#define WZC_INTF_BYTES_OLD 100u
#define WZC_NEW_LAYOUT_ABOVE_BUILD 2600

// The pointers of an interface record.
struct WZC_INTF_POINTERS {
    LPWSTR wszGuid;   // the interface's GUID text, "{...}": the caller's
    LPWSTR wszDescr;  // the interface's description: the service's
    BYTE* ssid;       // the association's SSID bytes: the service's
    BYTE* visible;    // WZC_802_11_CONFIG_LIST: the service's
    BYTE* preferred;  // WZC_802_11_CONFIG_LIST: the service's, or the caller's (MIDL_user_allocate)
};

// The interface record of the newer service (108 bytes, then the pointers).
struct INTF_ENTRY {
    DWORD guidSlot;  // 0
    DWORD descrSlot;
    BYTE mediaState[28];
    DWORD dwCtlFlags;     // 36
    BYTE newerFields[8];  // 40: absent from the older layout
    BYTE reserved1[8];
    DWORD ssidLength;  // 56
    DWORD ssidSlot;    // 60
    BYTE reserved2[8];
    DWORD visibleSize;    // 72
    DWORD visibleSlot;    // 76
    DWORD preferredSize;  // 80
    DWORD preferredSlot;  // 84
    BYTE reserved3[20];
    DWORD pad;  // 108: aligns the pointers
    WZC_INTF_POINTERS p;
};
static_assert(offsetof(INTF_ENTRY, dwCtlFlags) == 36 && offsetof(INTF_ENTRY, ssidLength) == 56 &&
              offsetof(INTF_ENTRY, ssidSlot) == 60 && offsetof(INTF_ENTRY, visibleSize) == 72 &&
              offsetof(INTF_ENTRY, visibleSlot) == 76 && offsetof(INTF_ENTRY, preferredSize) == 80 &&
              offsetof(INTF_ENTRY, preferredSlot) == 84 && offsetof(INTF_ENTRY, pad) == WZC_INTF_BYTES_NEW &&
              offsetof(INTF_ENTRY, p) == 112);

// The interface record of the older service (100 bytes, then the pointers):
// the newer record without its bytes 40 to 47.
struct INTF_ENTRY_OLD {
    DWORD guidSlot;
    DWORD descrSlot;
    BYTE mediaState[28];
    DWORD dwCtlFlags;  // 36
    BYTE reserved1[8];
    DWORD ssidLength;  // 48
    DWORD ssidSlot;
    BYTE reserved2[8];
    DWORD visibleSize;  // 64
    DWORD visibleSlot;
    DWORD preferredSize;  // 72
    DWORD preferredSlot;
    BYTE reserved3[20];
    DWORD pad;  // 100
    WZC_INTF_POINTERS p;
};
static_assert(offsetof(INTF_ENTRY_OLD, ssidLength) == 48 && offsetof(INTF_ENTRY_OLD, visibleSize) == 64 &&
              offsetof(INTF_ENTRY_OLD, preferredSize) == 72 && offsetof(INTF_ENTRY_OLD, pad) == WZC_INTF_BYTES_OLD &&
              offsetof(INTF_ENTRY_OLD, p) == 104);

// One network of a list (712 bytes; no pointers).
struct WZC_WLAN_CONFIG {
    ULONG Length;  // 712
    DWORD dwCtlFlags;
    BYTE MacAddress[6];
    BYTE Reserved[2];
    NDIS_802_11_SSID Ssid;  // 16
    ULONG Privacy;          // 52: 0 WEP, 1 none, 4 TKIP, 6 AES
    LONG Rssi;              // 56
    ULONG NetworkTypeInUse;
    NDIS_802_11_CONFIGURATION Configuration;
    ULONG InfrastructureMode;  // 96: 0 independent, 1 infrastructure, 2 automatic
    BYTE SupportedRates[8];
    ULONG KeyIndex;            // 108
    ULONG KeyLength;           // 112
    BYTE KeyMaterial[32];      // 116
    ULONG AuthenticationMode;  // 148: 0 open, 1 shared, 2 automatic, 3 WPA, 4 WPA-PSK, 5 WPA-None, 6 WPA2, 7 WPA2-PSK
    BYTE serviceData[712 - 152];
};
static_assert(sizeof(WZC_WLAN_CONFIG) == 712 && offsetof(WZC_WLAN_CONFIG, Ssid) == 16 &&
              offsetof(WZC_WLAN_CONFIG, Privacy) == 52 && offsetof(WZC_WLAN_CONFIG, InfrastructureMode) == 96 &&
              offsetof(WZC_WLAN_CONFIG, KeyIndex) == 108 && offsetof(WZC_WLAN_CONFIG, KeyMaterial) == 116 &&
              offsetof(WZC_WLAN_CONFIG, AuthenticationMode) == 148);

// A network list: its size in an interface record is 8 + count * 712.
struct WZC_802_11_CONFIG_LIST {
    ULONG NumberOfItems;
    ULONG Index;
    WZC_WLAN_CONFIG Config[1];
};
#define WZC_CONFIG_LIST_HEADER 8u

struct INTF_KEY_ENTRY {
    LPWSTR wszGuid;
};

// The wireless interfaces; the caller frees each text and the array with MIDL_user_free.
struct INTFS_KEY_TABLE {
    DWORD dwNumIntfs;
    INTF_KEY_ENTRY* pIntfs;
};

// 802.1X settings of an interface for one SSID.
struct EAPOL_INTF_PARAMS {
    DWORD dwVersion;
    DWORD dwReserved2;
    DWORD dwEapFlags;  // bit 31: 802.1X is on
    DWORD dwEapType;
    DWORD dwSizeOfSSID;
    BYTE bSSID[32];
};
#define EAPOL_ENABLED 0x80000000u

// The service's timers (milliseconds); dwFlags selects the ones set.
struct WZC_CONTEXT {
    DWORD dwFlags;
    DWORD tmTr;  // scan retry (flag 0x2)
    DWORD tmTp;  // pending association (0x4)
    DWORD tmTc;  // scan after association (0x8)
    DWORD tmTf;  // failed association (0x10)
    DWORD tmTd;  // media disconnect (0x20)
};
#define WZC_CONTEXT_ALL_TIMERS 0x3Eu

// The entry points, by the names GetProcAddress knows them under. `server`
// is null (this machine). A call fails with RPC_S_SERVER_UNAVAILABLE when the
// service "WZCSVC" does not run, ERROR_FILE_NOT_FOUND for an interface it
// does not know, or with a fault injected under the entry point's name.
using PFN_MIDL_user_allocate = void* (*)(size_t bytes);
using PFN_MIDL_user_free = void (*)(void* memory);
using PFN_WZCEnumInterfaces = DWORD (*)(LPWSTR server, INTFS_KEY_TABLE* table);
// Query, set and refresh take the interface record of the library's layout
// (INTF_ENTRY or INTF_ENTRY_OLD) and answer the flags they served.
using PFN_WZCQueryInterface = DWORD (*)(LPWSTR server, DWORD inFlags, INTF_ENTRY* intf, LPDWORD outFlags);
using PFN_WZCSetInterface = DWORD (*)(LPWSTR server, DWORD inFlags, INTF_ENTRY* intf, LPDWORD outFlags);
using PFN_WZCRefreshInterface = DWORD (*)(LPWSTR server, DWORD inFlags, INTF_ENTRY* intf, LPDWORD outFlags);
// Frees what the service allocated into a record (description, SSID and
// both lists, through MIDL_user_free) and clears those pointers; the GUID
// text stays the caller's.
using PFN_WZCDeleteIntfObj = void (*)(INTF_ENTRY* intf);
// Turns a pass phrase (8 to 63 characters) into the 32 bytes of key material
// for the entry's SSID.
using PFN_WZCPassword2Key = DWORD (*)(WZC_WLAN_CONFIG* config, LPCSTR passphrase);
using PFN_WZCEapolGetInterfaceParams = DWORD (*)(LPWSTR server, LPWSTR guid, EAPOL_INTF_PARAMS* params);
using PFN_WZCEapolSetInterfaceParams = DWORD (*)(LPWSTR server, LPWSTR guid, EAPOL_INTF_PARAMS* params);
using PFN_WZCQueryContext = DWORD (*)(LPWSTR server, DWORD inFlags, WZC_CONTEXT* context, LPDWORD outFlags);
using PFN_WZCSetContext = DWORD (*)(LPWSTR server, DWORD inFlags, WZC_CONTEXT* context, LPDWORD outFlags);
