// Results of a host-name resolution.
#pragma once

#include <cstdint>

enum DNSResolveErrorCode : int32_t {
    DNS_RESOLVE_OK = 0,        // resolved to a non-zero address
    DNS_RESOLVE_NOT_FOUND = 9  // the resolver failed, found no address record, or found 0.0.0.0
};
