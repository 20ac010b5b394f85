// IP Helper over the simulated machine: the adapter list with addresses and
// leases, interface counters and ARP. Records keep the Windows field layout
// (pointers are of the host's width).
#pragma once

#include "platform/Guid.h"
#include "platform/WinTypes.h"

#define ERROR_BUFFER_OVERFLOW 111u
#define ERROR_NO_DATA 232u
#define ERROR_BAD_NET_NAME 67u
#define ERROR_GEN_FAILURE 31u

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_ETHERNET 6u
#define IF_TYPE_IEEE80211 71u
#define IF_TYPE_WWANPP 243u

struct IP_ADDRESS_STRING {
    char String[16];
};

struct IP_ADDR_STRING {
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_ADDRESS_STRING IpMask;
    DWORD Context;
};

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    IP_ADDR_STRING* CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    int64_t LeaseObtained;  // seconds since 1970 (a 64-bit time)
    int64_t LeaseExpires;
};

// Fills the caller's buffer with the adapter list. A null buffer or one too
// small gives ERROR_BUFFER_OVERFLOW with the needed size; no adapter gives
// ERROR_NO_DATA.
DWORD GetAdaptersInfo(IP_ADAPTER_INFO* info, ULONG* size);
#define MAX_ADAPTER_NAME 128
#define ERROR_SEM_TIMEOUT 121u

struct IP_ADAPTER_INDEX_MAP {
    ULONG Index;
    WCHAR Name[MAX_ADAPTER_NAME];  // "\DEVICE\TCPIP_{GUID}"
};
static_assert(sizeof(IP_ADAPTER_INDEX_MAP) == 260);

struct IP_INTERFACE_INFO {
    LONG NumAdapters;
    IP_ADAPTER_INDEX_MAP Adapter[1];
};

// The interface table; too small a buffer gives ERROR_INSUFFICIENT_BUFFER
// with the needed size.
DWORD GetInterfaceInfo(IP_INTERFACE_INFO* table, ULONG* size);
// Gives back the adapter's lease; renewing asks its DHCP server again (an
// adapter joined to no network gets no answer: ERROR_SEM_TIMEOUT).
DWORD IpReleaseAddress(IP_ADAPTER_INDEX_MAP* adapter);
DWORD IpRenewAddress(IP_ADAPTER_INDEX_MAP* adapter);

#define MAXLEN_PHYSADDR 8
#define MAXLEN_IFDESCR 256
#define IF_OPER_STATUS_NON_OPERATIONAL 0u
#define IF_OPER_STATUS_DISCONNECTED 2u  // the link is down
#define IF_OPER_STATUS_OPERATIONAL 5u

// One interface's row with its 32-bit counters.
struct MIB_IFROW {
    WCHAR wszName[MAX_ADAPTER_NAME_LENGTH];
    DWORD dwIndex;
    DWORD dwType;
    DWORD dwMtu;
    DWORD dwSpeed;
    DWORD dwPhysAddrLen;
    BYTE bPhysAddr[MAXLEN_PHYSADDR];
    DWORD dwAdminStatus;
    DWORD dwOperStatus;
    DWORD dwLastChange;
    DWORD dwInOctets;
    DWORD dwInUcastPkts;
    DWORD dwInNUcastPkts;
    DWORD dwInDiscards;
    DWORD dwInErrors;
    DWORD dwInUnknownProtos;
    DWORD dwOutOctets;
    DWORD dwOutUcastPkts;
    DWORD dwOutNUcastPkts;
    DWORD dwOutDiscards;
    DWORD dwOutErrors;
    DWORD dwOutQLen;
    DWORD dwDescrLen;
    BYTE bDescr[MAXLEN_IFDESCR];
};
static_assert(sizeof(MIB_IFROW) == 860);

// The row of the interface whose index the caller set in row->dwIndex;
// ERROR_INVALID_DATA for an unknown index.
DWORD GetIfEntry(MIB_IFROW* row);
// The hardware address of an IPv4 address (network byte order) from the ARP
// table; ERROR_BAD_NET_NAME when no host answers.
DWORD SendARP(uint32_t destIp, uint32_t srcIp, void* mac, ULONG* macLength);

// The extended interface row. Only the caller's InterfaceIndex (or, when it
// is 0, InterfaceLuid) is read; the rest is filled.
#define IF_MAX_STRING_SIZE 256
#define IF_MAX_PHYS_ADDRESS_LENGTH 32

// Physical media of an interface.
enum NDIS_PHYSICAL_MEDIUM : uint32_t {
    NdisPhysicalMediumUnspecified = 0,
    NdisPhysicalMediumWirelessWan = 8,
    NdisPhysicalMediumNative802_11 = 9,
    NdisPhysicalMediumBluetooth = 10,
    NdisPhysicalMedium802_3 = 14,
    NdisPhysicalMediumIrda = 16,
};

enum NET_IF_MEDIA_CONNECT_STATE : uint32_t {
    MediaConnectStateUnknown = 0,
    MediaConnectStateConnected = 1,
    MediaConnectStateDisconnected = 2,
};

struct MIB_IF_ROW2 {
    uint64_t InterfaceLuid;
    ULONG InterfaceIndex;
    GUID InterfaceGuid;
    WCHAR Alias[IF_MAX_STRING_SIZE + 1];
    WCHAR Description[IF_MAX_STRING_SIZE + 1];
    ULONG PhysicalAddressLength;
    UCHAR PhysicalAddress[IF_MAX_PHYS_ADDRESS_LENGTH];
    UCHAR PermanentPhysicalAddress[IF_MAX_PHYS_ADDRESS_LENGTH];
    ULONG Mtu;
    ULONG Type;  // IF_TYPE_*
    uint32_t TunnelType;
    uint32_t MediaType;
    NDIS_PHYSICAL_MEDIUM PhysicalMediumType;
    uint32_t AccessType;
    uint32_t DirectionType;
    BOOLEAN InterfaceAndOperStatusFlags;  // bit 0 hardware interface, bit 4 connector present
    uint32_t OperStatus;                  // 1 up, 2 down
    uint32_t AdminStatus;                 // 1 up, 2 down
    NET_IF_MEDIA_CONNECT_STATE MediaConnectState;
    GUID NetworkGuid;
    uint32_t ConnectionType;
    uint64_t TransmitLinkSpeed;
    uint64_t ReceiveLinkSpeed;
    uint64_t InOctets;
    uint64_t InUcastPkts;
    uint64_t InNUcastPkts;
    uint64_t InDiscards;
    uint64_t InErrors;
    uint64_t InUnknownProtos;
    uint64_t InUcastOctets;
    uint64_t InMulticastOctets;
    uint64_t InBroadcastOctets;
    uint64_t OutOctets;
    uint64_t OutUcastPkts;
    uint64_t OutNUcastPkts;
    uint64_t OutDiscards;
    uint64_t OutErrors;
    uint64_t OutUcastOctets;
    uint64_t OutMulticastOctets;
    uint64_t OutBroadcastOctets;
    uint64_t OutQLen;
};

// ERROR_INVALID_PARAMETER for a null row, ERROR_FILE_NOT_FOUND for an
// interface the machine does not have. A disabled adapter still has a row
// (down, disconnected).
DWORD GetIfEntry2(MIB_IF_ROW2* row);
