// The WLAN API over the simulated machine. Records keep the field layout of
// the Windows records (pointers are of the host's width). Lists returned by
// the API are freed with WlanFreeMemory.
#pragma once

#include <string>

#include "platform/Guid.h"
#include "platform/WinTypes.h"

#define ERROR_INVALID_STATE 5023u
// The top bit is set, so the value turns negative in a signed 32-bit integer; keep and compare it
// as a DWORD.
#define ERROR_NDIS_DOT11_POWER_STATE_INVALID 0x80342002u

// Counts WCHARs with the terminating zero, so a name field holds at most 255 characters of text.
#define WLAN_MAX_NAME_LENGTH 256
#define DOT11_SSID_MAX_LENGTH 32
#define DOT11_RATE_SET_MAX_LENGTH 126

// Notification sources and codes.
#define WLAN_NOTIFICATION_SOURCE_NONE 0x0u
#define WLAN_NOTIFICATION_SOURCE_ACM 0x8u
#define WLAN_NOTIFICATION_SOURCE_MSM 0x10u
#define WLAN_NOTIFICATION_SOURCE_ALL 0xFFFFu
// Codes are unique only within their source: 9 is a connection start from ACM but a disconnection
// from MSM. Test NotificationSource before NotificationCode.
#define wlan_notification_acm_scan_complete 7u
#define wlan_notification_acm_scan_fail 8u
#define wlan_notification_acm_connection_start 9u
#define wlan_notification_acm_connection_complete 10u
#define wlan_notification_acm_connection_attempt_fail 11u
#define wlan_notification_acm_interface_arrival 13u
#define wlan_notification_acm_interface_removal 14u
#define wlan_notification_acm_disconnected 21u
#define wlan_notification_msm_associating 1u
#define wlan_notification_msm_associated 2u
// An association moving to another access point of its network.
#define wlan_notification_msm_roaming_start 5u
#define wlan_notification_msm_roaming_end 6u
#define wlan_notification_msm_disconnected 9u

// Reason codes.
#define WLAN_REASON_CODE_SUCCESS 0u
// The network is not in range any more (or never was).
#define WLAN_REASON_CODE_NETWORK_NOT_AVAILABLE 0x00028002u
// The key was refused during the handshake.
#define WLAN_REASON_CODE_MSMSEC_PSK_MISMATCH_SUSPECTED 0x00048009u
#define WLAN_REASON_CODE_USER_DISCONNECTED 0x00038001u

// Flags of the available-network list.
#define WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_ADHOC_PROFILES 0x1u
#define WLAN_AVAILABLE_NETWORK_INCLUDE_ALL_MANUAL_HIDDEN_PROFILES 0x2u
// This flag and the next are read from dwFlags of a returned network. They share the values 1 and
// 2 with the two request flags above, so a mix-up compiles without a warning.
#define WLAN_AVAILABLE_NETWORK_CONNECTED 0x1u
#define WLAN_AVAILABLE_NETWORK_HAS_PROFILE 0x2u
#define WLAN_PROFILE_GET_PLAINTEXT_KEY 0x4u

using DOT11_BSS_TYPE = uint32_t;  // 1 infrastructure, 2 independent, 3 any
#define dot11_BSS_type_infrastructure 1u
#define dot11_BSS_type_independent 2u
#define dot11_BSS_type_any 3u
using DOT11_AUTH_ALGORITHM = uint32_t;
using DOT11_CIPHER_ALGORITHM = uint32_t;
using DOT11_PHY_TYPE = uint32_t;
using WLAN_INTERFACE_STATE = uint32_t;  // 0 not ready, 1 connected, 4 disconnected, 5 associating, 7 authenticating
// These numbers differ from Adapter::state in the machine model, where 1 means associating and 3
// connected; a state has to be translated, never copied across.
#define wlan_interface_state_connected 1u
#define wlan_interface_state_disconnected 4u
#define wlan_interface_state_associating 5u
#define wlan_interface_state_authenticating 7u
using WLAN_CONNECTION_MODE = uint32_t;  // 0 profile
#define wlan_connection_mode_profile 0u
using WLAN_REASON_CODE = DWORD;
using WLAN_SIGNAL_QUALITY = ULONG;
#define wlan_intf_opcode_current_connection 7u

