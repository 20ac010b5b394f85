// zuvo-machine: loads and changes the simulated machine of the machine root
// (ZUVO_ROOT) while the product runs.
//
//   zuvo-machine load FILE                    replace the machine by a scenario file
//   zuvo-machine show                         adapters, access points, processes, faults
//   zuvo-machine ap-range BSSID in|out        move an access point into or out of range
//   zuvo-machine ap-signal BSSID RSSI         change its signal (dBm)
//   zuvo-machine roam ADAPTER BSSID           the association moves to another access point
//                                             of its network, keeping the lease
//   zuvo-machine drop-below RSSI|off          associations under this signal are dropped
//   zuvo-machine ap-association BSSID MS|-    an access point's own association delay
//   zuvo-machine ap-dhcp BSSID MS|never|-     its DHCP server's delay, or no answer ever
//   zuvo-machine ap-lease BSSID SECONDS       the lease time it grants
//   zuvo-machine neighbour BSSID IP MAC|-     a host on its network that answers ARP
//   zuvo-machine proxy-arp BSSID on|off       its gateway answers ARP for the whole subnet
//   zuvo-machine arp-delay MS                 how long each ARP probe takes
//   zuvo-machine drop-lease ADAPTER           the adapter loses its DHCP lease
//   zuvo-machine adapter ADAPTER enable|disable  as Network Connections does it
//   zuvo-machine link ADAPTER up|down         a wired, cellular or virtual adapter's link
//   zuvo-machine ap-world BSSID WORLD         what lies behind an access point
//   zuvo-machine world WORLD HOST:PORT [HTTPS-HOST:PORT]
//                                            the loopback server playing a world (and the
//                                            one of its https connections, when apart)
//   zuvo-machine world WORLD -                the world has no server any more
//   zuvo-machine stop-service NAME            stop one of the machine's services ("Wlansvc")
//   zuvo-machine start-service NAME
//   zuvo-machine add-process PID PATH         another vendor's program starts running (and is
//                                             installed, so it can be started again)
//   zuvo-machine fault CALL ERROR [COUNT [ADAPTER|BSSID]]
//                                             CALL fails COUNT times (default 1) with ERROR,
//                                             only for that adapter or access point if named
//   zuvo-machine suspend|resume|battery-low   a power event: every window of the user's
//                                             programs hears WM_POWERBROADCAST
//
// Exit codes: 0 done, 1 not found, 2 bad usage, 3 failed.
#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RootAccess.h"
#include "ToolArgs.h"
#include "platform/MachineRoot.h"
#include "platform/SafeOpen.h"
#include "platform/MachineModel.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/Uplink.h"
#include "platform/Wlan.h"

