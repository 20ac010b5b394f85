// zuvo-machine: loads and changes the simulated machine of the machine root
// (ZUVO_ROOT) while the product runs.
//
//   zuvo-machine load FILE                    replace the machine by a scenario file
//   zuvo-machine show                         adapters, access points, processes, faults
//   zuvo-machine ap-range BSSID in|out        move an access point into or out of range
//   zuvo-machine ap-signal BSSID RSSI         change its signal (dBm)
//   zuvo-machine drop-lease ADAPTER           the adapter loses its DHCP lease
//   zuvo-machine adapter ADAPTER enable|disable  as Network Connections does it
//   zuvo-machine link ADAPTER up|down         a wired, cellular or virtual adapter's link
//   zuvo-machine ap-world BSSID WORLD         what lies behind an access point
//   zuvo-machine world WORLD HOST:PORT|-      the loopback server playing a world (- removes it)
//   zuvo-machine stop-service NAME            stop one of the machine's services ("Wlansvc")
//   zuvo-machine start-service NAME
//   zuvo-machine add-process PID PATH         another vendor's program starts running (and is
//                                             installed, so it can be started again)
//   zuvo-machine fault CALL ERROR [COUNT]     CALL fails COUNT times (default 1) with ERROR
//
// Exit codes: 0 done, 1 not found, 2 bad usage, 3 failed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "ToolArgs.h"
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
    "       zuvo-machine drop-lease ADAPTER\n"
    "       zuvo-machine adapter ADAPTER enable|disable\n"
    "       zuvo-machine link ADAPTER up|down\n"
    "       zuvo-machine ap-world BSSID WORLD\n"
    "       zuvo-machine world WORLD HOST:PORT|-\n"
    "       zuvo-machine stop-service NAME | start-service NAME\n"
    "       zuvo-machine add-process PID PATH\n"
    "       zuvo-machine fault CALL ERROR [COUNT]\n"
    "The simulated machine of the root named by ZUVO_ROOT. BSSID as aa:bb:cc:dd:ee:ff,\n"
    "ADAPTER as its GUID {...}. Exit codes: 0 done, 1 not found, 2 bad usage, 3 failed.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool Number(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 0);
    if (!*text || *end || v < min || v > max) return false;
    out = v;
    return true;
}

// Applies a change; 1 when `found` stays false.
int Change(const std::function<bool(Model&, bool&)>& fn) {
    bool found = false;
    bool written = Update([&](Model& m) { return fn(m, found); });
    if (!found) {
        std::fputs("zuvo-machine: not found\n", stderr);
        return 1;
    }
    if (!written) {
        std::fputs("zuvo-machine: cannot write the machine's state\n", stderr);
        return 3;
    }
    return 0;
}

