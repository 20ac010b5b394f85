// The value sets of an access point's converted fields: how each engine
// classification becomes the number the desktop keeps (and shows), with the
// names the technician window shows for those numbers. One table per field;
// a value the table does not list becomes the field's fallback.
#pragma once

#include <cstddef>

#include "ConductorApi.h"
#include "platform/WinTypes.h"

struct SGuiValueRow {
    int engineValue;
    int guiValue;
    // Null where the technician window shows no name for the value.
    const WCHAR* name;
};

class CONDUCTOR_API CGuiValueTable {
public:
    template <size_t N>
    constexpr CGuiValueTable(const SGuiValueRow (&rows)[N], int fallback, const WCHAR* fallbackName)
        : m_rows(rows), m_count(N), m_fallback(fallback), m_fallbackName(fallbackName) {}

    // The desktop's number for an engine value.
    int FromEngine(int engineValue) const;
    // The technician window's name of a desktop number; empty for a number
    // the field never holds.
    const WCHAR* Name(int guiValue) const;

private:
    const SGuiValueRow* m_rows;
    size_t m_count;
    int m_fallback;
    const WCHAR* m_fallbackName;
};

namespace NGuiValues {

// Availability (from EAP_INFO): 0 "NoInfo", 1 "NonAvail", 2 "Avail",
// 3 "Locked", 4 "AvailUnlocked" (a stored key), 5 "Captive",
// 6 "NonAvailUnlocked", 7 "AvailCaptive".
CONDUCTOR_API extern const CGuiValueTable GUI_AVAILABILITY;
// AP type (from EAP_TYPE_EXT): 1 "Preferred", 2 "Public", 3 "Other",
// 4 "Accessible", 5 "InAccessible", 6 "MayBeOpen", 7 "RequireSignIn",
// 8 "AdHoc"; none and anything unknown are "Other".
CONDUCTOR_API extern const CGuiValueTable GUI_AP_TYPE;
// Login type (from EAP_LOGIN_TYPE): 0 "None", 1 "AcceptTerms", 2 "Credentials".
CONDUCTOR_API extern const CGuiValueTable GUI_LOGIN_TYPE;
// Cost (from EAP_COST, renumbered): 0 "Free", 1 "Pay", 2 "None".
CONDUCTOR_API extern const CGuiValueTable GUI_COST;
// Encryption type (EENC_TYPE 1 to 4), connection type (ECONNECTION_TYPE 1
// and 2) and connection state (ECONNECTION_STATUS 1 to 5, 5 connected):
// kept as the engine gives them, anything else 0.
CONDUCTOR_API extern const CGuiValueTable GUI_ENC_TYPE;
CONDUCTOR_API extern const CGuiValueTable GUI_CONNECTION_TYPE;
CONDUCTOR_API extern const CGuiValueTable GUI_CONNECTION_STATE;
// Category (from EAP_CATEGORY, renumbered to the display's numbers; 2, 6,
// 10, 15, 16 and 27 are never produced).
CONDUCTOR_API extern const CGuiValueTable GUI_CATEGORY;

}  // namespace NGuiValues
