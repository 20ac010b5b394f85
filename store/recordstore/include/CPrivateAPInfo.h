// One private access point kept in the client preferences: the server's id
// for it, its network name, MAC address and key, and whether it is
// prioritized. A plain value.
#pragma once

#include "CEncKey.h"
#include "CMacAddr.h"
#include "CSsid.h"
#include "RecordStoreApi.h"
#include "platform/WinTypes.h"

struct RECORDSTORE_API CPrivateAPInfo {
    UINT64 m_id = 0;
    CSsid m_ssid;
    CMacAddr m_mac;
    CEncKey m_key;
    bool m_prioritized = false;
};
