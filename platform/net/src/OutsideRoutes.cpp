#include "OutsideRoutes.h"

#include <arpa/inet.h>

#include "platform/OutsideHosts.h"
#include "platform/Text.h"

namespace zuvo::net {

namespace {

bool SameHost(std::string_view a, std::string_view b) {
    return zuvo::text::EqualsNoCase(zuvo::text::Widen(std::string(a)), zuvo::text::Widen(std::string(b)));
}

}  // namespace

NameRoute RouteOutsideName(const std::string& name, std::string& effective) {
    NameRoute route = NameRoute::Unchanged;
    WalkOutsideEntries([&](const OutsideEntryView& entry, const std::function<bool(HostPort&)>& effectiveOf) {
        if (!SameHost(entry.host, name)) return false;
        HostPort actual;
        if (!effectiveOf(actual)) {
            route = NameRoute::Unusable;
        } else if (!SameHost(actual.host, name)) {
            effective = actual.host;
            route = NameRoute::Routed;
        }
        return true;
    });
    return route;
}

void RouteOutsideAddress(sockaddr_in& destination) {
    if (destination.sin_family != AF_INET) return;
    const uint16_t port = ntohs(destination.sin_port);
    WalkOutsideEntries([&](const OutsideEntryView& entry, const std::function<bool(HostPort&)>& effectiveOf) {
        if (entry.port != port) return false;
        HostPort actual;
        if (!effectiveOf(actual) || actual.port == port) return false;
        in_addr overrideAddress;
        if (inet_pton(AF_INET, actual.host.c_str(), &overrideAddress) != 1) return false;
        if (overrideAddress.s_addr != destination.sin_addr.s_addr) return false;
        destination.sin_port = htons(actual.port);
        return true;
    });
}

}  // namespace zuvo::net
