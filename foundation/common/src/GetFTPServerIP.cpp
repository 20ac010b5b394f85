#include "CIPAddr.h"
#include "NCommonExports.h"
#include "platform/OutsideHosts.h"

namespace {
// The lookup's time-out as the resolver takes it.
constexpr unsigned kResolveTimeoutMs = 5000;
}  // namespace

namespace NCommonExports {

ULONG GetFTPServerIP() {
    // The diagnostics upload server is an entry of the outside-hosts table,
    // which tests and the simulated machine point at loopback.
    zuvo::net::HostPort ftp;
    if (!zuvo::net::OutsideHost(zuvo::net::hosts::kFtp, ftp) || ftp.host.empty()) return 0;
    CIPAddr address;
    if (address.ResolveDNS(ftp.host.c_str(), kResolveTimeoutMs, false) != DNS_RESOLVE_OK) return 0;
    return static_cast<ULONG>(address);
}

}  // namespace NCommonExports
