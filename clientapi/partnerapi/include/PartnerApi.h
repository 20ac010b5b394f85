// The public SDK of the Zuvo engine: the records, enumerations and functions
// a program uses to drive the connection engine that runs in the service
// "Warden".
//
// A program calls ZuvoInit once with its client key: it starts the service
// when needed (only root and the machine root's owner may start it; for a
// member of the product's group it must run already), opens a session and
// registers the callbacks set with the ZuvoSet...Callback functions. Every
// other function answers false until then. Callbacks run one at a time on
// the SDK's own thread; what they receive lives until they return.
// ZuvoTerminate closes the session (and stops the service when this was its
// last session and the caller may stop it).
//
// The records cross into other programs: their sizes, field offsets and
// padding are fixed. The two list functions take a std::vector, so they are
// for C++ callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#define PARTNERAPI_API __attribute__((visibility("default")))

// The C interface's long values are 32 bits, as every long of the engine's records.
using ZuvoLong = int32_t;

enum eZuvoConnectionStatus : int32_t {
    ZUVO_CONNECTION_STATUS_IDLE = 0,
    ZUVO_CONNECTION_STATUS_ASSOCIATED = 1,
    ZUVO_CONNECTION_STATUS_IP = 2,
    ZUVO_CONNECTION_STATUS_INTERNET = 3,
    ZUVO_CONNECTION_STATUS_FAILED_TO_CONNECT = 4,
    ZUVO_CONNECTION_STATUS_CONNECTED = 5,
};

enum eZuvoConnectionMode : int32_t {
    ZUVO_CONNECTION_MODE_AUTOMATIC = 0,
    ZUVO_CONNECTION_MODE_MANUAL = 1,
    ZUVO_CONNECTION_MODE_DISCONNECTED = 2,
    ZUVO_CONNECTION_MODE_IDLE = 3,
};

enum eZuvoApType : int32_t {
    ZUVO_AP_TYPE_NONE = 0,
    ZUVO_AP_TYPE_VERIFIED = 1,
    ZUVO_AP_TYPE_REQUIRE_SIGN_IN = 2,
};

enum eZuvoStartupMode : int32_t {
    ZUVO_STARTUP_MODE_AUTOMATIC = 0,
    ZUVO_STARTUP_MODE_IDLE = 1,
};

// One access point, 120 bytes.
struct PARTNERAPI_API ZuvoApInfo {
    unsigned char bssid[6];     // the MAC address, in text order
    char ssid[33];              // at most 32 bytes and a NUL; all zero when longer or absent
    int32_t enc_type;           // 0 none, 1 general, 2 WEP, 3 WPA, 4 WPA2
    char enc_key[65];           // at most 64 characters and a NUL; all zero when longer or absent
    int32_t ap_type;            // an eZuvoApType
    unsigned char is_prefered;  // 1 when in the preferred-network list
    ZuvoApInfo() = default;
    ZuvoApInfo(const ZuvoApInfo& other) = default;
    ZuvoApInfo& operator=(const ZuvoApInfo& other);
};
static_assert(sizeof(ZuvoApInfo) == 120);
static_assert(offsetof(ZuvoApInfo, ssid) == 6);
static_assert(offsetof(ZuvoApInfo, enc_type) == 40);
static_assert(offsetof(ZuvoApInfo, enc_key) == 44);
static_assert(offsetof(ZuvoApInfo, ap_type) == 112);
static_assert(offsetof(ZuvoApInfo, is_prefered) == 116);

// The engine's state, one flag (0 or 1) per byte, 11 bytes.
struct PARTNERAPI_API ZuvoStatus {
    unsigned char adapter_enabled;
    unsigned char other_wifi_manager;
    unsigned char wifi_service_started;
    unsigned char dhcp_service_started;
    unsigned char lan_connected;
    unsigned char wifi_service_enabled;
    unsigned char internet_connected;
    unsigned char measured_bw;
    unsigned char measured_internet;
    unsigned char portal_detected;
    unsigned char premium_user;
    ZuvoStatus() = default;
    ZuvoStatus(const ZuvoStatus& other) = default;
    ZuvoStatus& operator=(const ZuvoStatus& other);
};
static_assert(sizeof(ZuvoStatus) == 11);
static_assert(offsetof(ZuvoStatus, premium_user) == 10);

