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
#include <utility>
#include <vector>

namespace zuvo::sim {

using Mac = std::array<uint8_t, 6>;

// A delay field that defers to the machine-wide delay.
inline constexpr int64_t kMachineDelay = -1;
// No signal threshold: associations are never dropped for a weak signal.
inline constexpr int32_t kNoDropThreshold = -1000;

struct Neighbour {
    std::string ip;
    Mac mac{};
    bool operator==(const Neighbour&) const = default;
};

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
    // Its own association and DHCP delays (product ms; kMachineDelay: the
    // machine-wide one), whether its DHCP server never answers, and the
    // lease time it grants (product seconds).
    int64_t associationMs = kMachineDelay, dhcpDelayMs = kMachineDelay;
    bool dhcpNever = false;
    uint32_t leaseSeconds = 86400;
    // The hosts on its network that answer ARP (the gateway answers with the
    // access point's BSSID unless listed); with proxy ARP the gateway's MAC
    // answers for every address of the subnet.
    std::vector<Neighbour> neighbours;
    bool proxyArp = false;
    bool operator==(const AccessPoint&) const = default;
};

// The pending steps of an adapter's association.
inline constexpr uint32_t kStepNone = 0;
inline constexpr uint32_t kStepAssociate = 1;  // association and key check
inline constexpr uint32_t kStepDhcp = 2;       // the DHCP server's answer

struct Lease {
    std::string ip, mask, gateway, dhcpServer;
    int64_t obtained = 0, expires = 0;  // seconds since 1970
};

struct Adapter {
    std::string guid;  // braced, upper case: "{...}"
    std::string description;
    // The device's Plug and Play instance id (its connection key's
    // "PnpInstanceID"); a scenario that names none gets one made from the GUID.
    std::string pnp;
    std::string kind = "wifi";  // wifi, wired, cellular, virtual (a medium the system cannot name)
    Mac mac{};
    bool hasMac = true;  // false: an adapter without a hardware address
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
    // The machine's own work on the air for this adapter, which outlives the
    // client that asked for it: the next step and when it is due (real ms
    // since 1970, so every process of the machine reads one clock), and when
    // the lease runs out.
    uint32_t step = kStepNone;
    int64_t stepDueMs = 0;
    int64_t leaseEndsMs = 0;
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

    bool operator==(const Event&) const = default;
};

struct Process {
    uint32_t pid = 0;
    std::string path;  // Windows path of the executable
};

struct Service {
    Service() = default;
    Service(std::string name_, std::string display_, uint32_t startDelayMs_ = 0, bool running_ = true,
            std::string process_ = {})
        : name(std::move(name_)),
          display(std::move(display_)),
          startDelayMs(startDelayMs_),
          running(running_),
          process(std::move(process_)) {}
    std::string name, display;
    uint32_t startDelayMs = 0;
    bool running = true;
    // The program (a path among the machine's processes) the service runs
    // as: it is running exactly while the service is.
    std::string process;
};

