// A simulated XP machine: one Wi-Fi adapter managed by the Wireless Zero
// Configuration service, a wired adapter, a cellular modem, and access points
// of every kind the XP adapter handles.
#pragma once

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/MachineModel.h"
#include "platform/Wzc.h"

namespace zuvo::test {

inline const std::string kXpWifi = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";
inline const std::u16string kXpWifiWide = u"{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";

inline const char* kXpScenario = R"({
  "delays": {"scanMs": 0, "associationMs": 0, "dhcpMs": 0},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi", "mac": "00:1b:77:10:20:30",
     "speed": 54000000, "index": 11},
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired", "mac": "00:1b:21:40:50:60",
     "speed": 100000000, "index": 12},
    {"guid": "{3C3C3C3C-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "cellular", "mac": "00:1b:21:40:50:61",
     "speed": 3600000, "index": 13, "ip": "10.200.0.2", "gateway": "10.200.0.1"}
  ],
  "accessPoints": [
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:01", "rssi": -48, "auth": "open", "cipher": "none"},
    {"ssid": "HomeNet", "bssid": "02:00:00:00:02:01", "rssi": -55, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "correct horse", "ip": "192.168.1.23", "gateway": "192.168.1.1"},
    {"ssid": "OldNet", "bssid": "02:00:00:00:04:01", "rssi": -65, "auth": "open", "cipher": "wep",
     "key": "0102030405060708090a0b0c0d"}
  ],
  "services": [{"name": "Dhcp"}, {"name": "WZCSVC"}],
  "wzc": {"version": "5.1.2600.2180"}
})";

inline void LoadXpMachine(const std::string& root, const std::string& text = kXpScenario) {
    std::string path = root + "/xp-scenario.json";
    std::ofstream(path) << text;
    std::string error;
    ASSERT_TRUE(sim::LoadScenario(path, error)) << error;
}

// A preferred-network entry as the service keeps it.
inline WZC_WLAN_CONFIG PreferredEntry(const std::string& ssid, ULONG privacy, DWORD flags = 0) {
    WZC_WLAN_CONFIG c{};
    c.Length = sizeof c;
    c.dwCtlFlags = flags;
    c.Ssid.SsidLength = static_cast<ULONG>(ssid.size());
    std::memcpy(c.Ssid.Ssid, ssid.data(), std::min<size_t>(ssid.size(), 32));
    c.Privacy = privacy;
    c.InfrastructureMode = 1;
    return c;
}

// Replaces the adapter's preferred list in the service.
inline void SetPreferred(const std::vector<WZC_WLAN_CONFIG>& entries, uint32_t index) {
    sim::Update([&](sim::Model& m) {
        m.wzc.interfaces.clear();
        sim::WzcInterface w;
        w.iface = kXpWifi;
        w.index = index;
        if (!entries.empty())
            w.preferred.assign(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(WZC_WLAN_CONFIG));
        m.wzc.interfaces.push_back(w);
        return true;
    });
}

inline std::vector<WZC_WLAN_CONFIG> Preferred(uint32_t* index = nullptr) {
    std::vector<WZC_WLAN_CONFIG> out;
    sim::Model m = sim::Load();
    for (auto& w : m.wzc.interfaces) {
        if (w.iface != kXpWifi) continue;
        out.resize(w.preferred.size() / sizeof(WZC_WLAN_CONFIG));
        if (!out.empty()) std::memcpy(out.data(), w.preferred.data(), out.size() * sizeof(WZC_WLAN_CONFIG));
        if (index) *index = w.index;
    }
    return out;
}

inline std::string SsidOf(const WZC_WLAN_CONFIG& c) {
    return std::string(reinterpret_cast<const char*>(c.Ssid.Ssid), std::min<ULONG>(c.Ssid.SsidLength, 32));
}

inline void InjectFault(const std::string& call, uint32_t error, uint32_t times = 1) {
    sim::Update([&](sim::Model& m) {
        m.faults.push_back({call, error, times});
        return true;
    });
}

inline bool FaultPending(const std::string& call) {
    for (auto& f : sim::Load().faults)
        if (f.call == call) return true;
    return false;
}

inline void SetWzcVersion(const std::string& version) {
    sim::Update([&](sim::Model& m) {
        m.wzc.version = version;
        return true;
    });
}

}  // namespace zuvo::test