int Show() {
    Model m = Load();
    for (auto& a : m.adapters)
        std::printf("adapter %s %s %s %s%s state=%u lease=%s\n", a.guid.c_str(), a.kind.c_str(),
                    MacText(a.mac).c_str(), a.enabled ? "enabled" : "disabled",
                    a.kind != "wifi" && !a.connected ? " link-down" : "", a.state,
                    a.haveLease ? a.lease.ip.c_str() : "-");
    for (auto& p : m.accessPoints) {
        std::string ssid;
        for (unsigned char c : p.ssid) ssid += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
        std::printf("ap %s \"%s\" rssi=%d %s%s world=%s\n", MacText(p.bssid).c_str(), ssid.c_str(), p.rssi,
                    p.inRange ? "in-range" : "out-of-range", p.hidden ? " hidden" : "", p.world.c_str());
    }
    for (auto& [name, endpoint] : m.worlds) std::printf("world %s %s\n", name.c_str(), endpoint.c_str());
    for (auto& p : m.processes) std::printf("process %u %s\n", p.pid, p.path.c_str());
    for (auto& f : m.faults) std::printf("fault %s %u x%u\n", f.call.c_str(), f.error, f.remaining);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (int rc = zuvo::tools::PrepareToolArgs("zuvo-machine", argc, argv, {}, kUsage); rc >= 0) return rc;
    if (argc < 2) return Usage();
    std::string verb = argv[1];
    if (verb == "load" && argc == 3) {
        std::string error;
        if (!LoadScenario(argv[2], error)) {
            std::fprintf(stderr, "zuvo-machine: %s\n", error.c_str());
            return 3;
        }
        return 0;
    }
    if (verb == "show" && argc == 2) return Show();
    if ((verb == "ap-range" || verb == "ap-signal") && argc == 4) {
        Mac bssid{};
        long rssi = 0;
        std::string what = argv[3];
        if (!ParseMac(argv[2], bssid)) return Usage();
        if (verb == "ap-range" && what != "in" && what != "out") return Usage();
        if (verb == "ap-signal" && !Number(argv[3], -127, 0, rssi)) return Usage();
        return Change([&](Model& m, bool& found) {
            AccessPoint* ap = FindAp(m, bssid);
            if (!(found = ap != nullptr)) return false;
            if (verb == "ap-signal") {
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
    if (verb == "drop-lease" && argc == 3) {
        return Change([&](Model& m, bool& found) {
            Adapter* a = FindAdapter(m, argv[2]);
            if (!(found = a != nullptr)) return false;
            a->haveLease = false;
            a->lease = Lease{};
            return true;
        });
    }
    if ((verb == "adapter" || verb == "link") && argc == 4) {
        std::string what = argv[3];
        bool on = what == (verb == "adapter" ? "enable" : "up");
        if (!on && what != (verb == "adapter" ? "disable" : "down")) return Usage();
        return Change([&](Model& m, bool& found) {
            Adapter* a = FindAdapter(m, argv[2]);
            if (!(found = a != nullptr)) return false;
            if (verb == "adapter") {
                EnableAdapter(m, *a, on);
                return true;
            }
            if (a->kind == "wifi") {
                std::fputs("zuvo-machine: a Wi-Fi adapter's link is its association\n", stderr);
                found = false;
                return false;
            }
            a->connected = on;
            if (!on) a->haveLease = false;  // the address goes with the link
            return true;
        });
    }
    if (verb == "ap-world" && argc == 4) {
        Mac bssid{};
        if (!ParseMac(argv[2], bssid) || !*argv[3]) return Usage();
        return Change([&](Model& m, bool& found) {
            AccessPoint* ap = FindAp(m, bssid);
            if (!(found = ap != nullptr)) return false;
            ap->world = argv[3];
            return true;
        });
    }
    if (verb == "world" && argc == 4) {
        std::string name = argv[2], endpoint = argv[3];
        // "none" is the world without an uplink and never has a server.
        std::string host;
        uint16_t port = 0;
        if (name.empty() || name == "none" || (endpoint != "-" && !ParseWorldEndpoint(endpoint, host, port)))
            return Usage();
        return Change([&](Model& m, bool& found) {
            found = true;
            if (endpoint == "-") m.worlds.erase(name);
            else m.worlds[name] = endpoint;
            return true;
        });
    }
    if ((verb == "stop-service" || verb == "start-service") && argc == 3) {
        std::u16string name = zuvo::text::FromUtf8(argv[2]);
        if (!zuvo::services::SetSimulatedServiceState(name.c_str(),
                                                      verb == "stop-service" ? SERVICE_STOPPED : SERVICE_RUNNING)) {
            std::fprintf(stderr, "zuvo-machine: %s is not a service of the machine\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (verb == "add-process" && argc == 4) {
        long pid = 0;
        if (!Number(argv[2], 1, 0x7fffffff, pid) || !*argv[3]) return Usage();
        return Change([&](Model& m, bool& found) {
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
    if (verb == "fault" && (argc == 4 || argc == 5)) {
        long error = 0, count = 1;
        if (!*argv[2] || !Number(argv[3], 1, 0x7fffffff, error) || (argc == 5 && !Number(argv[4], 1, 1000000, count)))
            return Usage();
        return Change([&](Model& m, bool& found) {
            found = true;
            m.faults.push_back({argv[2], static_cast<uint32_t>(error), static_cast<uint32_t>(count)});
            return true;
        });
    }
    return Usage();
}
