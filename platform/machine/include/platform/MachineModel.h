// The simulated machine: its network adapters, the access points around it,
// the stored Wi-Fi profiles, DHCP leases, the ARP table, the processes of
// other Wi-Fi managers, the Windows services around Wi-Fi and injected
// faults. One state file in the machine root ("machine/state.json") holds it,
// so every process of the machine (the service, the tools, tests) sees one
// machine; a change replaces the file atomically and wakes every watcher.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zuvo::sim {

using Mac = std::array<uint8_t, 6>;

struct AccessPoint {
    std::string ssid;  // raw bytes (0 to 32)
    Mac bssid{};
    int32_t rssi = -60;  // dBm
    uint32_t frequencyKhz = 2437000;
    bool infrastructure = true;
    uint32_t auth = 1;    // 802.11 authentication: 1 open, 2 shared key, 4 WPA-PSK, 7 WPA2-PSK
    uint32_t cipher = 0;  // 0 none, 1 WEP-40, 2 TKIP, 4 CCMP, 5 WEP-104, 0x101 WEP
    std::string key;      // the passphrase or key the AP checks
    bool hidden = false;
    bool inRange = true;
    std::string world = "internet";  // what lies behind it: internet, captive, wispr, none
    // What its DHCP server hands out.
    std::string ip, mask = "255.255.255.0", gateway, dhcpServer;
};

struct Lease {
    std::string ip, mask, gateway, dhcpServer;
    int64_t obtained = 0, expires = 0;  // seconds since 1970
};

struct Adapter {
    std::string guid;  // braced, upper case: "{...}"
    std::string description;
    std::string kind = "wifi";  // wifi, wired, cellular, virtual (a medium the system cannot name)
    Mac mac{};
    uint32_t index = 0;
    uint64_t speed = 54000000;
    uint32_t rxOctets = 0, txOctets = 0;
    bool enabled = true;
    // A wired, cellular or virtual adapter's link (cable in, modem online).
    bool connected = true;
    // Wi-Fi association: state 0 disconnected, 1 associating, 2 associated, 3 connected.
    uint32_t state = 0;
    Mac bssid{};
    std::string ssid;
    std::u16string profile;
    bool haveLease = false;
    Lease lease;
};

struct Profile {
    std::string iface;  // adapter GUID
    std::u16string name;
    std::string xml;  // the profile document (UTF-8)
};

// Notifications of the WLAN API, in the order they happened.
struct Event {
    uint64_t seq = 0;
    std::string iface;
    uint32_t source = 0;  // 8 ACM, 16 MSM
    uint32_t code = 0;
    uint32_t reason = 0;
    std::string ssid;
    Mac bssid{};
    std::u16string profile;
};

struct Process {
    uint32_t pid = 0;
    std::string path;  // Windows path of the executable
};

struct Service {
    std::string name, display;
    uint32_t startDelayMs = 0;
    bool running = true;
};

// A call that fails with `error` the next `remaining` times.
struct Fault {
    std::string call;
    uint32_t error = 0;
    uint32_t remaining = 1;
};

// The Wireless Zero Configuration service's state of one Wi-Fi adapter.
struct WzcInterface {
    std::string iface;  // adapter GUID
    bool managed = true;
    uint32_t index = 0;                          // of the preferred list
    std::string preferred;                       // the preferred networks: 712-byte entries as the service keeps them
    std::map<std::string, uint32_t> eapolFlags;  // 802.1X flags by SSID (unset: on)
};

// The Wireless Zero Configuration service: the version of its client
// library, the timers last set through it, its adapters' state.
struct Wzc {
    std::string version = "5.1.2600.2180";
    std::vector<uint32_t> timers;
    std::vector<WzcInterface> interfaces;
};

struct Model {
    std::vector<Adapter> adapters;
    std::vector<AccessPoint> accessPoints;
    std::vector<Profile> profiles;
    std::map<std::string, Mac> arp;  // dotted IPv4 address -> MAC
    std::vector<Process> processes;
    // The installed programs of other Wi-Fi managers (Windows paths) that can
    // be started again; the scenario's processes count as installed.
    std::vector<std::string> programs;
    // The loopback server ("127.0.0.1:port") that plays each world an access
    // point may stand in front of; "none" (no uplink) never has one.
    std::map<std::string, std::string> worlds;
    std::vector<Service> services;
    std::vector<Fault> faults;
    std::vector<Event> events;  // the last kMaxEvents
    uint64_t nextSeq = 1;
    uint32_t scanDelayMs = 100, associationDelayMs = 50, dhcpDelayMs = 100;
    bool registrationFails = false;
    Wzc wzc;
};

inline constexpr size_t kMaxEvents = 256;

std::string StatePath();

// Reads the machine (an empty model when none was loaded).
Model Load();
// The same, shared and read-only: no copy while the state file is unchanged.
std::shared_ptr<const Model> Snapshot();
// Changes the machine: reads it under the machine's lock, applies `change`
// and, when it returns true, writes the result atomically and wakes watchers.
bool Update(const std::function<bool(Model&)>& change);
// Replaces the machine by a scenario file; installs its services in the
// service table. False with a readable reason for a bad file.
bool LoadScenario(const std::string& hostPath, std::string& error);
// Parses scenario text (the same format) into a model.
bool ParseScenario(const std::string& text, Model& model, std::string& error);

// Appends a notification (inside an Update).
void AddEvent(Model& m, Event e);
// Takes one failure of `call`, or 0.
uint32_t TakeFault(Model& m, const std::string& call);
// The error a call of the machine's facades must fail with now: an injected
// fault of that call (taken), or 0.
uint32_t InjectedFault(const std::string& call);
// Whether one of the machine's services (e.g. u"Wlansvc") is running now.
bool ServiceRunning(const char16_t* name);
// Ends the association of an adapter: lease lost, ACM disconnected.
void Disassociate(Model& m, Adapter& a, uint32_t reason);

// Enables or disables an adapter (false when it already was so). A Wi-Fi
// adapter that is disabled leaves its network and gives up its lease; WLAN
// clients hear the interface go and come back.
bool EnableAdapter(Model& m, Adapter& a, bool enable);

Adapter* FindAdapter(Model& m, const std::string& guid);
AccessPoint* FindAp(Model& m, const Mac& bssid);
bool ParseMac(const std::string& text, Mac& mac);
std::string MacText(const Mac& mac);

// Wakes when the machine's state changes, in any process.
class Watcher {
public:
    Watcher();
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;
    int Fd() const { return m_fd; }
    // Drains pending wake-ups; true when the state file was replaced.
    bool Drain();

private:
    int m_fd = -1;
};

}  // namespace zuvo::sim