// The SSID is raw bytes without a terminator and may contain zeros, so uSSIDLength (0 to 32) alone
// marks its end; string functions don't fit here.
struct DOT11_SSID {
    ULONG uSSIDLength;
    UCHAR ucSSID[DOT11_SSID_MAX_LENGTH];
};
static_assert(sizeof(DOT11_SSID) == 36);

struct WLAN_INTERFACE_INFO {
    GUID InterfaceGuid;
    WCHAR strInterfaceDescription[WLAN_MAX_NAME_LENGTH];
    WLAN_INTERFACE_STATE isState;
};
// 16 bytes of GUID + 256 * 2 of description + 4 of state = 532. This holds only with a two-byte
// WCHAR, so wchar_t, four bytes on Linux, can't replace it.
static_assert(sizeof(WLAN_INTERFACE_INFO) == 532);

struct WLAN_INTERFACE_INFO_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    // The first element of a variable-length tail: n interfaces take 8 + n * 532 bytes, so three
    // need 1604. sizeof of the list covers just one, and copying the struct by value loses the
    // rest.
    WLAN_INTERFACE_INFO InterfaceInfo[1];
};

struct WLAN_AVAILABLE_NETWORK {
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    DOT11_SSID dot11Ssid;
    DOT11_BSS_TYPE dot11BssType;
    ULONG uNumberOfBssids;
    BOOL bNetworkConnectable;
    WLAN_REASON_CODE wlanNotConnectableReason;
    ULONG uNumberOfPhyTypes;
    DOT11_PHY_TYPE dot11PhyTypes[8];
    BOOL bMorePhyTypes;
    // A percentage, not dBm. Windows maps -100 to -50 dBm linearly onto 0 to 100, so -60 dBm gives
    // 80.
    WLAN_SIGNAL_QUALITY wlanSignalQuality;
    BOOL bSecurityEnabled;
    DOT11_AUTH_ALGORITHM dot11DefaultAuthAlgorithm;
    DOT11_CIPHER_ALGORITHM dot11DefaultCipherAlgorithm;
    DWORD dwFlags;
    DWORD dwReserved;
};
static_assert(sizeof(WLAN_AVAILABLE_NETWORK) == 628);

struct WLAN_AVAILABLE_NETWORK_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    WLAN_AVAILABLE_NETWORK Network[1];
};

struct WLAN_RATE_SET {
    // On Windows this is a length in bytes, not a count of rates: eight rates give 16.
    ULONG uRateSetLength;
    USHORT usRateSet[DOT11_RATE_SET_MAX_LENGTH];
};

struct WLAN_BSS_ENTRY {
    DOT11_SSID dot11Ssid;
    ULONG uPhyId;
    UCHAR dot11Bssid[6];
    DOT11_BSS_TYPE dot11BssType;
    DOT11_PHY_TYPE dot11BssPhyType;
    LONG lRssi;
    ULONG uLinkQuality;
    BOOLEAN bInRegDomain;
    USHORT usBeaconPeriod;
    ULONGLONG ullTimestamp;
    ULONGLONG ullHostTimestamp;
    USHORT usCapabilityInformation;
    ULONG ulChCenterFrequency;
    WLAN_RATE_SET wlanRateSet;
    ULONG ulIeOffset;
    ULONG ulIeSize;
};
// The total includes alignment gaps: 2 bytes after dot11Bssid, 1 after bInRegDomain, 4 before
// ullTimestamp and 2 after usCapabilityInformation. Reordering fields moves these gaps and breaks
// the layout.
static_assert(sizeof(WLAN_BSS_ENTRY) == 360);