namespace {

using namespace zuvo::sim;

const char kUsage[] =
    "usage: zuvo-machine load FILE\n"
    "       zuvo-machine show\n"
    "       zuvo-machine ap-range BSSID in|out\n"
    "       zuvo-machine ap-signal BSSID RSSI\n"
    "       zuvo-machine roam ADAPTER BSSID\n"
    "       zuvo-machine drop-below RSSI|off\n"
    "       zuvo-machine ap-association BSSID MS|-\n"
    "       zuvo-machine ap-dhcp BSSID MS|never|-\n"
    "       zuvo-machine ap-lease BSSID SECONDS\n"
    "       zuvo-machine neighbour BSSID IP MAC|-\n"
    "       zuvo-machine proxy-arp BSSID on|off\n"
    "       zuvo-machine arp-delay MS\n"
    "       zuvo-machine drop-lease ADAPTER\n"
    "       zuvo-machine adapter ADAPTER enable|disable\n"
    "       zuvo-machine link ADAPTER up|down\n"
    "       zuvo-machine ap-world BSSID WORLD\n"
    "       zuvo-machine world WORLD HOST:PORT [HTTPS-HOST:PORT] | world WORLD -\n"
    "       zuvo-machine stop-service NAME | start-service NAME\n"
    "       zuvo-machine add-process PID PATH\n"
    "       zuvo-machine fault CALL ERROR [COUNT [ADAPTER|BSSID]]\n"
    "       zuvo-machine suspend | resume | battery-low\n"
    "The simulated machine of the root named by ZUVO_ROOT. BSSID as aa:bb:cc:dd:ee:ff,\n"
    "ADAPTER as its GUID {...}, MS in milliseconds (scaled by ZUVO_TIME_SCALE).\n"
    "Exit codes: 0 done, 1 not found, 2 bad usage, 3 failed.\n";

// A power event of the machine: the file "power" of the machine's folder,
// replaced at once, holds a growing number and the events' WM_POWERBROADCAST
// codes in order; the programs watching the folder send them to their
// windows. The events as the system gives them: a suspend is asked first,
// a resume is automatic before the user's, a low battery is a change of the
// power status first.
int PowerEvent(const std::string& verb) {
    std::string events = verb == "suspend" ? "0 4" : verb == "resume" ? "18 7" : "10 9";
    std::string state = StatePath();
    std::string target = state.substr(0, state.rfind('/') + 1) + "power";
    unsigned long long seq = 0;
    int in = zuvo::safeopen::OpenExisting(target, O_RDONLY,
                                          {zuvo::safeopen::Kind::File, zuvo::safeopen::Owner::Trusted});
    if (in >= 0) {
        char buf[64] = {};
        if (read(in, buf, sizeof buf - 1) > 0) seq = std::strtoull(buf, nullptr, 10);
        close(in);
    }
    // Never smaller than an earlier event's, also after the file was removed.
    seq = std::max<unsigned long long>(seq + 1, static_cast<unsigned long long>(NowMs()));
    std::string text = std::to_string(seq) + " " + events + "\n";
    std::string temp;
    int fd = zuvo::safeopen::CreateTemporary(target, zuvo::machine::CreationMode(0640), temp);
    bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        if (fd >= 0) unlink(temp.c_str());
        std::fprintf(stderr, "zuvo-machine: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
        return 3;
    }
    return 0;
}

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Bad usage: the argument named, then the usage.
int BadArgument(const std::string& why) {
    std::fprintf(stderr, "zuvo-machine: %s\n", why.c_str());
    return Usage();
}

bool Number(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 0);
    if (!*text || *end || errno == ERANGE || v < min || v > max) return false;
    out = v;
    return true;
}

std::string Range(const char* what, const char* text, long min, long max) {
    return std::string(what) + " \"" + text + "\" is not a number from " + std::to_string(min) + " to " +
           std::to_string(max);
}

// Applies a change; 1 with `missing` (what was not found) when `found`
// stays false.
int Change(const std::string& missing, const std::function<bool(Model&, bool&)>& fn) {
    bool found = false;
    bool written = Update([&](Model& m) { return fn(m, found); });
    if (!found) {
        std::fprintf(stderr, "zuvo-machine: %s\n", missing.c_str());
        return 1;
    }
    if (!written) {
        std::fputs("zuvo-machine: cannot write the machine's state\n", stderr);
        return 3;
    }
    return 0;
}

// A change of one access point.
int ChangeAp(const Mac& bssid, const std::function<void(AccessPoint&)>& fn) {
    bool found = false;
    bool written = Update([&](Model& m) {
        AccessPoint* ap = FindAp(m, bssid);
        if (!(found = ap != nullptr)) return false;
        fn(*ap);
        return true;
    });
    if (!found) {
        std::fprintf(stderr, "zuvo-machine: no access point %s\n", MacText(bssid).c_str());
        return 1;
    }
    if (!written) {
        std::fputs("zuvo-machine: cannot write the machine's state\n", stderr);
        return 3;
    }
    return 0;
}

// An SSID as printable text ('?' for any other byte).
std::string Printable(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) text += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    return text;
}

