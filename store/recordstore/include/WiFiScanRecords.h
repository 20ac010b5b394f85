// What a Wi-Fi scan hands the access-point database: one record per access
// point seen, and one per stored operating-system profile. Laid out as the
// driver layer fills them (one-byte packing, fields in this order).
#pragma once

#include <cstdint>

#include "WiFiEnums.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)
struct SWiFiApInfo {
    unsigned char m_ssid[32] = {};  // zero-filled after the name; no terminator at 32 bytes
    unsigned char m_bssid[6] = {};
    int32_t m_rssi = 0;  // dBm
    EEncType m_encType = ENC_TYPE_NONE;
    ERouterType m_routerType = ROUTER_TYPE_INFRASTRUCTURE;
    EAuthMode m_authMode = AUTH_MODE_OPEN;
};

struct SProfileName {
    WCHAR m_name[33] = {};
    uint32_t m_nameLength = 0;
    char m_ssid[33] = {};  // zero-terminated network name
    uint32_t m_ssidLength = 0;
    bool m_manual = false;
    EEncType m_encType = ENC_TYPE_NONE;  // the profile names a cipher when not 0
};
#pragma pack(pop)