struct WLAN_BSS_LIST {
    DWORD dwTotalSize;
    DWORD dwNumberOfItems;
    WLAN_BSS_ENTRY wlanBssEntries[1];
};

// An incomplete type here: it lets the parameters below hold a pointer, but its fields can't be
// reached through this header.
struct DOT11_BSSID_LIST;

struct WLAN_CONNECTION_PARAMETERS {
    WLAN_CONNECTION_MODE wlanConnectionMode;
    LPCWSTR strProfile;
    DOT11_SSID* pDot11Ssid;
    DOT11_BSSID_LIST* pDesiredBssidList;
    DOT11_BSS_TYPE dot11BssType;
    DWORD dwFlags;
};

struct WLAN_ASSOCIATION_ATTRIBUTES {
    DOT11_SSID dot11Ssid;
    DOT11_BSS_TYPE dot11BssType;
    UCHAR dot11Bssid[6];
    DOT11_PHY_TYPE dot11PhyType;
    ULONG uDot11PhyIndex;
    WLAN_SIGNAL_QUALITY wlanSignalQuality;
    ULONG ulRxRate;
    ULONG ulTxRate;
};

struct WLAN_SECURITY_ATTRIBUTES {
    BOOL bSecurityEnabled;
    BOOL bOneXEnabled;
    DOT11_AUTH_ALGORITHM dot11AuthAlgorithm;
    DOT11_CIPHER_ALGORITHM dot11CipherAlgorithm;
};

struct WLAN_CONNECTION_ATTRIBUTES {
    WLAN_INTERFACE_STATE isState;
    WLAN_CONNECTION_MODE wlanConnectionMode;
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    WLAN_ASSOCIATION_ATTRIBUTES wlanAssociationAttributes;
    WLAN_SECURITY_ATTRIBUTES wlanSecurityAttributes;
};

struct WLAN_PROFILE_INFO {
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    DWORD dwFlags;
};

struct WLAN_PROFILE_INFO_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    WLAN_PROFILE_INFO ProfileInfo[1];
};

struct WLAN_NOTIFICATION_DATA {
    DWORD NotificationSource;
    DWORD NotificationCode;
    GUID InterfaceGuid;
    DWORD dwDataSize;
    // Its type depends on source and code, so check both, and dwDataSize, before casting. The
    // pointer also makes the record's size follow the host: pData sits at offset 32 on a 64-bit
    // one, 28 on a 32-bit one.
    PVOID pData;
};

// The data of the ACM connection notifications (572 bytes with its padding).
struct WLAN_CONNECTION_NOTIFICATION_DATA {
    WLAN_CONNECTION_MODE wlanConnectionMode;
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    DOT11_SSID dot11Ssid;
    DOT11_BSS_TYPE dot11BssType;
    BOOL bSecurityEnabled;
    WLAN_REASON_CODE wlanReasonCode;
    DWORD dwFlags;
    WCHAR strProfileXml[1];
};
// The fields before strProfileXml take 568 bytes and its one WCHAR makes 570, which four-byte
// alignment rounds up to 572.
static_assert(sizeof(WLAN_CONNECTION_NOTIFICATION_DATA) == 572);

// The data of the MSM notifications.
struct WLAN_MSM_NOTIFICATION_DATA {
    WLAN_CONNECTION_MODE wlanConnectionMode;
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    DOT11_SSID dot11Ssid;
    DOT11_BSS_TYPE dot11BssType;
    // Up to here, the first 556 bytes match WLAN_CONNECTION_NOTIFICATION_DATA; there
    // bSecurityEnabled follows instead. Reading one record as the other yields a plausible name
    // and SSID but wrong values after them.
    UCHAR dot11MacAddr[6];
    BOOL bSecurityEnabled;
    BOOL bFirstPeer;
    BOOL bLastPeer;
    WLAN_REASON_CODE wlanReasonCode;
};