// A call that fails with `error` the next `remaining` times; with an adapter
// (GUID) or an access point (BSSID) named, only the calls about that one.
struct Fault {
    Fault() = default;
    Fault(std::string call_, uint32_t error_, uint32_t remaining_ = 1, std::string adapter_ = {},
          std::string accessPoint_ = {})
        : call(std::move(call_)),
          error(error_),
          remaining(remaining_),
          adapter(std::move(adapter_)),
          accessPoint(std::move(accessPoint_)) {}
    std::string call;
    uint32_t error = 0;
    uint32_t remaining = 1;
    std::string adapter;
    std::string accessPoint;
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

// The loopback servers ("host:port", an IPv6 host in brackets) that play
// one world.
struct WorldServers {
    std::string http;   // every connection, https ones too unless `https` is set
    std::string https;  // https connections; empty: `http` takes them
    bool operator==(const WorldServers&) const = default;
};

struct Model {
    std::vector<Adapter> adapters;
    std::vector<AccessPoint> accessPoints;
    std::vector<Profile> profiles;
    // The ARP cache (dotted IPv4 address -> MAC): answers before the hosts
    // themselves are asked; "arp -d" flushes it, never the hosts.
    std::map<std::string, Mac> arp;
    std::vector<Process> processes;
    // The installed programs of other Wi-Fi managers (Windows paths) that can
    // be started again; the scenario's processes count as installed.
    std::vector<std::string> programs;
    // The loopback servers that play each world an access point may stand
    // in front of; "none" (no uplink) never has one.
    std::map<std::string, WorldServers> worlds;
    std::vector<Service> services;
    std::vector<Fault> faults;
    std::vector<Event> events;  // the last kMaxEvents
    uint64_t nextSeq = 1;
    uint32_t scanDelayMs = 100, associationDelayMs = 50, dhcpDelayMs = 100, arpDelayMs = 0;
    // An association whose access point's signal falls below this (dBm) is
    // dropped, as a real adapter drops it.
    int32_t dropBelowRssi = kNoDropThreshold;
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
// service table. False with a readable reason for a bad file (the machine
// is then left as it was).
bool LoadScenario(const std::string& hostPath, std::string& error);
// The machine key of the product's network driver's adapter records: one
// subkey per Wi-Fi adapter, named by its GUID, with the DWORDs "Type" (1),
// "Live" (the adapter is enabled), "Ins" (1) and the text "Name".
inline constexpr const char16_t* kAdapterRecordsKey =
    u"SYSTEM\\CurrentControlSet\\Services\\Zuvo\\Parameters\\Adapters";
// Writes (or rewrites) the adapter's record; false when the registry refuses.
bool WriteAdapterRecord(const Adapter& a);
// Parses scenario text (the same format) into a model, in memory.
bool ParseScenario(const std::string& text, Model& model, std::string& error);
// The text of the state file for a model (which ParseScenario reads back).
std::string StateFileText(const Model& model);

// Appends a notification (inside an Update).
void AddEvent(Model& m, Event e);
// Whether a call of that name can be made to fail ("WlanScan",
// "wzcsapi.dll!WZCQueryInterface", ...).
bool IsFaultName(const std::string& call);
// Takes one failure of `call` (about that adapter and access point, when
// given), or 0.
uint32_t TakeFault(Model& m, const std::string& call, const std::string& adapter = {},
                   const std::string& accessPoint = {});
// The error a call of the machine's facades must fail with now: an injected
// fault of that call (taken), or 0.
uint32_t InjectedFault(const std::string& call, const std::string& adapter = {}, const std::string& accessPoint = {});

// Real milliseconds since 1970: the clock of the machine's pending work.
int64_t NowMs();
// Does the machine's due work (association steps, DHCP answers, lease
// expiry, associations lost to a weak signal) up to `nowMs`; true when
// anything changed. Every Update runs it first.
bool Advance(Model& m, int64_t nowMs);
// When the next pending work is due (real ms), or 0 when none is.
int64_t NextDueMs(const Model& m);
// Starts the association of a Wi-Fi adapter with an access point: the
// machine completes it (or fails it) on its own, whoever asked.
void BeginAssociation(Model& m, Adapter& a, const AccessPoint* ap);
// Moves an adapter's association to another access point of the same SSID
// in range, keeping the lease; false with the reason otherwise.
bool Roam(Model& m, Adapter& a, const Mac& bssid, std::string& error);
// Gives an adapter the lease of the access point it is joined to, running
// out after the access point's lease time from `nowMs`.
void GrantLease(Adapter& a, const AccessPoint& ap, int64_t nowMs);
// An access point's lease time in real ms (scaled by the time scale).
int64_t LeaseRealMs(const AccessPoint& ap);
// Whether the process runs now: a service's process runs only while the
// service does.
bool ProcessRunning(const Model& m, const Process& p);
// Whether one of the machine's services (e.g. u"Wlansvc") is running now.
bool ServiceRunning(const char16_t* name);
// Ends the association of an adapter: lease lost, ACM disconnected.
void Disassociate(Model& m, Adapter& a, uint32_t reason);

// Enables or disables an adapter (false when it already was so). A Wi-Fi
// adapter that is disabled leaves its network and gives up its lease; WLAN
// clients hear the interface go and come back.
bool EnableAdapter(Model& m, Adapter& a, bool enable);

Adapter* FindAdapter(Model& m, const std::string& guid);
// The adapter whose PnP instance id is `pnp` (without regard to ASCII case).
const Adapter* FindAdapterByPnp(const Model& m, const std::string& pnp);
AccessPoint* FindAp(Model& m, const Mac& bssid);
const AccessPoint* FindAp(const Model& m, const Mac& bssid);
// A stored profile of an adapter by name (case folded), or null.
const Profile* FindProfile(const Model& m, const std::string& iface, const std::u16string& name);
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
