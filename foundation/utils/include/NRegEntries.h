// The application's registry key, the current user's key and the value names
// shared between deliverables. Values lie directly under APP_PROP_PATH unless
// noted; "Diag Mode" and "ConfirmationNotRequired" are read and written in
// the machine hive by every deliverable.
#pragma once

#include <string>

#include "UtilsApi.h"
#include "platform/WinTypes.h"

namespace NRegEntries {

// "Software\Telvora\Zuvo", in both hives.
UTILS_API extern const WCHAR* const APP_PROP_PATH;
// The key of the user whose settings are current; empty until a user's
// preferences load ("Software\Telvora\Zuvo\UserId<n>"). Read as a copy and
// replaced whole under a lock: the community logic's own preferences set it
// on their thread while the window thread's controls read it.
UTILS_API std::u16string PropUserId();
// Replaces the key; a key of MAX_PATH characters or more is cut to
// MAX_PATH - 1, as the key paths that read it hold no more. Null empties it.
UTILS_API void SetPropUserId(const WCHAR* key);

UTILS_API extern const WCHAR* const PROP_CAMPAIGN_EXISTS;      // machine, DWORD flag
UTILS_API extern const WCHAR* const PROP_CAMPAIGN_ID;          // machine, DWORD
UTILS_API extern const WCHAR* const PROP_CHANNEL_ID;           // machine, DWORD
UTILS_API extern const WCHAR* const PROP_KEYWORD_ID;           // machine, DWORD
UTILS_API extern const WCHAR* const PROP_CREATIVE_ID;          // machine, DWORD
UTILS_API extern const WCHAR* const PROP_REF_URL;              // machine, string
UTILS_API extern const WCHAR* const PROP_LAND_PAGE_ID;         // machine, DWORD
UTILS_API extern const WCHAR* const PROP_CLIENT_ID;            // machine, DWORD: the client number
UTILS_API extern const WCHAR* const PROP_DOWNLOAD_DATE;        // machine, string
UTILS_API extern const WCHAR* const PROP_DIAG_MODE_VAL;        // machine, DWORD: 1 turns tracing on
UTILS_API extern const WCHAR* const PROP_SEEN_BY_VAL;          // user key, DWORD
UTILS_API extern const WCHAR* const PROP_SHOW_FRIENDS_TO_VAL;  // user key, DWORD
UTILS_API extern const WCHAR* const PROP_FORCE_REGISTRATION;   // machine, DWORD
UTILS_API extern const WCHAR* const PROP_OPT_SORT_VAL;         // user key, DWORD
UTILS_API extern const WCHAR* const PROP_SPOT_REQ_VAL;         // the name of a system event
UTILS_API extern const WCHAR* const PROP_FIRST_CLIENT_ACTIVATION_DATE;
UTILS_API extern const WCHAR* const PROP_DO_AUTO_MAP;                     // user key, DWORD, 1 = on
UTILS_API extern const WCHAR* const PROP_CREDIT_AUTO_MAP;                 // user key, DWORD, 1 = on
UTILS_API extern const WCHAR* const PROP_DONT_SHOW_DISCLAIMER;            // machine, DWORD, 1 = not asked
UTILS_API extern const WCHAR* const PROP_ALWAYS_CONNECT_TO_PREMIUM;       // machine, DWORD 0, 1 or 2
UTILS_API extern const WCHAR* const PROP_ALWAYS_CONNECT_TO_PREMIUM_TIME;  // machine, QWORD seconds since 1970
UTILS_API extern const WCHAR* const PROP_PENDING_VERSION;                 // machine, QWORD
UTILS_API extern const WCHAR* const PROP_DEF_DISPLAY_DISCLAIMER_VAL;      // machine, DWORD, 1 = on
UTILS_API extern const WCHAR* const PROP_DEF_OFFER_TOOLBAR_VAL;           // machine, DWORD, 1 = on
UTILS_API extern const WCHAR* const PROP_DEF_DISPLAY_POPUPS_VAL;          // machine, DWORD, 1 = on
UTILS_API extern const WCHAR* const PROP_TERMINATION_TIME;                // machine, QWORD time
UTILS_API extern const WCHAR* const PROP_MAX_RECORDS_EXCEEDED_TIME;       // machine, QWORD time
UTILS_API extern const WCHAR* const PROP_MAX_RECORDS;                     // machine, DWORD
UTILS_API extern const WCHAR* const PROP_DEBUG_STATISTICS;                // machine, DWORD, 1 = on
UTILS_API extern const WCHAR* const PROP_CELLULAR_TX;                     // machine, QWORD byte counter
UTILS_API extern const WCHAR* const PROP_CELLULAR_RX;                     // machine, QWORD byte counter
UTILS_API extern const WCHAR* const PROP_STARTUP;

}  // namespace NRegEntries
