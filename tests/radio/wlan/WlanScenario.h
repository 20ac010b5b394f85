// The simulated machines of the RadioWlan tests: a scenario text written into
// the test's machine root and loaded, and a few waits on the machine.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/MachineModel.h"

namespace zuvo::test {

inline constexpr const char* kWifiGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";
inline constexpr const char* kSecondWifiGuid = "{7A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9}";
inline constexpr const char* kCellGuid = "{C0110000-0000-4000-8000-000000000001}";

// A 31-byte network name.
inline const std::string kLongSsid = "ThirtyOneBytesLongNetworkName01";

// One Wi-Fi adapter and a wired one, the networks the tests use and short
// delays. `extra` is spliced into the top-level object (",\"key\": ...").
inline std::string ScenarioText(const std::string& extra = "") {
    return R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 40},
  "adapters": [
    {"guid": ")" +
           std::string(kWifiGuid) +
           R"(", "kind": "wifi", "description": "Simulated Wireless Adapter", "mac": "00:1b:77:10:20:30"},
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired", "description": "Simulated Ethernet",
     "mac": "00:1b:21:40:50:60"}
  ],
  "accessPoints": [
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:01", "rssi": -120, "auth": "open", "cipher": "none"},
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:02", "rssi": 30, "auth": "open", "cipher": "none"},
    {"ssid": "HomeNet", "bssid": "02:00:00:00:02:01", "rssi": -55, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "correct horse", "ip": "192.168.1.23", "gateway": "192.168.1.1", "dhcpServer": "192.168.1.1"},
    {"ssid": "Backroom", "bssid": "02:00:00:00:03:01", "rssi": -70, "auth": "wpa-psk", "cipher": "tkip",
     "key": "hidden-key", "hidden": true},
    {"ssid": ")" +
           kLongSsid +
           R"(", "bssid": "02:00:00:00:04:01", "rssi": -60, "auth": "open", "cipher": "none",
     "ip": "10.0.4.9", "gateway": "10.0.4.1", "dhcpServer": "10.0.4.1"}
  ])" + extra +
           "\n}";
}

// Writes the scenario into the root and loads it.
inline void LoadScenarioText(const std::string& root, const std::string& text) {
    const std::string path = root + "/scenario.json";
    std::ofstream(path) << text;
    std::string error;
    ASSERT_TRUE(zuvo::sim::LoadScenario(path, error)) << error;
}

// Polls the machine until `ready` holds (ten seconds at most).
inline bool WaitForMachine(const std::function<bool(const zuvo::sim::Model&)>& ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready(*zuvo::sim::Snapshot())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace zuvo::test
