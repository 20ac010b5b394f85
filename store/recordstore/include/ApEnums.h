// The classification values of an access point as the records, the cache
// file and the engine interface carry them. Each is stored with the width
// given here; values not listed belong to the service's servers and are kept
// unchanged.
#pragma once

#include <cstdint>

// Kind of service behind an access point (one byte in records).
enum EServiceType : uint8_t {
    SERVICE_TYPE_NONE = 0,
    SERVICE_TYPE_CAPTIVE_PORTAL = 1,  // the network asks for a login page first
};

// Internet accessibility, as the server or the engine measured it.
enum EAccessibility : uint16_t {
    ACCESSIBILITY_NOT_MEASURED = 0,
    ACCESSIBILITY_UNDEFINED = 1,  // kept, printed as the empty text
    ACCESSIBILITY_NO_INTERNET = 2,
    ACCESSIBILITY_INTERNET = 3,
};

// How a portal lets its users in (one byte in records and the cache file).
enum EApLoginType : uint8_t {
    AP_LOGIN_NONE = 0,
    AP_LOGIN_ACCEPT_TERMS = 1,  // a page whose terms are accepted
    AP_LOGIN_CREDENTIALS = 2,   // 2 and 3: logins with credentials
    AP_LOGIN_CREDENTIALS_2 = 3,
};

// What an access point costs (one byte).
enum EApCost : uint8_t {
    AP_COST_FREE = 0,
    AP_COST_PAID = 1,
    AP_COST_UNKNOWN = 2,  // the default; any other value also reads as unknown
};

// The server's venue category; 0 is none (32 bits in records, the low byte in
// the cache file).
enum EApCategory : int32_t {
    AP_CATEGORY_NONE = 0,
};

// The server's mapping kind of a location; 15 until the server sets one.
enum EMappingType : uint8_t {
    MAPPING_TYPE_UNSET = 15,
};

// Kind of portal the engine learnt (32 bits in records, one byte in the
// cache file).
enum EAPCaptiveType : int32_t {
    AP_CAPTIVE_NONE = 0,
    AP_CAPTIVE_PORTAL = 1,  // an accept-terms or other login page, or the captive partition said so
    AP_CAPTIVE_WISPR = 2,   // a WISPr gateway
    AP_CAPTIVE_OTHER = 3,   // accepted by the cache file, no other use
};

// State of the stored credentials of a provider's network.
enum EAPCredentialsStatus : int32_t {
    AP_CREDENTIALS_NONE = 0,      // none, or removed
    AP_CREDENTIALS_STORED = 1,    // stored, or accepted by a login
    AP_CREDENTIALS_REJECTED = 2,  // the portal refused them
};

// The user's answer to a hotspot's disclaimer.
enum eDiscalimerData : int32_t {
    DISCLAIMER_NO_ANSWER = 0,
    DISCLAIMER_DECLINED = 1,  // the engine disconnects
    DISCLAIMER_ACCEPTED = 2,  // not shown again
};

// Access-point type as the engine interface carries it.
enum EApType : int32_t {
    AP_TYPE_NONE = 0,
    AP_TYPE_PREFERRED = 1,
    AP_TYPE_PUBLIC = 2,
    AP_TYPE_OTHER = 3,
    AP_TYPE_ACCESSIBLE = 4,
    AP_TYPE_INACCESSIBLE = 5,
    AP_TYPE_MAY_BE_OPEN = 6,
    AP_TYPE_REQUIRES_SIGN_IN = 7,
    AP_TYPE_ADHOC = 8,
};

// Access-point information class as the engine interface carries it.
enum EApInfo : int32_t {
    AP_INFO_NONE = 0,
    AP_INFO_NOT_AVAILABLE = 1,
    AP_INFO_AVAILABLE = 2,
    AP_INFO_NOT_AVAILABLE_SECURED = 3,
    AP_INFO_AVAILABLE_SECURED = 4,
    AP_INFO_PORTAL = 5,
    AP_INFO_NOT_AVAILABLE_SECURED_PREFERRED = 6,
    AP_INFO_AVAILABLE_PORTAL = 7,
};

namespace NStatusDefs {
// Connection state of an access point, carried unchanged by the engine interface.
enum EAPConState : int32_t {
    AP_CON_IDLE = 0,
    AP_CON_ASSOCIATED = 1,
    AP_CON_ADDRESS_OBTAINED = 2,
    AP_CON_INTERNET = 3,
    AP_CON_FAILED = 4,
    AP_CON_CONNECTED = 5,
};

// Why the engine last gave up or changed an access point (16 bits): 1, 2 and
// 4 are stored by the detection, 3 and 5 by the connection manager.
enum LAST_ROAM_REASON : uint16_t {
    LAST_ROAM_NONE = 0,
};
}  // namespace NStatusDefs

// Requests for log reports, a bit set of 16 bits; bit 1: the server asked for
// the log files.
enum ELogReportType : uint16_t {
    LOG_REPORT_NONE = 0,
    LOG_REPORT_LOG_FILES = 1,
};
