// Static operations over the IP Helper API: the adapter list, addresses,
// MACs, ARP, and the DHCP release and renewal of one adapter. Adapters are
// named by the IP Helper adapter name, compared ignoring case.
#pragma once

#include <vector>

#include "RadioBaseApi.h"
#include "SAdaptorInfo.h"
#include "platform/WinTypes.h"

struct IP_ADAPTER_INFO;
struct IP_INTERFACE_INFO;
struct IP_ADAPTER_INDEX_MAP;

class RADIOBASE_API CIPHelperIF {
public:
    CIPHelperIF() = delete;

    static bool GetAddapterMAC(const char* name, BYTE* mac);
    // The MAC of the first adapter in list order with a hardware address.
    static bool GetValidAdapterMac(BYTE* mac);
    // The adapter's first address, its mask and its first gateway as dotted
    // text (buffers of at least 256 characters).
    static bool GetIP(const char* name, char* ip, char* mask, char* gateway);
    // The adapter's own address resolved by ARP.
    static bool GetAdapterMac(const char* name, BYTE* mac);
    // ARP for an 8-byte address (IPv4 in bytes 0-3).
    static bool GetIPMac(const BYTE (&ip)[8], BYTE* mac);
    // False (hasIp untouched) when the adapter is unknown.
    static bool GetIsIPExists(const char* name, bool& hasIp);
    // Appends every adapter with a usable address; true when one was appended.
    static bool AdaptersWithIp(std::vector<SAdaptorInfo>& out);
    static bool ReleaseIP(const char* name);
    static bool RenewIP(const char* name);
    static bool ReleaseRenewIP(const char* name);

private:
    friend class CNetworkInterface;

    // Freed with delete[] by the caller; null on failure.
    static IP_ADAPTER_INFO* AdaptersInfo();
    static IP_ADAPTER_INFO* FindAdapterInfoByGuid(const char* name, IP_ADAPTER_INFO* list);
    static bool IsIpExist(const IP_ADAPTER_INFO* info);
    static IP_INTERFACE_INFO* InterfaceInfo();
    static bool Guid2AdapterIndexMap(const char* name, IP_ADAPTER_INDEX_MAP* map);
};
