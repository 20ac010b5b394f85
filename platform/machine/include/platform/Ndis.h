// The Wi-Fi adapters' network drivers over the simulated machine: an adapter
// is opened as the device "\\.\{GUID}" (CreateFileW) and asked for 802.11
// objects with DeviceIoControl and the NDIS query code. Records keep the
// drivers' field layout (they hold no pointers).
#pragma once

#include "platform/Devices.h"
#include "platform/WinTypes.h"

// The device-control code of an NDIS query: the 4-byte object identifier in,
// the object's bytes out.
#define IOCTL_NDIS_QUERY_GLOBAL_STATS 0x00170002u

// 802.11 objects.
#define OID_802_11_BSSID 0x0D010101u       // 6 bytes: the associated access point
#define OID_802_11_SSID 0x0D010102u        // NDIS_802_11_SSID of the association
#define OID_802_11_RSSI 0x0D010206u        // LONG: the association's signal (dBm)
#define OID_802_11_BSSID_LIST 0x0D010217u  // NDIS_802_11_BSSID_LIST: what the adapter sees

// Errors of a query besides ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER,
// ERROR_INSUFFICIENT_BUFFER (the object does not fit; nothing is written)
// and ERROR_NOT_SUPPORTED (an object the driver does not know):
// ERROR_GEN_FAILURE (Devices.h) - the adapter is not associated.

struct NDIS_802_11_SSID {
    ULONG SsidLength;
    UCHAR Ssid[32];
};
static_assert(sizeof(NDIS_802_11_SSID) == 36);

struct NDIS_802_11_CONFIGURATION_FH {
    ULONG Length;
    ULONG HopPattern;
    ULONG HopSet;
    ULONG DwellTime;
};

struct NDIS_802_11_CONFIGURATION {
    ULONG Length;
    ULONG BeaconPeriod;  // in Kusec
    ULONG ATIMWindow;
    ULONG DSConfig;  // the channel's frequency in kHz
    NDIS_802_11_CONFIGURATION_FH FHConfig;
};
static_assert(sizeof(NDIS_802_11_CONFIGURATION) == 32);

// One access point of the list; Length is the distance to the next record.
struct NDIS_WLAN_BSSID {
    ULONG Length;
    UCHAR MacAddress[6];
    UCHAR Reserved[2];
    NDIS_802_11_SSID Ssid;
    ULONG Privacy;  // 1 when the network is secured
    LONG Rssi;      // dBm
    ULONG NetworkTypeInUse;
    NDIS_802_11_CONFIGURATION Configuration;
    ULONG InfrastructureMode;  // 0 independent, 1 infrastructure
    UCHAR SupportedRates[8];
};
static_assert(sizeof(NDIS_WLAN_BSSID) == 104);
static_assert(offsetof(NDIS_WLAN_BSSID, MacAddress) == 4 && offsetof(NDIS_WLAN_BSSID, Ssid) == 12);

struct NDIS_802_11_BSSID_LIST {
    ULONG NumberOfItems;
    NDIS_WLAN_BSSID Bssid[1];
};