struct PARTNERAPI_API ZuvoApLocation {
    double latitude;
    double longitude;
    ZuvoApLocation() = default;
    ZuvoApLocation(const ZuvoApLocation& other) = default;
    ZuvoApLocation& operator=(const ZuvoApLocation& other);
};
static_assert(sizeof(ZuvoApLocation) == 16);

using ZuvoStatusChangedCallback = void (*)(const ZuvoStatus& status);
using ZuvoConnectionStatusChangedCallback = void (*)(eZuvoConnectionStatus status, const ZuvoApInfo& ap);
using ZuvoListRefreshedCallback = void (*)();
using ZuvoConnectionFailedCallback = void (*)(eZuvoConnectionStatus status);
using ZuvoConnectedCallback = void (*)();
using ZuvoDisconnectedCallback = void (*)();
using ZuvoConnectionModeChangedCallback = void (*)(eZuvoConnectionMode mode);

extern "C" {

PARTNERAPI_API bool ZuvoInit(const char* clientKey);
PARTNERAPI_API bool ZuvoTerminate();

// A null callback switches its event off. Always true.
PARTNERAPI_API bool ZuvoSetStatusChangedCallback(ZuvoStatusChangedCallback callback);
PARTNERAPI_API bool ZuvoSetConnectionStatusChangedCallback(ZuvoConnectionStatusChangedCallback callback);
PARTNERAPI_API bool ZuvoSetListRefreshedCallback(ZuvoListRefreshedCallback callback);
PARTNERAPI_API bool ZuvoSetConnectionFailedCallback(ZuvoConnectionFailedCallback callback);
PARTNERAPI_API bool ZuvoSetConnectedCallback(ZuvoConnectedCallback callback);
PARTNERAPI_API bool ZuvoSetDisconnectedCallback(ZuvoDisconnectedCallback callback);
PARTNERAPI_API bool ZuvoSetConnectionModeChangedCallback(ZuvoConnectionModeChangedCallback callback);

// Outputs are written only when the function answers true.
PARTNERAPI_API bool ZuvoGetStartupMode(eZuvoStartupMode* mode);
PARTNERAPI_API bool ZuvoGetVersion(ZuvoLong* version);
PARTNERAPI_API bool ZuvoGetRoamAp(ZuvoApInfo* ap);
PARTNERAPI_API bool ZuvoGetLocation(ZuvoApLocation* location);
PARTNERAPI_API bool ZuvoGetConnectionStatus(eZuvoConnectionStatus* status);
PARTNERAPI_API bool ZuvoGetConnectionMode(eZuvoConnectionMode* mode);
// The access points are appended to the vector (which is not emptied first).
PARTNERAPI_API bool ZuvoGetSeenApList(eZuvoApType type, std::vector<ZuvoApInfo>* list);
PARTNERAPI_API bool ZuvoGetPreferredApList(std::vector<ZuvoApInfo>* list);
PARTNERAPI_API bool ZuvoGetConnectionBandwidth(ZuvoLong* bandwidth);
PARTNERAPI_API bool ZuvoGetManualAp(ZuvoApInfo* ap);
PARTNERAPI_API bool ZuvoGetConnectedAp(ZuvoApInfo* ap);
PARTNERAPI_API bool ZuvoGetApBySSID(const char* ssid, ZuvoApInfo* ap);
PARTNERAPI_API bool ZuvoGetApByBSSID(const unsigned char* bssid, ZuvoApInfo* ap);  // 6 bytes
PARTNERAPI_API bool ZuvoGetStatus(ZuvoStatus* status);
// Modes other than 0 and 1 are sent without a mode; the engine decides.
PARTNERAPI_API bool ZuvoSetStartupMode(eZuvoStartupMode mode);
PARTNERAPI_API bool ZuvoSetIdleMode();
PARTNERAPI_API bool ZuvoActivateManualMode();
PARTNERAPI_API bool ZuvoDisableLogs();
PARTNERAPI_API bool ZuvoEnableLogs();
PARTNERAPI_API bool ZuvoIgnoreOtherWifiManager(bool ignore);
PARTNERAPI_API bool ZuvoDisconnect();
PARTNERAPI_API bool ZuvoConnect();
// `key`: the network key, read up to its first NUL and at most 64 bytes;
// null for none.
PARTNERAPI_API bool ZuvoConnectByBSSID(const unsigned char* bssid, const char* key);  // 6 bytes
PARTNERAPI_API bool ZuvoConnectBySSID(const char* ssid, const char* key);

}  // extern "C"
