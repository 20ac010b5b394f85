// One network adapter, from the WLAN interface list or from the IP Helper
// adapter list.
#pragma once

#include "platform/Guid.h"
#include "platform/WinTypes.h"

struct SAdaptorInfo {
    GUID m_guid = {};           // the WLAN interface; all zero for IP Helper records
    char m_name[260] = {};      // the IP Helper adapter name: the interface GUID in braces
    WCHAR m_wideName[260] = {};  // the same name in wide characters
    WCHAR m_description[132] = {};  // the WLAN description in braces, cut to fit; empty for IP Helper records
};
