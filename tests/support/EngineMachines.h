// Scenario files of the machines the engine tests run on.
#pragma once

namespace zuvo::test::machines {

// One Wi-Fi adapter, one open access point, the Wi-Fi and DHCP services.
inline constexpr const char* kOneWifiAdapter = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:01", "rssi": -48, "auth": "open", "cipher": "none",
     "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

// Only a wired adapter.
inline constexpr const char* kNoWifiAdapter = R"({
  "adapters": [
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired",
     "description": "Simulated Gigabit Ethernet", "mac": "00:1b:21:40:50:60"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

// The program of another Wi-Fi manager named in the shipped managers list
// (a program the driver ends, not a service it stops).
inline constexpr const char* kOtherManagerPath = "C:\\Program Files\\Sample\\SampleConnectTray.exe";

// One Wi-Fi adapter while that program runs.
inline constexpr const char* kOneWifiAdapterAndOtherManager = R"({
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "processes": [{"pid": 4242, "path": "C:\\Program Files\\Sample\\SampleConnectTray.exe"}],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

}  // namespace zuvo::test::machines