// An access point's security as "auth/cipher" in words ("open", "WPA2-PSK/CCMP").
std::string Security(uint32_t auth, uint32_t cipher) {
    if (auth == 1 && cipher == 0) return "open";
    const char* a = auth == 1   ? "open"
                    : auth == 2 ? "shared"
                    : auth == 4 ? "WPA-PSK"
                    : auth == 7 ? "WPA2-PSK"
                                : nullptr;
    const char* c = cipher == 0       ? "none"
                    : cipher == 1     ? "WEP-40"
                    : cipher == 2     ? "TKIP"
                    : cipher == 4     ? "CCMP"
                    : cipher == 5     ? "WEP-104"
                    : cipher == 0x101 ? "WEP"
                                      : nullptr;
    return (a ? std::string(a) : "auth" + std::to_string(auth)) + "/" +
           (c ? std::string(c) : "cipher" + std::to_string(cipher));
}

// An adapter's GUID as the machine keeps it: with its braces, which a
// person often leaves out.
std::string AdapterId(const char* text) {
    std::string id = text ? text : "";
    if (id.size() == 36 && id.front() != '{') id = "{" + id + "}";
    return id;
}

int Show() {
    Model m = Load();
    if (m.adapters.empty() && m.accessPoints.empty() && m.processes.empty() && m.worlds.empty() && m.faults.empty()) {
        struct stat st {};
        const bool none = stat(StatePath().c_str(), &st) != 0;
        std::printf("the machine is empty: %s (zuvo-machine load FILE puts a scenario in it)\n",
                    none ? "no scenario was loaded into this root" : "its scenario has no adapter or access point");
        return 0;
    }
    static const char* const kStates[] = {"disconnected", "associating", "associated", "connected"};
    for (auto& a : m.adapters) {
        std::printf("adapter %s %s %s %s%s state=%u lease=%s\n", a.guid.c_str(), a.kind.c_str(), MacText(a.mac).c_str(),
                    a.enabled ? "enabled" : "disabled", a.kind != "wifi" && !a.connected ? " link-down" : "", a.state,
                    a.haveLease ? a.lease.ip.c_str() : "-");
        // Whom a Wi-Fi adapter is joined to, by the access point's name.
        if (a.kind == "wifi" && a.state != 0) {
            const AccessPoint* ap = FindAp(m, a.bssid);
            std::printf("  %s \"%s\" %s%s%s\n", a.state < 4 ? kStates[a.state] : "joined",
                        Printable(ap ? ap->ssid : a.ssid).c_str(), MacText(a.bssid).c_str(),
                        a.haveLease ? " address " : " no address yet", a.haveLease ? a.lease.ip.c_str() : "");
        } else if (a.kind == "wifi") {
            std::printf("  not joined to any network\n");
        }
    }
    for (auto& p : m.accessPoints) {
        std::string ssid = Printable(p.ssid);
        std::printf("ap %s \"%s\" %s rssi=%d %s%s world=%s dhcp=%s lease=%us%s\n", MacText(p.bssid).c_str(),
                    ssid.c_str(), Security(p.auth, p.cipher).c_str(), p.rssi, p.inRange ? "in-range" : "out-of-range",
                    p.hidden ? " hidden" : "", p.world.c_str(), p.dhcpNever ? "never" : p.ip.c_str(), p.leaseSeconds,
                    p.proxyArp ? " proxy-arp" : "");
        for (auto& n : p.neighbours) std::printf("  neighbour %s %s\n", n.ip.c_str(), MacText(n.mac).c_str());
    }
    for (auto& [name, servers] : m.worlds)
        std::printf("world %s %s%s%s\n", name.c_str(), servers.http.c_str(), servers.https.empty() ? "" : " ",
                    servers.https.c_str());
    // The stored profiles by adapter and name (their documents may hold keys).
    for (auto& p : m.profiles) {
        std::string name;
        for (char16_t c : p.name) name += c < 0x80 ? static_cast<char>(c) : '?';
        std::printf("profile %s \"%s\"\n", p.iface.c_str(), Printable(name).c_str());
    }
    for (auto& p : m.processes) std::printf("process %u %s\n", p.pid, p.path.c_str());
    for (auto& f : m.faults)
        std::printf("fault %s %u x%u%s%s\n", f.call.c_str(), f.error, f.remaining, f.adapter.empty() ? "" : " ",
                    !f.adapter.empty() ? f.adapter.c_str() : f.accessPoint.c_str());
    if (m.dropBelowRssi != kNoDropThreshold) std::printf("drop-below %d\n", m.dropBelowRssi);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    zuvo::machine::SayWhereTheDefaultRootIsMade("zuvo-machine");
    if (int rc = zuvo::tools::PrepareToolArgs("zuvo-machine", argc, argv, {}, kUsage); rc >= 0) return rc;
    if (argc < 2) return BadArgument("no command given");
    std::string verb = argv[1];
    // The operands a verb takes, as a range.
    auto operands = [&](int min, int max) { return argc - 2 >= min && argc - 2 <= max; };
    auto bssidOf = [&](const char* text, Mac& out) { return ParseMac(text, out); };
    // Members read the machine; only root and the root's owner change it
    // (the simulated machine's own services excepted). A member's change is
    // refused as such, at once, before anything is looked up.
    static const char* const kChanges[] = {
        "load",     "ap-range",  "ap-signal",   "roam",      "drop-below", "ap-association", "ap-dhcp",
        "ap-lease", "neighbour", "proxy-arp",   "arp-delay", "drop-lease", "adapter",        "link",
        "ap-world", "world",     "add-process", "fault",     "suspend",    "resume",         "battery-low"};
    const bool change = std::any_of(std::begin(kChanges), std::end(kChanges), [&](const char* v) { return verb == v; });
    if (change && geteuid() != 0 && geteuid() != zuvo::safeopen::RootOwner()) {
        std::fprintf(stderr,
                     "zuvo-machine: %s: access denied (error 5): only root and the owner of the machine root (user %u) "
                     "change the machine\n",
                     verb.c_str(), static_cast<unsigned>(zuvo::safeopen::RootOwner()));
        return 3;
    }
    // A root this user may not read would show as an empty machine.
    if (!zuvo::tools::RootReadable("zuvo-machine")) return 3;
    if (verb == "load" && operands(1, 1)) {
        std::string error;
        if (!LoadScenario(argv[2], error)) {
            // Name the file, also where the reader's error does not.
            if (error.find(argv[2]) == std::string::npos) error = std::string(argv[2]) + ": " + error;
            std::fprintf(stderr, "zuvo-machine: %s (the machine is unchanged)\n", error.c_str());
            // A file that is no scenario is bad input; one that cannot be
            // read or written is a failure.
            return error.rfind("cannot ", 0) == 0 ? 3 : 2;
        }
        // The machine is set up: its members get their own folders in
        // `users/` from their first use, whoever else has used it yet.
        if (zuvo::machine::UserFolder().empty()) {
            std::fprintf(stderr, "zuvo-machine: %s\n", zuvo::machine::UserFolderError().c_str());
            return 3;
        }
        return 0;
    }
    if (verb == "show" && operands(0, 0)) return Show();
    if ((verb == "ap-range" || verb == "ap-signal") && operands(2, 2)) {
        Mac bssid{};
        long rssi = 0;
        std::string what = argv[3];
        if (!bssidOf(argv[2], bssid)) return BadArgument(std::string("bad BSSID \"") + argv[2] + "\"");
        if (verb == "ap-range" && what != "in" && what != "out")
            return BadArgument("\"" + what + "\" is not in or out");
        if (verb == "ap-signal" && !Number(argv[3], -127, 0, rssi)) return BadArgument(Range("RSSI", argv[3], -127, 0));
        return Change("no access point " + MacText(bssid), [&](Model& m, bool& found) {
            AccessPoint* ap = FindAp(m, bssid);
            if (!(found = ap != nullptr)) return false;
            if (verb == "ap-signal") {
                // Below the machine's threshold, whoever is joined to it is
                // dropped as the change is written.
                ap->rssi = static_cast<int32_t>(rssi);
                return true;
            }
            ap->inRange = what == "in";
            // Whoever was joined to it loses it.
            if (!ap->inRange)
                for (auto& a : m.adapters)
                    if (a.state != 0 && a.bssid == bssid) Disassociate(m, a, WLAN_REASON_CODE_NETWORK_NOT_AVAILABLE);
            return true;
        });
    }
    if (verb == "roam" && operands(2, 2)) {
        Mac bssid{};
        if (!bssidOf(argv[3], bssid)) return BadArgument(std::string("bad BSSID \"") + argv[3] + "\"");
        std::string error;
        bool found = false;
        bool written = Update([&](Model& m) {
            Adapter* a = FindAdapter(m, AdapterId(argv[2]));
            if (!(found = a != nullptr)) return false;
            // An unknown access point is not found, whatever the adapter's state.
            if (!FindAp(m, bssid)) {
                error = "no access point " + MacText(bssid);
                return false;
            }
            return Roam(m, *a, bssid, error);
        });
        if (!found) {
            std::fprintf(stderr, "zuvo-machine: no adapter %s (zuvo-machine show lists the adapters)\n", argv[2]);
            return 1;
        }
        // As for every verb: an unknown access point is not found (1); a
        // roam the machine's state does not allow failed (3).
        if (!error.empty()) {
            std::fprintf(stderr, "zuvo-machine: cannot roam: %s\n", error.c_str());
            return error.rfind("no access point ", 0) == 0 ? 1 : 3;
        }
        if (!written) {
            std::fputs("zuvo-machine: cannot write the machine's state\n", stderr);
            return 3;
        }
        return 0;
    }
    if (verb == "drop-below" && operands(1, 1)) {
        long rssi = kNoDropThreshold;
        if (std::string(argv[2]) != "off" && !Number(argv[2], -127, 0, rssi))
            return BadArgument(Range("RSSI", argv[2], -127, 0) + " or off");
        return Change({}, [&](Model& m, bool& found) {
            found = true;
            m.dropBelowRssi = static_cast<int32_t>(rssi);
            return true;
        });
    }
    if ((verb == "ap-association" || verb == "ap-dhcp" || verb == "ap-lease" || verb == "proxy-arp") &&
        operands(2, 2)) {
        Mac bssid{};
        if (!bssidOf(argv[2], bssid)) return BadArgument(std::string("bad BSSID \"") + argv[2] + "\"");
        std::string what = argv[3];
        long value = kMachineDelay;
        if (verb == "proxy-arp") {
            if (what != "on" && what != "off") return BadArgument("\"" + what + "\" is not on or off");
            return ChangeAp(bssid, [&](AccessPoint& ap) { ap.proxyArp = what == "on"; });
        }
        if (verb == "ap-lease") {
            if (!Number(argv[3], 1, 366L * 86400, value))
                return BadArgument(Range("lease time", argv[3], 1, 366L * 86400));
            return ChangeAp(bssid, [&](AccessPoint& ap) { ap.leaseSeconds = static_cast<uint32_t>(value); });
        }
        bool never = verb == "ap-dhcp" && what == "never";
        if (!never && what != "-" && !Number(argv[3], 0, 3600000, value))
            return BadArgument(Range("delay", argv[3], 0, 3600000) + (verb == "ap-dhcp" ? ", never or -" : " or -"));
        return ChangeAp(bssid, [&](AccessPoint& ap) {
            if (verb == "ap-association") {
                ap.associationMs = value;
                return;
            }
            ap.dhcpNever = never;
            if (!never) ap.dhcpDelayMs = value;
        });
    }
    if (verb == "neighbour" && operands(3, 3)) {
        Mac bssid{}, mac{};
        in_addr addr{};
        std::string ip = argv[3], macText = argv[4];
        if (!bssidOf(argv[2], bssid)) return BadArgument(std::string("bad BSSID \"") + argv[2] + "\"");
        if (inet_pton(AF_INET, ip.c_str(), &addr) != 1) return BadArgument("\"" + ip + "\" is not an IPv4 address");
        if (macText != "-" && !ParseMac(macText, mac)) return BadArgument("bad MAC \"" + macText + "\"");
        std::string outside;
        int rc = ChangeAp(bssid, [&](AccessPoint& ap) {
            in_addr apIp{}, mask{};
            inet_pton(AF_INET, ap.ip.c_str(), &apIp);
            inet_pton(AF_INET, ap.mask.c_str(), &mask);
            if ((addr.s_addr & mask.s_addr) != (apIp.s_addr & mask.s_addr)) {
                outside = ap.ip + "/" + ap.mask;
                return;
            }
            auto it = std::find_if(ap.neighbours.begin(), ap.neighbours.end(),
                                   [&](const Neighbour& n) { return n.ip == ip; });
            if (macText == "-") {
                if (it != ap.neighbours.end()) ap.neighbours.erase(it);
            } else if (it != ap.neighbours.end()) {
                it->mac = mac;
            } else {
                ap.neighbours.push_back({ip, mac});
            }
        });
        // Refused after the look-up, so an unknown access point still says
        // "not found"; the machine is written unchanged then.
        if (!outside.empty()) {
            std::fprintf(stderr, "zuvo-machine: %s is outside the access point's subnet %s\n", ip.c_str(),
                         outside.c_str());
            return 2;
        }
        return rc;
    }
    if (verb == "arp-delay" && operands(1, 1)) {
        long ms = 0;
        if (!Number(argv[2], 0, 3600000, ms)) return BadArgument(Range("delay", argv[2], 0, 3600000));
        return Change({}, [&](Model& m, bool& found) {
            found = true;
            m.arpDelayMs = static_cast<uint32_t>(ms);
            return true;
        });
    }
    if (verb == "drop-lease" && operands(1, 1)) {
        return Change(std::string("no adapter ") + argv[2], [&](Model& m, bool& found) {
            Adapter* a = FindAdapter(m, AdapterId(argv[2]));
            if (!(found = a != nullptr)) return false;
            a->haveLease = false;
            a->lease = Lease{};
            a->leaseEndsMs = 0;
            return true;
        });
    }
    if ((verb == "adapter" || verb == "link") && operands(2, 2)) {
        std::string what = argv[3];
        const char* onWord = verb == "adapter" ? "enable" : "up";
        const char* offWord = verb == "adapter" ? "disable" : "down";
        bool on = what == onWord;
        if (!on && what != offWord) return BadArgument("\"" + what + "\" is not " + onWord + " or " + offWord);
        // A Wi-Fi adapter's link is its association: bad input, not a change.
        if (verb == "link") {
            Model now = Load();
            if (const Adapter* a = FindAdapter(now, AdapterId(argv[2])); a && a->kind == "wifi") {
                std::fprintf(stderr,
                             "zuvo-machine: %s is a Wi-Fi adapter: its link is its association (the machine is "
                             "unchanged)\n",
                             argv[2]);
                return 2;
            }
        }
        return Change(std::string("no adapter ") + argv[2], [&](Model& m, bool& found) {
            Adapter* a = FindAdapter(m, AdapterId(argv[2]));
            if (!(found = a != nullptr)) return false;
            if (verb == "adapter") {
                EnableAdapter(m, *a, on);
                return true;
            }
            if (a->kind == "wifi") return false;  // changed into one since the check above
            a->connected = on;
            if (!on) a->haveLease = false;  // the address goes with the link
            return true;
        });
    }
    if (verb == "ap-world" && operands(2, 2)) {
        Mac bssid{};
        if (!bssidOf(argv[2], bssid)) return BadArgument(std::string("bad BSSID \"") + argv[2] + "\"");
        if (!*argv[3]) return BadArgument("the world has no name");
        return ChangeAp(bssid, [&](AccessPoint& ap) { ap.world = argv[3]; });
    }
    if (verb == "world" && operands(2, 3)) {
        std::string name = argv[2], endpoint = argv[3], httpsEndpoint = argc > 4 ? argv[4] : "";
        // "none" is the world without an uplink and never has a server.
        std::string host;
        uint16_t port = 0;
        if (name.empty() || name == "none") return BadArgument("the world \"" + name + "\" takes no server");
        if (endpoint == "-" && argc > 4) return BadArgument("- removes a world and takes no https server");
        if (endpoint != "-" && !ParseWorldEndpoint(endpoint, host, port))
            return BadArgument("\"" + endpoint + "\" is not a loopback HOST:PORT or -");
        if (argc > 4 && !ParseWorldEndpoint(httpsEndpoint, host, port))
            return BadArgument("\"" + httpsEndpoint + "\" is not a loopback HTTPS-HOST:PORT");
        return Change({}, [&](Model& m, bool& found) {
            found = true;
            if (endpoint == "-") m.worlds.erase(name);
            else m.worlds[name] = WorldServers{endpoint, httpsEndpoint};
            return true;
        });
    }
    if ((verb == "stop-service" || verb == "start-service") && operands(1, 1)) {
        std::u16string name = zuvo::text::FromUtf8(argv[2]);
        if (!zuvo::services::SetSimulatedServiceState(name.c_str(),
                                                      verb == "stop-service" ? SERVICE_STOPPED : SERVICE_RUNNING)) {
            std::fprintf(stderr, "zuvo-machine: %s is not a service of the machine\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (verb == "add-process" && operands(2, 2)) {
        long pid = 0;
        if (!Number(argv[2], 1, 0x7fffffff, pid)) return BadArgument(Range("process id", argv[2], 1, 0x7fffffff));
        if (!*argv[3]) return BadArgument("the process has no path");
        return Change({}, [&](Model& m, bool& found) {
            found = true;
            for (auto& p : m.processes)
                if (p.pid == static_cast<uint32_t>(pid)) {
                    p.path = argv[3];
                    return true;
                }
            m.processes.push_back({static_cast<uint32_t>(pid), argv[3]});
            if (std::find(m.programs.begin(), m.programs.end(), argv[3]) == m.programs.end())
                m.programs.push_back(argv[3]);
            return true;
        });
    }
    if (verb == "fault" && operands(2, 4)) {
        long error = 0, count = 1;
        if (!IsFaultName(argv[2])) return BadArgument(std::string("unknown call \"") + argv[2] + "\"");
        if (!Number(argv[3], 1, 0x7fffffff, error)) return BadArgument(Range("error", argv[3], 1, 0x7fffffff));
        if (argc >= 5 && !Number(argv[4], 1, 1000000, count)) return BadArgument(Range("count", argv[4], 1, 1000000));
        Fault f{argv[2], static_cast<uint32_t>(error), static_cast<uint32_t>(count), {}, {}};
        if (argc == 6) {
            Mac bssid{};
            std::string which = argv[5];
            GUID g{};
            if (ParseMac(which, bssid)) f.accessPoint = MacText(bssid);
            else if (ParseGuid(which, g)) f.adapter = GuidText(g);
            else return BadArgument("\"" + which + "\" is neither an adapter {GUID} nor a BSSID");
        }
        return Change({}, [&](Model& m, bool& found) {
            found = true;
            m.faults.push_back(f);
            return true;
        });
    }
    if ((verb == "suspend" || verb == "resume" || verb == "battery-low") && operands(0, 0)) return PowerEvent(verb);
    if (verb.empty() || verb[0] == '-') return BadArgument("\"" + verb + "\" is not a command");
    static const char* const kVerbs[] = {"load",       "show",           "ap-range",     "ap-signal",     "roam",
                                         "drop-below", "ap-association", "ap-dhcp",      "ap-lease",      "neighbour",
                                         "proxy-arp",  "arp-delay",      "drop-lease",   "adapter",       "link",
                                         "ap-world",   "world",          "stop-service", "start-service", "add-process",
                                         "fault",      "suspend",        "resume",       "battery-low"};
    for (const char* v : kVerbs)
        if (verb == v) return BadArgument("wrong number of arguments for " + verb);
    return BadArgument("unknown command \"" + verb + "\"");
}
