#include "CIPHelperIF.h"

#include <cstring>
#include <strings.h>

#include "CIPAddr.h"
#include "platform/IpHelper.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {
constexpr unsigned FILE_ID = 379;
}
#include "RadioTrace.h"

namespace {

constexpr unsigned MSG_ADAPTERS_PROBE = 3800;
constexpr unsigned MSG_ADAPTERS_READ = 3801;
constexpr unsigned MSG_INTERFACES_PROBE = 3802;
constexpr unsigned MSG_INTERFACES_READ = 3803;
constexpr unsigned MSG_RELEASE_FAILED = 3804;
constexpr unsigned MSG_RENEW_FAILED = 3805;
constexpr unsigned MSG_ARP_FAILED = 3806;
constexpr unsigned MSG_NO_INTERFACE = 3807;

// A dotted text of the adapter list, which need not end inside its 16 bytes.
std::string Dotted(const IP_ADDRESS_STRING& text) { return std::string(text.String, strnlen(text.String, 16)); }

// "0.0.0.0" and the empty text both mean no address.
bool Absent(const std::string& text) { return text.empty() || text == "0.0.0.0"; }

void CopyText(char* out, const std::string& text) {
    // The caller's buffers hold 256 characters.
    size_t n = std::min<size_t>(text.size(), 255);
    memcpy(out, text.data(), n);
    out[n] = '\0';
}

ULONG AddressOfText(const std::string& dotted) {
    CIPAddr address;
    address = zuvo::text::Widen(dotted).c_str();
    return static_cast<ULONG>(address);
}

}  // namespace

IP_ADAPTER_INFO* CIPHelperIF::AdaptersInfo() {
    ULONG size = 0;
    DWORD rc = GetAdaptersInfo(nullptr, &size);
    if (rc != ERROR_BUFFER_OVERFLOW || size == 0) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_ADAPTERS_PROBE, "%lu|", rc);
        return nullptr;
    }
    // Whole records, so that the list's pointers are aligned.
    size_t records = (size + sizeof(IP_ADAPTER_INFO) - 1) / sizeof(IP_ADAPTER_INFO);
    auto* list = new IP_ADAPTER_INFO[records];
    ULONG have = static_cast<ULONG>(records * sizeof(IP_ADAPTER_INFO));
    rc = GetAdaptersInfo(list, &have);
    if (rc != NO_ERROR) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_ADAPTERS_READ, "%lu|", rc);
        delete[] list;
        return nullptr;
    }
    return list;
}

IP_ADAPTER_INFO* CIPHelperIF::FindAdapterInfoByGuid(const char* name, IP_ADAPTER_INFO* list) {
    if (!name) return nullptr;
    for (IP_ADAPTER_INFO* entry = list; entry; entry = entry->Next)
        if (strcasecmp(entry->AdapterName, name) == 0) return entry;
    return nullptr;
}

bool CIPHelperIF::IsIpExist(const IP_ADAPTER_INFO* info) {
    if (!info) return false;
    const std::string ip = Dotted(info->IpAddressList.IpAddress);
    const std::string gateway = Dotted(info->GatewayList.IpAddress);
    const std::string dhcp = Dotted(info->DhcpServer.IpAddress);
    if (Absent(ip) || Absent(gateway)) return false;
    // A lease handed out by the broadcast address, or a lease without a
    // server, is not a working address.
    if (dhcp == "255.255.255.255") return false;
    if (info->LeaseObtained != 0 && Absent(dhcp)) return false;
    return true;
}

bool CIPHelperIF::GetAddapterMAC(const char* name, BYTE* mac) {
    if (!mac) return false;
    IP_ADAPTER_INFO* list = AdaptersInfo();
    IP_ADAPTER_INFO* entry = FindAdapterInfoByGuid(name, list);
    bool found = entry != nullptr;
    if (found) memcpy(mac, entry->Address, 6);
    delete[] list;
    return found;
}

bool CIPHelperIF::GetValidAdapterMac(BYTE* mac) {
    if (!mac) return false;
    IP_ADAPTER_INFO* list = AdaptersInfo();
    bool found = false;
    for (IP_ADAPTER_INFO* entry = list; entry && !found; entry = entry->Next) {
        if (entry->AddressLength == 0) continue;
        memcpy(mac, entry->Address, 6);
        found = true;
    }
    delete[] list;
    return found;
}

bool CIPHelperIF::GetIP(const char* name, char* ip, char* mask, char* gateway) {
    if (!ip || !mask || !gateway) return false;
    IP_ADAPTER_INFO* list = AdaptersInfo();
    IP_ADAPTER_INFO* entry = FindAdapterInfoByGuid(name, list);
    bool found = entry != nullptr;
    if (found) {
        CopyText(ip, Dotted(entry->IpAddressList.IpAddress));
        CopyText(mask, Dotted(entry->IpAddressList.IpMask));
        CopyText(gateway, Dotted(entry->GatewayList.IpAddress));
    }
    delete[] list;
    return found;
}

