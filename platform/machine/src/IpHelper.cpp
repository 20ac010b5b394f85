/*
 * Answers the IP Helper calls from the simulated machine's model instead of from real network
 * hardware. The queries hold one snapshot of the model while they fill the caller's buffer, so an
 * answer never mixes two states of the machine; releasing and renewing an address go through
 * Update, which writes the machine's state file. An injected fault for a call ends it before any
 * output is written. The table calls follow the two-step size protocol: a first call with no
 * buffer learns the size, a second gets the data.
 */
#include "platform/IpHelper.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/MachineModel.h"
#include "platform/TimeScale.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/Wlan.h"

using namespace zuvo::sim;

namespace {

void SetAddr(IP_ADDR_STRING& out, const std::string& ip, const std::string& mask) {
    std::memset(&out, 0, sizeof out);
    std::strncpy(out.IpAddress.String, ip.empty() ? "0.0.0.0" : ip.c_str(), 15);
    std::strncpy(out.IpMask.String, mask.empty() ? "0.0.0.0" : mask.c_str(), 15);
}

// A "virtual" adapter falls through to the unspecified medium.
NDIS_PHYSICAL_MEDIUM MediumOf(const Adapter& a) {
    if (a.kind == "wifi") return NdisPhysicalMediumNative802_11;
    if (a.kind == "wired") return NdisPhysicalMedium802_3;
    if (a.kind == "cellular") return NdisPhysicalMediumWirelessWan;
    return NdisPhysicalMediumUnspecified;
}

// A Wi-Fi adapter's medium is connected while it is associated; the others'
// while their link is up.
bool MediaUp(const Adapter& a) {
    // For Wi-Fi, state 1 is an association still pending (BeginAssociation sets it) and reads as
    // down; 3 is joined.
    if (!a.enabled) return false;
    return a.kind == "wifi" ? a.state >= 2 : a.connected;
}

// The adapter (GUID) of an interface index, for faults naming one.
std::string AdapterOfIndex(uint32_t index) {
    for (auto& a : Snapshot()->adapters)
        if (a.index == index) return a.guid;
    // An empty GUID matches only faults that name no adapter, so a call with an unknown index can
    // still be made to fail by a general fault.
    return {};
}

uint32_t HostOrder(const std::string& dotted) {
    in_addr a{};
    return inet_pton(AF_INET, dotted.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0;
}

bool SameSubnet(const AccessPoint& ap, uint32_t address) {
    uint32_t mask = HostOrder(ap.mask);
    return (address & mask) == (HostOrder(ap.ip) & mask);
}

// The hosts on an access point's network that answer ARP: its neighbours,
// its gateway (as the access point's BSSID unless a neighbour), and with
// proxy ARP the gateway's MAC for every other address of the subnet.
const Mac* HostMac(const AccessPoint& ap, const std::string& address) {
    // The result points into `ap`, so the caller must keep the snapshot that owns it. The
    // gateway's answer waits until the loop is done, since a neighbour at the gateway's address
    // replaces the BSSID wherever it stands in the list.
    const Mac* gateway = &ap.bssid;
    for (auto& n : ap.neighbours) {
        if (n.ip == address) return &n.mac;
        if (n.ip == ap.gateway) gateway = &n.mac;
    }
    if (address == ap.gateway || ap.proxyArp) return gateway;
    return nullptr;
}

}  // namespace

DWORD GetAdaptersInfo(IP_ADAPTER_INFO* info, ULONG* size) {
    if (!size) return ERROR_INVALID_PARAMETER;
    // Asking uses up one of a matching fault's remaining times, so it must happen just once per
    // call.
    if (uint32_t err = InjectedFault("GetAdaptersInfo")) return err;
    // Read only: the shared model, no copy of it.
    const auto snap = Snapshot();
    const Model& m = *snap;
    std::vector<const Adapter*> list;
    for (auto& a : m.adapters)
        if (a.enabled) list.push_back(&a);
    if (list.empty()) return ERROR_NO_DATA;
    ULONG need = static_cast<ULONG>(list.size() * sizeof(IP_ADAPTER_INFO));
    // A null or short buffer is not touched; the caller gets the size to allocate and calls again.
    // The count can change between the two calls, so the second may be refused as well.
    if (!info || *size < need) {
        *size = need;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(info, 0, need);
    for (size_t i = 0; i < list.size(); ++i) {
        const Adapter& a = *list[i];
        IP_ADAPTER_INFO& o = info[i];
        // The links point into the caller's own buffer: copying the block elsewhere leaves them
        // pointing at the old one.
        o.Next = i + 1 < list.size() ? &info[i + 1] : nullptr;
        o.ComboIndex = a.index;
        std::strncpy(o.AdapterName, a.guid.c_str(), MAX_ADAPTER_NAME_LENGTH);
        std::strncpy(o.Description, a.description.c_str(), MAX_ADAPTER_DESCRIPTION_LENGTH);
        // An adapter without a hardware address reports none.
        o.AddressLength = a.hasMac ? 6 : 0;
        if (a.hasMac) std::memcpy(o.Address, a.mac.data(), 6);
        o.Index = a.index;
        o.Type = a.kind == "wifi" ? IF_TYPE_IEEE80211 : a.kind == "cellular" ? IF_TYPE_WWANPP : MIB_IF_TYPE_ETHERNET;
        o.DhcpEnabled = 1;
        const Lease& l = a.lease;
        bool lease = a.haveLease;
        SetAddr(o.IpAddressList, lease ? l.ip : "", lease ? l.mask : "");
        SetAddr(o.GatewayList, lease ? l.gateway : "", "");
        SetAddr(o.DhcpServer, lease ? l.dhcpServer : "", "");
        SetAddr(o.PrimaryWinsServer, "", "");
        SetAddr(o.SecondaryWinsServer, "", "");
        // For a granted lease these are plain seconds, the expiry being the start plus
        // leaseSeconds. The moment the machine really ends the lease is leaseEndsMs, which goes
        // through the time scale.
        o.LeaseObtained = lease ? l.obtained : 0;
        o.LeaseExpires = lease ? l.expires : 0;
    }
    *size = need;
    return ERROR_SUCCESS;
}

// The row is both question and answer: its index selects the adapter. Disabled adapters are found
// too, unlike in GetAdaptersInfo.
DWORD GetIfEntry(MIB_IFROW* row) {
    if (!row) return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault("GetIfEntry", AdapterOfIndex(row->dwIndex))) return err;
    auto m = Snapshot();
    for (auto& a : m->adapters) {
        if (a.index != row->dwIndex) continue;
        // Saved because the clearing below wipes the index the caller passed in.
        DWORD index = row->dwIndex;
        std::memset(row, 0, sizeof *row);
        row->dwIndex = index;
        std::string name = "\\DEVICE\\TCPIP_" + a.guid;
        for (size_t j = 0; j < name.size() && j < MAX_ADAPTER_NAME_LENGTH - 1; ++j)
            row->wszName[j] = static_cast<unsigned char>(name[j]);
        row->dwType = a.kind == "wifi"       ? IF_TYPE_IEEE80211
                      : a.kind == "cellular" ? IF_TYPE_WWANPP
                                             : MIB_IF_TYPE_ETHERNET;
        row->dwMtu = 1500;
        // The field has 32 bits, so faster links are capped: 10000000000 reads as 4294967295
        // instead of wrapping round.
        row->dwSpeed = static_cast<DWORD>(a.speed > 0xFFFFFFFFull ? 0xFFFFFFFFull : a.speed);
        row->dwPhysAddrLen = a.hasMac ? 6 : 0;
        if (a.hasMac) std::memcpy(row->bPhysAddr, a.mac.data(), 6);
        row->dwAdminStatus = a.enabled ? 1 : 2;
        // A link that is down (cable out, modem offline, Wi-Fi not
        // associated) is disconnected; a disabled adapter is not operational.
        row->dwOperStatus = !a.enabled   ? IF_OPER_STATUS_NON_OPERATIONAL
                            : MediaUp(a) ? IF_OPER_STATUS_OPERATIONAL
                                         : IF_OPER_STATUS_DISCONNECTED;
        row->dwInOctets = a.rxOctets;
        row->dwOutOctets = a.txOctets;
        size_t d = std::min<size_t>(a.description.size(), MAXLEN_IFDESCR - 1);
        std::memcpy(row->bDescr, a.description.data(), d);
        // The length counts the terminating zero: "abc" gives 4.
        row->dwDescrLen = static_cast<DWORD>(d + 1);
        return ERROR_SUCCESS;
    }
    return ERROR_INVALID_DATA;
}

// The address comes in network order; the source address is ignored.
DWORD SendARP(uint32_t destIp, uint32_t, void* mac, ULONG* macLength) {
    if (!mac || !macLength || *macLength < 6) return ERROR_INVALID_PARAMETER;
    in_addr a{};
    a.s_addr = destIp;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    // Held through the delay below: the answer is the machine's as the call began, and the
    // pointers into the model stay valid even if another thread changes it.
    auto snap = Snapshot();
    const Model& m = *snap;
    // The joined network whose subnet holds the address (the first adapter
    // listed wins), for the answer and for a fault naming either.
    const Adapter* via = nullptr;
    const AccessPoint* ap = nullptr;
    for (auto& ad : m.adapters) {
        const AccessPoint* p = ad.kind == "wifi" && ad.enabled && ad.state == 3 ? FindAp(m, ad.bssid) : nullptr;
        if (!p || !p->inRange || !SameSubnet(*p, ntohl(destIp))) continue;
        via = &ad;
        ap = p;
        break;
    }
    // Asked after the search so that a fault can name the adapter or access point, and before the
    // delay, so a faulted probe fails at once.
    if (uint32_t err = InjectedFault("SendARP", via ? via->guid : "", ap ? MacText(ap->bssid) : "")) return err;
    // Each probe takes its time, whatever the answer, in the caller's own
    // thread: probes in parallel wait side by side.
    if (m.arpDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(zuvo::timescale::ToReal(m.arpDelayMs)));
    const Mac* found = nullptr;
    // The machine's ARP table comes first and answers even when no joined network holds the
    // address.
    auto cached = m.arp.find(text);
    if (cached != m.arp.end()) found = &cached->second;
    if (!found && ap) found = HostMac(*ap, text);
    if (!found) return ERROR_BAD_NET_NAME;
    std::memcpy(mac, found->data(), 6);
    *macLength = 6;
    return ERROR_SUCCESS;
}

DWORD GetInterfaceInfo(IP_INTERFACE_INFO* table, ULONG* size) {
    if (!size) return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault("GetInterfaceInfo")) return err;
    auto m = Snapshot();
    std::vector<const Adapter*> list;
    for (auto& a : m->adapters)
        if (a.enabled) list.push_back(&a);
    if (list.empty()) return ERROR_NO_DATA;
    // The header up to the array, plus one entry for each enabled adapter.
    ULONG need = static_cast<ULONG>(offsetof(IP_INTERFACE_INFO, Adapter) + list.size() * sizeof(IP_ADAPTER_INDEX_MAP));
    if (!table || *size < need) {
        *size = need;
        // The same size protocol as GetAdaptersInfo, but with another error code.
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memset(table, 0, need);
    table->NumAdapters = static_cast<LONG>(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        table->Adapter[i].Index = list[i]->index;
        std::string name = "\\DEVICE\\TCPIP_" + list[i]->guid;
        for (size_t j = 0; j < name.size() && j < MAX_ADAPTER_NAME - 1; ++j)
            table->Adapter[i].Name[j] = static_cast<unsigned char>(name[j]);
    }
    *size = need;
    return ERROR_SUCCESS;
}

namespace {

// Shared by release and renewal. The change runs inside Update, whose return value tells whether
// the lambda writes; the caller's answer travels in `result`.
DWORD ChangeLease(IP_ADAPTER_INDEX_MAP* map, bool renew) {
    if (!map) return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault(renew ? "IpRenewAddress" : "IpReleaseAddress", AdapterOfIndex(map->Index)))
        return err;
    // Stands when no enabled adapter has the index.
    DWORD result = ERROR_INVALID_PARAMETER;
    Update([&](Model& m) {
        for (auto& a : m.adapters) {
            if (a.index != map->Index || !a.enabled) continue;
            if (!renew) {
                // A wired or cellular adapter's DHCP server keeps its
                // address for it: renewing brings the same lease back.
                a.haveLease = false;
                a.leaseEndsMs = 0;
                // A Wi-Fi lease is forgotten, as a renewal takes a new one from the joined access
                // point.
                if (a.kind == "wifi") a.lease = Lease{};
                result = ERROR_SUCCESS;
                return true;
            }
            AccessPoint* ap = a.kind == "wifi" && a.state == 3 ? FindAp(m, a.bssid) : nullptr;
            // A DHCP server that never answers lets the request time out.
            if (ap && ap->inRange && !ap->dhcpNever) {
                a.step = kStepNone;  // a DHCP answer still to come is this one
                GrantLease(a, *ap, NowMs());
                result = ERROR_SUCCESS;
                return true;
            }
            // A wired or cellular adapter gets the lease the scenario gave it
            // back while its link is up.
            if (a.kind != "wifi" && a.connected && !a.lease.ip.empty()) {
                // Renewing a lease still held succeeds without writing the state file.
                bool changed = !a.haveLease;
                a.haveLease = true;
                result = ERROR_SUCCESS;
                return changed;
            }
            // Reached by Wi-Fi that is not joined, is out of range or has a silent DHCP server,
            // and by other adapters with their link down or no address to restore. The time-out is
            // reported at once, without waiting.
            result = ERROR_SEM_TIMEOUT;
            return false;
        }
        return false;
    });
    return result;
}

}  // namespace

