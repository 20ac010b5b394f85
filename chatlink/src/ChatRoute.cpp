#include "ChatRoute.h"

#include <arpa/inet.h>

#include "platform/NetWaits.h"
#include "platform/OutsideHosts.h"
#include "platform/Uplink.h"
#include "platform/WinsockDns.h"

namespace NChatRoute {

namespace {

bool IsAddress(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

bool Lookup(const std::string& name, HANDLE cancel, std::string& address, std::string& why) {
    zuvo::net::WaitLimits limits;
    limits.lookupMs = kLookupMs;
    limits.cancel = cancel;
    zuvo::net::ScopedWaitLimits scope(limits);
    DNS_RECORDA* records = nullptr;
    DNS_STATUS status = DnsQuery_A(name.c_str(), DNS_TYPE_A, DNS_QUERY_STANDARD, nullptr, &records, nullptr);
    if (status != 0) {
        why = "cannot resolve " + name + " (" + std::to_string(status) + ")";
        return false;
    }
    bool found = false;
    for (DNS_RECORDA* r = records; r && !found; r = r->pNext) {
        if (r->wType != DNS_TYPE_A) continue;
        in_addr a{};
        a.s_addr = r->Data.A.IpAddress;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &a, text, sizeof text)) {
            address = text;
            found = true;
        }
    }
    DnsRecordListFree(records, DnsFreeRecordList);
    if (!found) why = name + " has no address";
    return found;
}

}  // namespace

bool ResolveChatServer(const std::string& host, int port, HANDLE cancel, Endpoint& out, std::string& why) {
    if (port <= 0 || port > 65535) {
        why = "port " + std::to_string(port) + " is out of range";
        return false;
    }
    zuvo::net::HostPort effective;
    if (!zuvo::net::RouteOutsideEndpoint(host, static_cast<uint16_t>(port), effective, &why)) return false;
    std::string name = effective.host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    std::string address;
    if (IsAddress(name)) address = name;
    else if (!Lookup(name, cancel, address, why)) return false;
    out.address = address;
    out.port = effective.port;
    if (zuvo::sim::IsLoopbackHost(address)) return true;
    // Beyond loopback, a simulated machine's adapters carry the connection.
    zuvo::sim::Uplink up = zuvo::sim::CurrentUplink();
    switch (up.kind) {
    case zuvo::sim::UplinkKind::NoMachine: return true;
    case zuvo::sim::UplinkKind::NoNetwork: why = "the machine has no network"; return false;
    case zuvo::sim::UplinkKind::NoUplink: why = "the network has no uplink"; return false;
    case zuvo::sim::UplinkKind::World: break;
    }
    // The world's server plays everything beyond the access point.
    out.address = up.host == "localhost" ? "127.0.0.1" : up.host;
    out.port = up.port;
    return true;
}

}  // namespace NChatRoute
