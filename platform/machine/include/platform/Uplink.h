// What lies beyond the simulated machine's adapters: the world that the
// product's traffic to the outside reaches. A wired, cellular or virtual
// adapter with an address carries traffic first (its route is preferred
// over Wi-Fi), to the open internet; otherwise the Wi-Fi adapter, when it is
// joined and holds a lease, to the world behind its access point. Each
// world is played by a loopback server named in the scenario ("worlds"),
// which takes every connection, https included, unless the world names an
// https server of its own.
#pragma once

#include <cstdint>
#include <string>

namespace zuvo::sim {

enum class UplinkKind {
    NoMachine,  // no simulated machine in this root: traffic is left alone
    NoNetwork,  // no adapter joined with an address
    NoUplink,   // joined, but nothing answers beyond the access point
    World,      // reaches `host`:`port`, the loopback server of `world`
};

struct Uplink {
    UplinkKind kind = UplinkKind::NoMachine;
    std::string world;
    // The world's server: every connection but https ones.
    std::string host;
    uint16_t port = 0;
    // The server of https connections: the world's https server when it
    // names one, else host:port.
    std::string httpsHost;
    uint16_t httpsPort = 0;
};

Uplink CurrentUplink();

// The libcurl connect-to rule ("::host:port") that sends every connection of
// a transfer to the world's server for its scheme (https or not); empty
// unless the uplink reaches a world.
std::string WorldConnectTo(const Uplink& uplink, bool https);

// True for "localhost", 127.0.0.0/8 and ::1 (bracketed or not): traffic the
// machine's adapters never carry.
bool IsLoopbackHost(const std::string& host);

// Reads a world's server, "host:port" (an IPv6 host in brackets); false
// unless the host is loopback and the port 1 to 65535.
bool ParseWorldEndpoint(const std::string& endpoint, std::string& host, uint16_t& port);

}  // namespace zuvo::sim
