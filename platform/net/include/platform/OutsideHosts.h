// The one table of the outside world's hosts and ports. The product's code
// keeps addressing its own defaults; tests and the simulated machine point
// an entry elsewhere (loopback) for one process or one machine:
//   1. the environment variable ZUVO_HOST_<NAME>=host[:port] (this process);
//   2. a line NAME=host[:port] in "<machine root>/machine/hosts.ini" (every
//      process of the machine; ';' and '#' start comments, [sections] are
//      ignored);
//   3. else the product's default.
// A host is a DNS name, an IPv4 address or a bracketed IPv6 address; a port
// left out keeps the entry's default. An override that cannot be read makes
// the entry unusable rather than falling back to the public default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::net {

struct HostPort {
    std::string host;
    uint16_t port = 0;
};

// Names of the table's entries (upper case).
namespace hosts {
inline constexpr std::string_view kWeb = "WEB";            // the service's web server (usage hits)
inline constexpr std::string_view kServer = "SERVER";      // the service's default server (requests)
inline constexpr std::string_view kSite = "SITE";          // the service's web site
inline constexpr std::string_view kDownload = "DOWNLOAD";  // partitions, updates, bandwidth file
inline constexpr std::string_view kFtp = "FTP";            // the diagnostics upload server
inline constexpr std::string_view kProbeOne = "PROBE1";    // a first public web site, a reachability probe
inline constexpr std::string_view kProbeTwo = "PROBE2";    // a second public web site, a reachability probe
inline constexpr std::string_view kChat = "CHAT";          // the chat (XMPP) server; its host is the Jabber ids' domain
inline constexpr std::string_view kApp = "APP";            // the community's application server
inline constexpr std::string_view kNetCheck = "NETCHECK";  // the installer's connectivity-test server
}  // namespace hosts

// The product's default of an entry (name compared without case); false for
// an unknown name.
bool OutsideHostDefault(std::string_view name, HostPort& out);

// The entry as this process must use it, overrides applied. False for an
// unknown name or an override that cannot be read (error says why).
bool OutsideHost(std::string_view name, HostPort& out, std::string* error = nullptr);

// Where a connection the product makes to host:port really goes: when they
// are an entry's default host (without case) and port, the entry's
// effective host and port; otherwise host:port unchanged. False (out
// unchanged) when the matching entry's override cannot be read.
bool RouteOutsideEndpoint(std::string_view host, uint16_t port, HostPort& out, std::string* error = nullptr);

// Parses "host[:port]"; the port stays defaultPort when left out.
bool ParseHostPort(std::string_view text, uint16_t defaultPort, HostPort& out);

// Every entry's name, in table order.
std::vector<std::string> OutsideHostNames();

}  // namespace zuvo::net
