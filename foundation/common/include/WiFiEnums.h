// Kinds of a Wi-Fi network as the driver layer reports them and as requests
// and records carry them. Each is stored with the width given here.
#pragma once

#include <cstdint>

// Cipher of a network (one byte in records).
enum EEncType : uint8_t {
    ENC_TYPE_NONE = 0,   // open network
    ENC_TYPE_OTHER = 1,  // another or unknown cipher
    ENC_TYPE_WEP = 2,
    ENC_TYPE_TKIP = 3,  // WPA
    ENC_TYPE_AES = 4,   // CCMP, WPA2
};

// Authentication of a network: the operating system's own numbers, passed
// through unchanged (32 bits). The names follow the WLAN API's algorithm
// numbers (Vista/7); XP's NDIS numbers agree from 3 up but use 0 for open,
// 1 for shared key and 2 for automatic switching.
enum EAuthMode : int32_t {
    AUTH_MODE_OPEN = 1,
    AUTH_MODE_SHARED_KEY = 2,
    AUTH_MODE_WPA = 3,
    AUTH_MODE_WPA_PSK = 4,
    AUTH_MODE_WPA_NONE = 5,
    AUTH_MODE_RSNA = 6,      // WPA2
    AUTH_MODE_RSNA_PSK = 7,  // WPA2-PSK
};

// Kind of network (one byte in records).
enum ERouterType : uint8_t {
    ROUTER_TYPE_INFRASTRUCTURE = 0,  // an access point
    ROUTER_TYPE_ADHOC = 1,           // an independent network
    ROUTER_TYPE_AUTO_UNKNOWN = 2,    // automatic or unknown mode (XP scans)
};
