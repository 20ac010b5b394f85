/*
 * Works out where an outside connection of the simulated machine ends up. CurrentUplink picks the
 * adapter that carries traffic from the model's snapshot, and ToWorld turns the world behind it
 * into loopback endpoints through ParseWorldEndpoint. WorldConnectTo then formats one of those
 * endpoints as a connect-to string. Nothing here changes the model.
 */
#include "platform/Uplink.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/MachineModel.h"
#include "platform/MachineRoot.h"
#include "platform/Text.h"

namespace zuvo::sim {

namespace {

// The world that has no uplink, whatever the scenario says.
constexpr const char* kNoUplinkWorld = "none";
// Where a wired or cellular adapter leads.
constexpr const char* kInternetWorld = "internet";

// The kind starts as NoUplink and becomes World only once both endpoints have parsed, so each
// early return still carries the world's name but no host or port.
Uplink ToWorld(const Model& m, const std::string& world) {
    Uplink u;
    u.world = world;
    u.kind = UplinkKind::NoUplink;
    if (world == kNoUplinkWorld) return u;
    auto it = m.worlds.find(world);
    // A world without a server answers nothing, like a dead uplink.
    if (it == m.worlds.end()) return u;
    std::string host, httpsHost;
    uint16_t port = 0, httpsPort = 0;
    if (!ParseWorldEndpoint(it->second.http, host, port)) return u;
    // Without an https endpoint of its own, a world gets https connections on its http one.
    if (it->second.https.empty()) {
        httpsHost = host;
        httpsPort = port;
    } else if (!ParseWorldEndpoint(it->second.https, httpsHost, httpsPort)) {
        return u;
    }
    u.kind = UplinkKind::World;
    u.host = host;
    u.port = port;
    u.httpsHost = httpsHost;
    u.httpsPort = httpsPort;
    return u;
}

}  // namespace

// Splits at the last colon, so "[::1]:8080" gives host "::1" and port 8080. On false, host and
// port keep their old values.
bool ParseWorldEndpoint(const std::string& endpoint, std::string& host, uint16_t& port) {
    size_t colon = endpoint.rfind(':');
    if (colon == std::string::npos || colon + 1 == endpoint.size()) return false;
    std::string h = endpoint.substr(0, colon);
    if (h.size() > 1 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    else if (h.find(':') != std::string::npos) return false;  // IPv6 without brackets
    char* end = nullptr;
    // Text without digits yields 0 and "80x" leaves end at the x; both are refused below.
    unsigned long p = std::strtoul(endpoint.c_str() + colon + 1, &end, 10);
    // Only a loopback server may play a world: nothing leaves this host.
    if (!end || *end || p == 0 || p > 65535 || !IsLoopbackHost(h)) return false;
    host = h;
    port = static_cast<uint16_t>(p);
    return true;
}

bool IsLoopbackHost(const std::string& text) {
    std::string host = text;
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (text::EqualsNoCase(text::Widen(host), u"localhost")) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string WorldConnectTo(const Uplink& uplink, bool https) {
    if (uplink.kind != UplinkKind::World) return {};
    const std::string& host = https ? uplink.httpsHost : uplink.host;
    bool v6 = host.find(':') != std::string::npos;
    return "::" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(https ? uplink.httpsPort : uplink.port);
}

Uplink CurrentUplink() {
    struct stat st {};
    // Asked on every outside connection: look without making the machine's
    // folder.
    if (stat((machine::RootPath() + "/machine/state.json").c_str(), &st) != 0) return {};
    auto m = Snapshot();
    // A connected non-wifi adapter with a lease wins over wifi, whatever the list order.
    for (auto& a : m->adapters)
        if (a.kind != "wifi" && a.enabled && a.connected && a.haveLease) return ToWorld(*m, kInternetWorld);
    for (auto& a : m->adapters) {
        // State 3 is connected; earlier association states carry no traffic.
        if (a.kind != "wifi" || !a.enabled || a.state != 3 || !a.haveLease) continue;
        for (auto& ap : m->accessPoints)
            if (ap.bssid == a.bssid && ap.inRange) return ToWorld(*m, ap.world);
    }
    Uplink u;
    u.kind = UplinkKind::NoNetwork;
    return u;
}

}  // namespace zuvo::sim
