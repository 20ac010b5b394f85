// TEMPORARY: the driver records until the base library's headers arrive.
#pragma once

#include <cstdint>

#include "WiFiEnums.h"
#include "platform/Guid.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)
struct SWiFiApInfo {
    unsigned char m_ssid[32];
    unsigned char m_bssid[6];
    int32_t m_rssi;
    EEncType m_encType;
    ERouterType m_routerType;
    EAuthMode m_authMode;
};
#pragma pack(pop)

struct SProfileName {
    WCHAR m_name[33];
    uint32_t m_nameLength;
    char m_ssid[33];
    uint32_t m_ssidLength;
    bool m_manual;
    EEncType m_encType;
};

struct SAdaptorInfo {
    GUID m_guid;
    char m_name[260];
    WCHAR m_wideName[260];
    WCHAR m_description[132];
};
