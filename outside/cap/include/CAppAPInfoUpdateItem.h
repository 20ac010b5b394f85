// One access point offered to the access-point owners request: its id, its
// BSSID and whether it still waits to be asked for.
#pragma once

#include "CapApi.h"
#include "CapFormat.h"
#include "platform/WinTypes.h"

struct CAP_API CAppAPInfoUpdateItem {
    UINT64 m_apId = 0;  // the knowledge base's (CNR) id
    BYTE m_bssid[NCap::MAC_SIZE] = {};
    BYTE m_zero = 0;
    BYTE m_notRequested = 1;  // cleared when the item goes into a request
};
static_assert(sizeof(CAppAPInfoUpdateItem) == 16);
