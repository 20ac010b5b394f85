#include "CDNSResolve.h"
#include "NCommonExports.h"
#include "platform/OutsideHosts.h"

namespace NCommonExports {

ULONG GetFTPServerIP() {
    // The diagnostics upload server is an entry of the outside-hosts table,
    // which tests and the simulated machine point at loopback.
    zuvo::net::HostPort ftp;
    if (!zuvo::net::OutsideHost(zuvo::net::hosts::kFtp, ftp) || ftp.host.empty()) return 0;
    CDNSResolve resolver;
    unsigned int address = 0;
    if (resolver.ResolveAddress(ftp.host.c_str(), address) == DNS_RESOLVE_OK && address != 0) {
        resolver.AddAddressToDatabase(ftp.host.c_str(), address);
        return address;
    }
    // The last address known for the name, when the lookup fails now.
    unsigned int known = 0;
    if (resolver.IsAddressAlreadyResolved(ftp.host.c_str(), &known)) return known;
    return 0;
}

}  // namespace NCommonExports
