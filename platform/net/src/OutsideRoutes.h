// Where the product's lookups and raw connections to the outside world
// really go, after the outside-hosts table (OutsideHosts.h): a lookup of an
// entry's default host name answers for the entry's effective host, and a
// connection or datagram to an entry's IPv4 override at the entry's default
// port goes to the override's port.
#pragma once

#include <netinet/in.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/OutsideHosts.h"

namespace zuvo::net {

enum class NameRoute {
    Unchanged,  // not an entry's default host, or the entry is not pointed elsewhere
    Routed,     // look up `effective` instead
    Unusable,   // the entry's override cannot be read: the name must not resolve
};

// An entry of the outside-hosts table: its name, default host and port.
struct OutsideEntryView {
    std::string_view name, host;
    uint16_t port = 0;
};

// Called for each entry in table order until it returns true; `effective`
// gives the entry as this process must use it (false: its override cannot
// be read).
using OutsideEntryVisit =
    std::function<bool(const OutsideEntryView& entry, const std::function<bool(HostPort& effective)>& effective)>;

// Walks the table with the overrides looked up once for the whole walk (the
// routing of one connection or lookup).
void WalkOutsideEntries(const OutsideEntryVisit& visit);

NameRoute RouteOutsideName(const std::string& name, std::string& effective);

// Changes the port of an IPv4 destination that is an entry's overriding
// address with the entry's default port. Several entries overridden with
// one address and one default port: the first in table order wins, so
// tests give each entry an address of its own.
void RouteOutsideAddress(sockaddr_in& destination);

}  // namespace zuvo::net
