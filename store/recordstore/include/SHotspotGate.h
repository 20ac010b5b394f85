// One entry of the captive-portal URL list: the portal's name, a second
// text that the file does not keep, and the portal's URL.
#pragma once

#include "CZuvoString.h"
#include "RecordStoreApi.h"

struct RECORDSTORE_API SHotspotGate {
    CZuvoString m_name;
    CZuvoString m_second;
    CZuvoString m_url;
};