bool CIPHelperIF::GetAdapterMac(const char* name, BYTE* mac) {
    char ip[256], mask[256], gateway[256];
    if (!mac || !GetIP(name, ip, mask, gateway)) return false;
    BYTE reply[8] = {};
    ULONG length = 6;
    DWORD rc = SendARP(AddressOfText(ip), 0, reply, &length);
    if (rc != NO_ERROR || length != 6) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_ARP_FAILED, "%lu|", rc);
        return false;
    }
    memcpy(mac, reply, 6);
    return true;
}

bool CIPHelperIF::GetIPMac(const BYTE (&ip)[8], BYTE* mac) {
    if (!mac) return false;
    CIPAddr address(ip);
    std::string dotted;
    zuvo::text::Narrow(address.ToString().c_str(), dotted);
    BYTE reply[8] = {};
    ULONG length = 6;
    DWORD rc = SendARP(AddressOfText(dotted), 0, reply, &length);
    if (rc != NO_ERROR || length != 6) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_ARP_FAILED, "%lu|", rc);
        return false;
    }
    memcpy(mac, reply, 6);
    return true;
}

bool CIPHelperIF::GetIsIPExists(const char* name, bool& hasIp) {
    IP_ADAPTER_INFO* list = AdaptersInfo();
    IP_ADAPTER_INFO* entry = FindAdapterInfoByGuid(name, list);
    bool found = entry != nullptr;
    if (found) hasIp = IsIpExist(entry);
    delete[] list;
    return found;
}

bool CIPHelperIF::AdaptersWithIp(std::vector<SAdaptorInfo>& out) {
    IP_ADAPTER_INFO* list = AdaptersInfo();
    bool appended = false;
    for (IP_ADAPTER_INFO* entry = list; entry; entry = entry->Next) {
        if (!IsIpExist(entry)) continue;
        SAdaptorInfo info;
        size_t n = strnlen(entry->AdapterName, sizeof(info.m_name) - 1);
        memcpy(info.m_name, entry->AdapterName, n);
        for (size_t i = 0; i < n; ++i) info.m_wideName[i] = static_cast<unsigned char>(info.m_name[i]);
        out.push_back(info);
        appended = true;
    }
    delete[] list;
    return appended;
}

IP_INTERFACE_INFO* CIPHelperIF::InterfaceInfo() {
    ULONG size = 0;
    DWORD rc = GetInterfaceInfo(nullptr, &size);
    if (rc != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_INTERFACES_PROBE, "%lu|", rc);
        return nullptr;
    }
    size_t records = (size + sizeof(IP_INTERFACE_INFO) - 1) / sizeof(IP_INTERFACE_INFO);
    auto* table = new IP_INTERFACE_INFO[records];
    ULONG have = static_cast<ULONG>(records * sizeof(IP_INTERFACE_INFO));
    rc = GetInterfaceInfo(table, &have);
    if (rc != NO_ERROR) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_INTERFACES_READ, "%lu|", rc);
        delete[] table;
        return nullptr;
    }
    return table;
}

bool CIPHelperIF::Guid2AdapterIndexMap(const char* name, IP_ADAPTER_INDEX_MAP* map) {
    if (!name || !*name || !map) return false;
    IP_INTERFACE_INFO* table = InterfaceInfo();
    if (!table) return false;
    std::u16string upper = zuvo::text::Widen(name);
    for (auto& c : upper) c = zuvo::text::FoldUpper(c);
    bool found = false;
    for (LONG i = 0; i < table->NumAdapters; ++i) {
        const IP_ADAPTER_INDEX_MAP& entry = table->Adapter[i];
        size_t length = 0;
        while (length < MAX_ADAPTER_NAME && entry.Name[length]) ++length;
        std::u16string_view device(entry.Name, length);
        if (device.find(upper) == std::u16string_view::npos) continue;
        // Every match overwrites the map: the last one wins.
        map->Index = entry.Index;
        size_t n = std::min<size_t>(device.size(), MAX_ADAPTER_NAME - 1);
        memset(map->Name, 0, sizeof(map->Name));
        memcpy(map->Name, device.data(), n * sizeof(WCHAR));
        found = true;
    }
    delete[] table;
    return found;
}

bool CIPHelperIF::ReleaseIP(const char* name) {
    IP_ADAPTER_INDEX_MAP map = {};
    if (!Guid2AdapterIndexMap(name, &map)) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_INTERFACE, "");
        return false;
    }
    DWORD rc = IpReleaseAddress(&map);
    if (rc != NO_ERROR) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_RELEASE_FAILED, "%lu|", rc);
        return false;
    }
    return true;
}

bool CIPHelperIF::RenewIP(const char* name) {
    IP_ADAPTER_INDEX_MAP map = {};
    if (!Guid2AdapterIndexMap(name, &map)) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_NO_INTERFACE, "");
        return false;
    }
    DWORD rc = IpRenewAddress(&map);
    if (rc != NO_ERROR) {
        RB_TRACE(LOG_LEVEL_ERROR, MSG_RENEW_FAILED, "%lu|", rc);
        return false;
    }
    return true;
}

bool CIPHelperIF::ReleaseRenewIP(const char* name) {
    bool released = ReleaseIP(name);
    bool renewed = RenewIP(name);
    return released && renewed;
}