using WLAN_NOTIFICATION_CALLBACK = void (*)(WLAN_NOTIFICATION_DATA* data, PVOID context);

DWORD WlanOpenHandle(DWORD clientVersion, PVOID reserved, DWORD* negotiatedVersion, HANDLE* client);
DWORD WlanCloseHandle(HANDLE client, PVOID reserved);
// Memory from this API goes back through here, unlike the NETCON_PROPERTIES blocks, which
// CoTaskMemFree releases.
void WlanFreeMemory(PVOID memory);
DWORD WlanEnumInterfaces(HANDLE client, PVOID reserved, WLAN_INTERFACE_INFO_LIST** list);
// As on Windows, success means only that the scan was started; its outcome arrives as the
// scan_complete or scan_fail notification.
DWORD WlanScan(HANDLE client, const GUID* iface, const DOT11_SSID* ssid, const void* ie, PVOID reserved);
DWORD WlanGetAvailableNetworkList(HANDLE client, const GUID* iface, DWORD flags, PVOID reserved,
                                  WLAN_AVAILABLE_NETWORK_LIST** list);
// Gives one entry per access point, whereas the available-network list groups the access points of
// a network and counts them in uNumberOfBssids.
DWORD WlanGetNetworkBssList(HANDLE client, const GUID* iface, const DOT11_SSID* ssid, DOT11_BSS_TYPE bssType,
                            BOOL securityEnabled, PVOID reserved, WLAN_BSS_LIST** list);
// Success means the attempt has begun, not that the adapter is joined. The result comes by
// notification, where wlanReasonCode tells success from failure.
DWORD WlanConnect(HANDLE client, const GUID* iface, const WLAN_CONNECTION_PARAMETERS* params, PVOID reserved);
DWORD WlanDisconnect(HANDLE client, const GUID* iface, PVOID reserved);
// The opcode decides what `data` points to: for wlan_intf_opcode_current_connection it is a
// WLAN_CONNECTION_ATTRIBUTES.
DWORD WlanQueryInterface(HANDLE client, const GUID* iface, DWORD opcode, PVOID reserved, DWORD* dataSize, PVOID* data,
                         DWORD* valueType);
DWORD WlanGetProfileList(HANDLE client, const GUID* iface, PVOID reserved, WLAN_PROFILE_INFO_LIST** list);
// The document comes back as wide text although the model stores it as UTF-8, so its length in
// characters can differ from the stored byte count.
DWORD WlanGetProfile(HANDLE client, const GUID* iface, LPCWSTR name, PVOID reserved, LPWSTR* xml, DWORD* flags,
                     DWORD* access);
DWORD WlanSetProfile(HANDLE client, const GUID* iface, DWORD flags, LPCWSTR xml, LPCWSTR allUserSecurity,
                     BOOL overwrite, PVOID reserved, DWORD* reasonCode);
DWORD WlanDeleteProfile(HANDLE client, const GUID* iface, LPCWSTR name, PVOID reserved);
// `sources` is a bit mask: ACM and MSM together are 0x18. `context` reaches the callback as an
// untyped pointer, so what it points to must outlive the registration.
DWORD WlanRegisterNotification(HANDLE client, DWORD sources, BOOL ignoreDuplicate, WLAN_NOTIFICATION_CALLBACK callback,
                               PVOID context, PVOID reserved, DWORD* previousSources);

// The schema namespace of version 1 of this platform's WLAN profile documents:
// the root element of every profile the WLAN service stores carries it.
#define WLAN_PROFILE_SCHEMA_V1 "urn:zuvo:platform:wlan:profile:v1"

namespace zuvo::sim {
// An adapter's GUID text ("{...}") as a GUID and back.
bool ParseGuid(const std::string& text, GUID& guid);
// WLAN records carry binary GUIDs while the model names adapters by text (Adapter::guid,
// Profile::iface, Event::iface); this pair crosses between the two.
std::string GuidText(const GUID& guid);
}  // namespace zuvo::sim
