// Status of a driver operation: an unsigned 16-bit value, 0 success, every
// other value a failure. The engine compares these numbers; never renumber.
#pragma once

#include <cstdint>

namespace NStatusDefs {
enum ECStatus : uint16_t {
    CS_SUCCESS = 0,
    // No Wi-Fi interface object, no service manager, a missing wait event, or
    // an operating-system call that failed.
    CS_GENERAL_FAILURE = 1,
    // The SSID is longer than 32 bytes, or a secured network has no usable
    // stored profile and no key was given.
    CS_SSID_OR_KEY_INVALID = 4,
    CS_NOT_ASSOCIATED = 41,         // XP: the adapter has no current BSSID
    CS_DISCONNECT_TIMEOUT = 51,     // the disconnection was not reported in time
    CS_PROFILE_REFUSED = 54,        // the operating system refused the profile document
    CS_ASSOCIATION_TIMEOUT = 55,    // the connection was not reported in time
    CS_WZC_PARTIAL_QUERY = 56,      // XP: a query or update answered without every field asked for
    CS_WZC_PARTIAL_REFRESH = 57,    // XP: a refresh answered without every field asked for
    CS_WZC_QUERY_FAILED = 59,       // XP: the query or update call failed
    CS_WZC_REFRESH_FAILED = 60,     // XP: the refresh call failed
    CS_WZC_LIST_FULL = 63,          // XP: the preferred-network list could not grow
    CS_WZC_8021X_FAILED = 64,       // XP: 802.1X could not be turned off for a new profile
    CS_WIFI_SERVICE_DOWN = 67,      // the system's Wi-Fi service is not running and could not be started
    CS_NO_WIFI_ADAPTER = 69,        // no Wi-Fi adapter present or none could be selected
    CS_DHCP_SERVICE_DOWN = 74,      // the DHCP client service could not be started
    CS_PROFILE_CIPHER_MISMATCH = 75,  // a stored profile of the name names another cipher
    CS_CANCELLED = 76,              // a wait ended by its cancel operation or the program's exit event
};
}  // namespace NStatusDefs
