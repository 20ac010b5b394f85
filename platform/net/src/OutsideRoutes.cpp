#include "OutsideRoutes.h"

#include <arpa/inet.h>

#include "platform/OutsideHosts.h"
#include "platform/Text.h"

namespace zuvo::net {

namespace {

bool SameHost(const std::string& a, const std::string& b) {
    return zuvo::text::EqualsNoCase(zuvo::text::Widen(a), zuvo::text::Widen(b));
}

}  // namespace

NameRoute RouteOutsideName(const std::string& name, std::string& effective) {
    for (const std::string& entry : OutsideHostNames()) {
        HostPort standard, actual;
        if (!OutsideHostDefault(entry, standard) || !SameHost(standard.host, name)) continue;
        if (!OutsideHost(entry, actual)) return NameRoute::Unusable;
        if (SameHost(actual.host, name)) return NameRoute::Unchanged;
        effective = actual.host;
        return NameRoute::Routed;
    }
    return NameRoute::Unchanged;
}

void RouteOutsideAddress(sockaddr_in& destination) {
    if (destination.sin_family != AF_INET) return;
    const uint16_t port = ntohs(destination.sin_port);
    for (const std::string& entry : OutsideHostNames()) {
        HostPort standard, actual;
        if (!OutsideHostDefault(entry, standard) || standard.port != port) continue;
        if (!OutsideHost(entry, actual) || actual.port == port) continue;
        in_addr overrideAddress;
        if (inet_pton(AF_INET, actual.host.c_str(), &overrideAddress) != 1) continue;
        if (overrideAddress.s_addr != destination.sin_addr.s_addr) continue;
        destination.sin_port = htons(actual.port);
        return;
    }
}

}  // namespace zuvo::net