DWORD IpReleaseAddress(IP_ADAPTER_INDEX_MAP* adapter) { return ChangeLease(adapter, false); }
DWORD IpRenewAddress(IP_ADAPTER_INDEX_MAP* adapter) { return ChangeLease(adapter, true); }

DWORD GetIfEntry2(MIB_IF_ROW2* row) {
    if (!row) return ERROR_INVALID_PARAMETER;
    if (uint32_t err = InjectedFault(
            "GetIfEntry2",
            AdapterOfIndex(row->InterfaceIndex ? row->InterfaceIndex : static_cast<uint32_t>(row->InterfaceLuid))))
        return err;
    auto m = Snapshot();
    for (auto& a : m->adapters) {
        // The index names the interface; without one the LUID does, which
        // this machine makes from the index.
        if (row->InterfaceIndex != 0 ? a.index != row->InterfaceIndex : a.index != row->InterfaceLuid) continue;
        // Clears the caller's index and LUID as well; both are filled in again from the adapter
        // found.
        std::memset(row, 0, sizeof *row);
        row->InterfaceLuid = a.index;
        row->InterfaceIndex = a.index;
        ParseGuid(a.guid, row->InterfaceGuid);
        std::u16string alias = a.kind == "wifi" ? u"Wireless Network Connection" : u"Local Area Connection";
        std::u16string descr = zuvo::text::Widen(a.description);
        for (size_t i = 0; i < alias.size() && i < IF_MAX_STRING_SIZE; ++i) row->Alias[i] = alias[i];
        for (size_t i = 0; i < descr.size() && i < IF_MAX_STRING_SIZE; ++i) row->Description[i] = descr[i];
        row->PhysicalAddressLength = a.hasMac ? 6 : 0;
        if (a.hasMac) {
            std::memcpy(row->PhysicalAddress, a.mac.data(), 6);
            std::memcpy(row->PermanentPhysicalAddress, a.mac.data(), 6);
        }
        row->Mtu = 1500;
        row->Type = a.kind == "wifi" ? IF_TYPE_IEEE80211 : a.kind == "cellular" ? IF_TYPE_WWANPP : MIB_IF_TYPE_ETHERNET;
        row->PhysicalMediumType = MediumOf(a);
        row->InterfaceAndOperStatusFlags = a.kind == "virtual" ? 0 : 0x11;
        bool up = MediaUp(a);
        row->AdminStatus = a.enabled ? 1 : 2;
        row->OperStatus = up ? 1 : 2;
        row->MediaConnectState = up ? MediaConnectStateConnected : MediaConnectStateDisconnected;
        // A link that is down reports speed 0 here, while GetIfEntry gives the adapter's speed
        // whatever its state.
        row->TransmitLinkSpeed = row->ReceiveLinkSpeed = up ? a.speed : 0;
        row->InOctets = row->InUcastOctets = a.rxOctets;
        row->OutOctets = row->OutUcastOctets = a.txOctets;
        return NO_ERROR;
    }
    // An unknown interface gives another error here than in GetIfEntry, which returns
    // ERROR_INVALID_DATA.
    return ERROR_FILE_NOT_FOUND;
}
