#include "CNetworkInterface.h"

#include <cstring>
#include <strings.h>

#include "CIPHelperIF.h"
#include "platform/IpHelper.h"
#include "platform/WinError.h"

namespace {
constexpr unsigned FILE_ID = 380;
}
#include "RadioTrace.h"

namespace {
constexpr unsigned MSG_NO_INDEX = 3810;
constexpr unsigned MSG_NO_ROW = 3811;
}  // namespace

CNetworkInterface::CNetworkInterface() = default;

CNetworkInterface::~CNetworkInterface() = default;

bool CNetworkInterface::GetIP(char* ip, char* mask, char* gateway) {
    if (!ip || !mask || !gateway) return false;
    if (!CIPHelperIF::GetIP(m_adapterName, ip, mask, gateway)) return false;
    // The caller's texts hold at most 255 characters (CIPHelperIF::GetIP).
    strncpy(m_ip, ip, sizeof(m_ip) - 1);
    strncpy(m_mask, mask, sizeof(m_mask) - 1);
    strncpy(m_gateway, gateway, sizeof(m_gateway) - 1);
    return true;
}

bool CNetworkInterface::ReleaseIP() { return CIPHelperIF::ReleaseIP(m_adapterName); }

bool CNetworkInterface::GetAdapterMac(BYTE* mac) { return CIPHelperIF::GetAddapterMAC(m_adapterName, mac); }

bool CNetworkInterface::GetValidAdapterMac(BYTE* mac) { return CIPHelperIF::GetValidAdapterMac(mac); }

bool CNetworkInterface::GetCurrentRxTxUsage(int64_t& rx, int64_t& tx) {
    rx = -1;
    tx = -1;
    ULONG index = 0;
    if (!GetAdapterIndex(index)) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_INDEX, "");
        return false;
    }
    MIB_IFROW row = {};
    row.dwIndex = index;
    DWORD rc = GetIfEntry(&row);
    if (rc != NO_ERROR) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_ROW, "%lu|%lu|", index, rc);
        return false;
    }
    // The interface row's counters are 32-bit; they widen without sign.
    rx = static_cast<int64_t>(row.dwInOctets);
    tx = static_cast<int64_t>(row.dwOutOctets);
    return true;
}

bool CNetworkInterface::CopyAdapterName(std::string& out) const {
    if (!m_adapterName) return false;
    out = m_adapterName;
    return true;
}

bool CNetworkInterface::GetAdapterIndex(ULONG& index) const {
    std::string name;
    if (!CopyAdapterName(name) || name.empty()) return false;
    IP_ADAPTER_INFO* list = CIPHelperIF::AdaptersInfo();
    IP_ADAPTER_INFO* entry = CIPHelperIF::FindAdapterInfoByGuid(name.c_str(), list);
    bool found = entry != nullptr;
    if (found) index = entry->Index;
    delete[] list;
    return found;
}

bool CNetworkInterface::IsGUIDEqual(const char* name) const {
    // Adapter names are braced GUIDs: ASCII, compared ignoring case.
    std::string own;
    return name && CopyAdapterName(own) && strcasecmp(name, own.c_str()) == 0;
}
