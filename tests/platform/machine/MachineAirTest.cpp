// The simulated machine as the engine's world: an association that belongs
// to the machine (not to the client that asked), links and ARP as a real
// network answers them, roaming and a weak signal, per access point DHCP and
// lease expiry, faults at every facade, and bad input refused with the old
// machine kept.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "platform/IpHelper.h"
#include "platform/MachineModel.h"
#include "platform/Processes.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "platform/Wlan.h"

extern char** environ;

namespace {

using namespace zuvo::sim;
using Clock = std::chrono::steady_clock;

constexpr const char* kAirWifiGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";
constexpr const char* kWiredGuid = "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}";
constexpr const char* kModemGuid = "{11111111-2222-3333-4444-555555555555}";

// One Wi-Fi adapter, a wired one and a modem without a MAC whose link is
// down; two access points of "HomeNet" (the first stronger) with neighbours,
// one whose DHCP never answers, one with proxy ARP and a one-minute lease,
// one out of range; a vendor's program run by its service.
constexpr const char* kAirScenario = R"({
  "delays": {"scanMs": 10, "associationMs": 20, "dhcpMs": 30},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi", "mac": "00:1b:77:10:20:30"},
    {"guid": "{0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0}", "kind": "wired", "mac": "00:1b:21:40:50:60",
     "ip": "192.168.5.7", "gateway": "192.168.5.1", "dhcpServer": "192.168.5.1"},
    {"guid": "{11111111-2222-3333-4444-555555555555}", "kind": "cellular", "mac": null, "connected": false}
  ],
  "accessPoints": [
    {"ssid": "HomeNet", "bssid": "02:00:00:00:02:01", "rssi": -50, "ip": "192.168.1.23", "gateway": "192.168.1.1",
     "neighbours": [{"ip": "192.168.1.40", "mac": "0a:00:00:00:00:40"}, {"ip": "192.168.1.41", "mac": "0a:00:00:00:00:41"}]},
    {"ssid": "HomeNet", "bssid": "02:00:00:00:02:02", "rssi": -60, "ip": "192.168.1.23", "gateway": "192.168.1.1",
     "associationMs": 5},
    {"ssid": "Cafe", "bssid": "02:00:00:00:03:01", "rssi": -55, "dhcp": {"never": true}},
    {"ssid": "Library", "bssid": "02:00:00:00:04:01", "rssi": -65, "ip": "10.4.0.100", "gateway": "10.4.0.1",
     "proxyArp": true, "leaseSeconds": 60, "dhcp": {"delayMs": 10}},
    {"ssid": "Far", "bssid": "02:00:00:00:05:01", "inRange": false}
  ],
  "processes": [{"pid": 4242, "path": "C:\\Program Files\\Vendor\\WiFiManager.exe"}],
  "services": [
    {"name": "Dhcp", "display": "DHCP Client"},
    {"name": "Wlansvc", "display": "WLAN AutoConfig"},
    {"name": "VendorSvc", "display": "Vendor Wi-Fi", "process": "C:\\Program Files\\Vendor\\WiFiManager.exe"}
  ]
})";

struct AirSeen {
    DWORD source, code, reason;
    std::string bssid;
};

// Collects notifications from the callback thread.
struct AirRecorder {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<AirSeen> seen;

    static void Callback(WLAN_NOTIFICATION_DATA* data, PVOID context) {
        auto* self = static_cast<AirRecorder*>(context);
        AirSeen s{data->NotificationSource, data->NotificationCode, 0, {}};
        if (data->NotificationSource == WLAN_NOTIFICATION_SOURCE_ACM &&
            data->dwDataSize >= sizeof(WLAN_CONNECTION_NOTIFICATION_DATA))
            s.reason = static_cast<WLAN_CONNECTION_NOTIFICATION_DATA*>(data->pData)->wlanReasonCode;
        if (data->NotificationSource == WLAN_NOTIFICATION_SOURCE_MSM &&
            data->dwDataSize >= sizeof(WLAN_MSM_NOTIFICATION_DATA)) {
            Mac mac{};
            std::memcpy(mac.data(), static_cast<WLAN_MSM_NOTIFICATION_DATA*>(data->pData)->dot11MacAddr, 6);
            s.bssid = MacText(mac);
        }
        std::lock_guard<std::mutex> guard(self->lock);
        self->seen.push_back(s);
        self->cv.notify_all();
    }

    // Waits (ten seconds at most) for a notification with this source and code.
    bool WaitFor(DWORD source, DWORD code, AirSeen* out = nullptr) {
        std::unique_lock<std::mutex> guard(lock);
        return cv.wait_for(guard, std::chrono::seconds(10), [&] {
            for (auto& s : seen)
                if (s.source == source && s.code == code) {
                    if (out) *out = s;
                    return true;
                }
            return false;
        });
    }

    int IndexOf(DWORD source, DWORD code) {
        std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].source == source && seen[i].code == code) return static_cast<int>(i);
        return -1;
    }
};

std::u16string OpenProfile(const std::string& ssid) {
    return zuvo::text::FromUtf8(
        "<?xml version=\"1.0\"?><WLANProfile><name>" + ssid + "</name><SSIDConfig><SSID><name>" + ssid +
        "</name></SSID></SSIDConfig><connectionType>ESS</connectionType><connectionMode>manual</connectionMode>"
        "<MSM><security><authEncryption><authentication>open</authentication><encryption>none</encryption>"
        "<useOneX>false</useOneX></authEncryption></security></MSM></WLANProfile>");
}

// A WLAN client: opened, optionally listening.
struct Client {
    HANDLE handle = nullptr;
    GUID iface{};
    AirRecorder recorder;

    explicit Client(bool listen) {
        DWORD version = 0;
        EXPECT_TRUE(ParseGuid(kAirWifiGuid, iface));
        EXPECT_EQ(WlanOpenHandle(2, nullptr, &version, &handle), ERROR_SUCCESS);
        if (listen) {
            EXPECT_EQ(WlanRegisterNotification(handle, WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_MSM,
                                               FALSE, AirRecorder::Callback, &recorder, nullptr, nullptr),
                      ERROR_SUCCESS);
        }
    }
    ~Client() { Close(); }
    void Close() {
        if (handle) {
            EXPECT_EQ(WlanCloseHandle(handle, nullptr), ERROR_SUCCESS);
        }
        handle = nullptr;
    }
    DWORD Connect(const std::string& ssid) {
        DWORD reason = 0;
        std::u16string xml = OpenProfile(ssid);
        EXPECT_EQ(WlanSetProfile(handle, &iface, 0, xml.c_str(), nullptr, TRUE, nullptr, &reason), ERROR_SUCCESS);
        std::u16string name = zuvo::text::FromUtf8(ssid);
        WLAN_CONNECTION_PARAMETERS p{};
        p.wlanConnectionMode = wlan_connection_mode_profile;
        p.strProfile = name.c_str();
        p.dot11BssType = dot11_BSS_type_infrastructure;
        return WlanConnect(handle, &iface, &p, nullptr);
    }
    std::string Bssid() {
        DWORD size = 0;
        PVOID data = nullptr;
        if (WlanQueryInterface(handle, &iface, wlan_intf_opcode_current_connection, nullptr, &size, &data, nullptr))
            return "none";
        Mac mac{};
        std::memcpy(mac.data(), static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data)->wlanAssociationAttributes.dot11Bssid,
                    6);
        WlanFreeMemory(data);
        return MacText(mac);
    }
};

std::string WifiAddress() {
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return "none";
    std::vector<unsigned char> buf(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buf.data());
    if (GetAdaptersInfo(info, &size) != ERROR_SUCCESS) return "none";
    for (auto* a = info; a; a = a->Next)
        if (std::string(a->AdapterName) == kAirWifiGuid) return a->IpAddressList.IpAddress.String;
    return "missing";
}

// Polls (with a deadline) until the Wi-Fi adapter's address is `want`.
bool WaitForAddress(const std::string& want, int seconds = 10) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
        if (WifiAddress() == want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

DWORD Arp(const char* address, std::string* mac = nullptr) {
    unsigned char out[6];
    ULONG length = 6;
    DWORD rc = SendARP(inet_addr(address), 0, out, &length);
    if (rc == ERROR_SUCCESS && mac) {
        Mac m{};
        std::memcpy(m.data(), out, 6);
        *mac = MacText(m);
    }
    return rc;
}

struct ToolResult {
    int exitCode = -1;
    std::string errors;  // what it wrote to standard error
    std::string output;  // and to standard output (a few lines at most)
};

// Runs the machine's tool, collecting its standard error.
ToolResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), ZUVO_MACHINE_TOOL);
    ToolResult result;
    int fds[2], outFds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    if (pipe2(outFds, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    close(outFds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) result.errors.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    while ((n = read(outFds[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
    close(outFds[0]);
    int status = 0;
    if (rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

bool LoadText(const std::string& root, const std::string& text, std::string& error) {
    std::string path = root + "/scenario.json";
    std::ofstream(path, std::ios::trunc) << text;
    return LoadScenario(path, error);
}

class MachineAirTest : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadText(m_root.Path(), kAirScenario, error)) << error;
    }
    const Adapter& Wifi() {
        m_model = Load();
        return *FindAdapter(m_model, kAirWifiGuid);
    }
    Model m_model;
};

// The association is the machine's: the client that asked closes its handle
// at once, yet the association completes, the lease comes, and another
// client hears it.
TEST_F(MachineAirTest, AnAssociationCompletesAfterItsHandleClosesAndEveryClientHearsIt) {
    Client listener(true);
    {
        Client asker(false);
        ASSERT_EQ(asker.Connect("HomeNet"), ERROR_SUCCESS);
    }
    AirSeen complete{};
    ASSERT_TRUE(
        listener.recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete, &complete));
    EXPECT_EQ(complete.reason, WLAN_REASON_CODE_SUCCESS);
    EXPECT_TRUE(WaitForAddress("192.168.1.23"));
    EXPECT_EQ(Wifi().state, 3u);
}

ZUVO_CHILD_ROLE(connect_and_vanish) {
    Client asker(false);
    if (asker.Connect("HomeNet") != ERROR_SUCCESS) return 1;
    _exit(0);  // as if killed: no handle closed, nothing waited for
}

TEST_F(MachineAirTest, AnAssociationCompletesAfterTheAskingProcessIsGone) {
    Client listener(true);
    zuvo::test::ChildProcess child("connect_and_vanish");
    ASSERT_EQ(child.Wait(), 0);
    AirSeen complete{};
    ASSERT_TRUE(
        listener.recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete, &complete));
    EXPECT_EQ(complete.reason, WLAN_REASON_CODE_SUCCESS);
    EXPECT_TRUE(WaitForAddress("192.168.1.23"));
}

TEST_F(MachineAirTest, InterfaceRowsTellALinkThatIsDownAsDisconnected) {
    struct Case {
        const char* guid;
        std::vector<std::string> step;  // a tool step before the look-up
        DWORD operStatus;
        DWORD macLength;
    };
    Case cases[] = {
        {kWiredGuid, {}, IF_OPER_STATUS_OPERATIONAL, 6},
        {kModemGuid, {}, IF_OPER_STATUS_DISCONNECTED, 0},  // "connected": false, and no MAC
        {kModemGuid, {"link", kModemGuid, "up"}, IF_OPER_STATUS_OPERATIONAL, 0},
        {kWiredGuid, {"link", kWiredGuid, "down"}, IF_OPER_STATUS_DISCONNECTED, 6},
        {kAirWifiGuid, {}, IF_OPER_STATUS_DISCONNECTED, 6},  // not associated
        {kWiredGuid, {"adapter", kWiredGuid, "disable"}, IF_OPER_STATUS_NON_OPERATIONAL, 6},
    };
    for (const Case& c : cases) {
        if (!c.step.empty()) {
            ASSERT_EQ(Tool(c.step).exitCode, 0);
        }
        Model m = Load();
        MIB_IFROW row{};
        row.dwIndex = FindAdapter(m, c.guid)->index;
        ASSERT_EQ(GetIfEntry(&row), ERROR_SUCCESS) << c.guid;
        EXPECT_EQ(row.dwOperStatus, c.operStatus) << c.guid;
        EXPECT_EQ(row.dwPhysAddrLen, c.macLength) << c.guid;
        MIB_IF_ROW2 row2{};
        row2.InterfaceIndex = row.dwIndex;
        ASSERT_EQ(GetIfEntry2(&row2), NO_ERROR);
        EXPECT_EQ(row2.OperStatus == 1, c.operStatus == IF_OPER_STATUS_OPERATIONAL) << c.guid;
    }
    // An adapter without a MAC has no address in the adapter list either.
    ULONG size = 0;
    ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
    std::vector<unsigned char> buf(size);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buf.data());
    ASSERT_EQ(GetAdaptersInfo(info, &size), ERROR_SUCCESS);
    for (auto* a = info; a; a = a->Next)
        EXPECT_EQ(a->AddressLength, std::string(a->AdapterName) == kModemGuid ? 0u : 6u) << a->AdapterName;
}

TEST_F(MachineAirTest, NeighboursAnswerOnlyOnTheJoinedNetworkAndStillAfterTheCacheIsFlushed) {
    EXPECT_EQ(Arp("192.168.1.40"), ERROR_BAD_NET_NAME);  // not joined yet
    Client c(false);
    ASSERT_EQ(c.Connect("HomeNet"), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress("192.168.1.23"));
    std::string mac;
    EXPECT_EQ(Arp("192.168.1.40", &mac), ERROR_SUCCESS);
    EXPECT_EQ(mac, "0a:00:00:00:00:40");
    EXPECT_EQ(Arp("192.168.1.1", &mac), ERROR_SUCCESS);
    EXPECT_EQ(mac, "02:00:00:00:02:01");  // the gateway answers as the access point
    EXPECT_EQ(Arp("192.168.1.99"), ERROR_BAD_NET_NAME);
    EXPECT_EQ(Arp("10.4.0.1"), ERROR_BAD_NET_NAME);  // another network's gateway

    // The repair's "arp -d *" flushes a cache; the hosts keep answering.
    Update([](Model& m) {
        m.arp["192.168.1.77"] = {0x0a, 0, 0, 0, 0, 0x77};
        return true;
    });
    STARTUPINFOW si{};
    PROCESS_INFORMATION pi{};
    std::u16string line = u"arp.exe -d *";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(Load().arp.empty());
    EXPECT_EQ(Arp("192.168.1.77"), ERROR_BAD_NET_NAME);
    EXPECT_EQ(Arp("192.168.1.40", &mac), ERROR_SUCCESS);
    EXPECT_EQ(Arp("192.168.1.41", &mac), ERROR_SUCCESS);
    EXPECT_EQ(mac, "0a:00:00:00:00:41");

    // Behind proxy ARP the gateway's MAC answers for the whole subnet.
    ASSERT_EQ(c.Connect("Library"), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress("10.4.0.100"));
    EXPECT_EQ(Arp("10.4.0.213", &mac), ERROR_SUCCESS);
    EXPECT_EQ(mac, "02:00:00:00:04:01");
    EXPECT_EQ(Arp("192.168.1.40"), ERROR_BAD_NET_NAME);  // left that network
}

TEST_F(MachineAirTest, EachParallelArpProbeTakesTheProbeDelay) {
    Client c(false);
    ASSERT_EQ(c.Connect("HomeNet"), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress("192.168.1.23"));
    constexpr int kDelayMs = 1000;
    ASSERT_EQ(Tool({"arp-delay", std::to_string(kDelayMs)}).exitCode, 0);
    struct Probe {
        Clock::time_point start, end;
        DWORD rc = 1;
    };
    std::vector<Probe> probes(15);
    std::vector<std::thread> threads;
    // Every thread is up before any probes, so that only the probes'
    // own waits can keep them apart.
    std::latch ready(static_cast<std::ptrdiff_t>(probes.size()));
    for (size_t i = 0; i < probes.size(); ++i)
        threads.emplace_back([&probes, &ready, i] {
            ready.arrive_and_wait();
            probes[i].start = Clock::now();
            // Answered or not, each probe takes its delay.
            probes[i].rc = Arp(i % 2 ? "192.168.1.40" : "192.168.1.99");
            probes[i].end = Clock::now();
        });
    for (auto& t : threads) t.join();
    Clock::time_point lastStart = probes[0].start, firstEnd = probes[0].end;
    for (size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i].rc, i % 2 ? ERROR_SUCCESS : ERROR_BAD_NET_NAME);
        EXPECT_GE(probes[i].end - probes[i].start, std::chrono::milliseconds(kDelayMs));
        lastStart = std::max(lastStart, probes[i].start);
        firstEnd = std::min(firstEnd, probes[i].end);
    }
    // Side by side, not one after another: every probe was under way before
    // the first one ended.
    EXPECT_LT(lastStart, firstEnd);
}

TEST_F(MachineAirTest, RoamingMovesTheAssociationKeepsTheLeaseAndAWeakSignalDropsIt) {
    Client c(true);
    ASSERT_EQ(c.Connect("HomeNet"), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress("192.168.1.23"));
    ASSERT_EQ(c.Bssid(), "02:00:00:00:02:01");  // the stronger one
    int64_t obtained = Wifi().lease.obtained;

    struct Refusal {
        const char* bssid;
        const char* reason;
    };
    Refusal refusals[] = {
        {"02:00:00:00:03:01", "another network"},
        {"02:00:00:00:05:01", "another network"},  // also out of range: the network is told first
        {"02:00:00:00:02:01", "already"},
        {"02:00:00:00:09:09", "no access point"},
    };
    for (const Refusal& r : refusals) {
        ToolResult t = Tool({"roam", kAirWifiGuid, r.bssid});
        // Not found as for every verb; a roam the machine does not allow failed.
        EXPECT_EQ(t.exitCode, std::string(r.reason) == "no access point" ? 1 : 3) << r.bssid;
        EXPECT_NE(t.errors.find(r.reason), std::string::npos) << r.bssid << ": " << t.errors;
    }
    ASSERT_EQ(Tool({"ap-range", "02:00:00:00:02:02", "out"}).exitCode, 0);
    ToolResult far = Tool({"roam", kAirWifiGuid, "02:00:00:00:02:02"});
    EXPECT_EQ(far.exitCode, 3);
    EXPECT_NE(far.errors.find("out of range"), std::string::npos) << far.errors;
    ASSERT_EQ(Tool({"ap-range", "02:00:00:00:02:02", "in"}).exitCode, 0);

    ASSERT_EQ(Tool({"roam", kAirWifiGuid, "02:00:00:00:02:02"}).exitCode, 0);
    ASSERT_TRUE(c.recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_roaming_end));
    int start = c.recorder.IndexOf(WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_roaming_start);
    int end = c.recorder.IndexOf(WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_roaming_end);
    ASSERT_GE(start, 0);
    EXPECT_LT(start, end);
    {
        std::lock_guard<std::mutex> guard(c.recorder.lock);
        EXPECT_EQ(c.recorder.seen[static_cast<size_t>(start)].bssid, "02:00:00:00:02:01");
        EXPECT_EQ(c.recorder.seen[static_cast<size_t>(end)].bssid, "02:00:00:00:02:02");
    }
    EXPECT_EQ(c.Bssid(), "02:00:00:00:02:02");
    EXPECT_EQ(WifiAddress(), "192.168.1.23");
    EXPECT_EQ(Wifi().lease.obtained, obtained);  // the same lease
    EXPECT_EQ(c.recorder.IndexOf(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_disconnected), -1);

    // Below the threshold the adapter drops the association, as a real one does.
    ASSERT_EQ(Tool({"drop-below", "-70"}).exitCode, 0);
    EXPECT_EQ(c.Bssid(), "02:00:00:00:02:02");
    ASSERT_EQ(Tool({"ap-signal", "02:00:00:00:02:02", "-75"}).exitCode, 0);
    AirSeen gone{};
    ASSERT_TRUE(c.recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_disconnected, &gone));
    EXPECT_EQ(gone.reason, WLAN_REASON_CODE_NETWORK_NOT_AVAILABLE);
    EXPECT_EQ(WifiAddress(), "0.0.0.0");
    EXPECT_EQ(c.Bssid(), "none");
}

TEST_F(MachineAirTest, OneAccessPointsDhcpNeverAnswersWhileAnotherLeases) {
    Client c(true);
    ASSERT_EQ(c.Connect("Cafe"), ERROR_SUCCESS);
    AirSeen complete{};
    ASSERT_TRUE(c.recorder.WaitFor(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete, &complete));
    EXPECT_EQ(complete.reason, WLAN_REASON_CODE_SUCCESS);
    // Joined, and no answer pending: the address never comes.
    const Adapter& a = Wifi();
    EXPECT_EQ(a.state, 3u);
    EXPECT_FALSE(a.haveLease);
    EXPECT_EQ(a.step, kStepNone);
    IP_ADAPTER_INDEX_MAP map{};
    map.Index = a.index;
    EXPECT_EQ(IpRenewAddress(&map), ERROR_SEM_TIMEOUT);
    EXPECT_EQ(WifiAddress(), "0.0.0.0");

    ASSERT_EQ(c.Connect("HomeNet"), ERROR_SUCCESS);
    EXPECT_TRUE(WaitForAddress("192.168.1.23"));
}

// At scale 20 a one-minute lease lasts three real seconds: the child joins,
// gets the lease, and sees it run out, told by the machine's watcher.
ZUVO_CHILD_ROLE(lease_runs_out) {
    Client c(false);
    if (c.Connect("Library") != ERROR_SUCCESS) return 1;
    if (!WaitForAddress("10.4.0.100")) return 2;
    Model m = Load();
    const Lease& l = FindAdapter(m, kAirWifiGuid)->lease;
    if (l.expires - l.obtained != 60) return 3;
    Watcher watcher;
    if (watcher.Fd() < 0) return 4;
    watcher.Drain();
    if (!WaitForAddress("0.0.0.0", 20)) return 5;
    pollfd p{watcher.Fd(), POLLIN, 0};
    if (poll(&p, 1, 10000) != 1 || !watcher.Drain()) return 6;
    return Load().adapters[0].state == 3 ? 0 : 7;  // still joined, without an address
}

TEST_F(MachineAirTest, ALeaseRunsOutAtItsScaledTime) {
    zuvo::test::ChildProcess child("lease_runs_out", {}, {"ZUVO_TIME_SCALE=20"});
    EXPECT_EQ(child.Wait(), 0);
}

TEST_F(MachineAirTest, AStoppedServiceEndsItsProcessAndStartingItRunsItAgain) {
    auto listed = [] {
        DWORD ids[8], bytes = 0;
        EXPECT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
        return bytes == sizeof(DWORD) && ids[0] == 4242;
    };
    EXPECT_TRUE(listed());
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 4242);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(Tool({"stop-service", "VendorSvc"}).exitCode, 0);
    EXPECT_FALSE(listed());
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // ended
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 4242), nullptr);
    ASSERT_EQ(Tool({"start-service", "VendorSvc"}).exitCode, 0);
    EXPECT_TRUE(listed());
    CloseHandle(h);
}

// A service call on a handle of the service (or of the manager alone when
// `name` is null): 0 when it worked, else the error it gave.
DWORD ServiceCall(const char16_t* name, bool (*call)(SC_HANDLE)) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!scm) return GetLastError();
    SC_HANDLE svc = name ? OpenServiceW(scm, name, SERVICE_ALL_ACCESS) : nullptr;
    DWORD err = name && !svc ? GetLastError() : 0;
    if (!err && !call(svc ? svc : scm)) err = GetLastError();
    if (svc) CloseServiceHandle(svc);
    CloseServiceHandle(scm);
    return err;
}

TEST_F(MachineAirTest, EveryInjectionPointFailsItsCountThenWorks) {
    Client c(false);
    ASSERT_EQ(c.Connect("HomeNet"), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress("192.168.1.23"));
    const uint32_t wifiIndex = Wifi().index;
    struct Case {
        const char* call;
        std::function<DWORD()> run;  // the call's error (0: it worked)
    };
    auto lastError = [](bool ok) { return ok ? 0u : GetLastError(); };
    Case cases[] = {
        {"IpReleaseAddress",
         [&] {
             IP_ADAPTER_INDEX_MAP map{};
             map.Index = wifiIndex;
             return IpReleaseAddress(&map);
         }},
        {"IpRenewAddress",
         [&] {
             IP_ADAPTER_INDEX_MAP map{};
             map.Index = wifiIndex;
             return IpRenewAddress(&map);
         }},
        {"SendARP", [] { return Arp("192.168.1.40"); }},
        {"GetIfEntry",
         [&] {
             MIB_IFROW row{};
             row.dwIndex = wifiIndex;
             return GetIfEntry(&row);
         }},
        {"GetIfEntry2",
         [&] {
             MIB_IF_ROW2 row{};
             row.InterfaceIndex = wifiIndex;
             return GetIfEntry2(&row);
         }},
        {"GetInterfaceInfo",
         [] {
             ULONG size = 4096;
             std::vector<unsigned char> buf(size);
             return GetInterfaceInfo(reinterpret_cast<IP_INTERFACE_INFO*>(buf.data()), &size);
         }},
        {"GetAdaptersInfo",
         [] {
             ULONG size = 8 * sizeof(IP_ADAPTER_INFO);
             std::vector<unsigned char> buf(size);
             return GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buf.data()), &size);
         }},
        {"EnumProcesses",
         [&] {
             DWORD ids[4], bytes = 0;
             return lastError(EnumProcesses(ids, sizeof ids, &bytes));
         }},
        {"OpenProcess",
         [&] {
             HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 4242);
             if (h) CloseHandle(h);
             return lastError(h != nullptr);
         }},
        {"CreateProcessW",
         [&] {
             STARTUPINFOW si{};
             PROCESS_INFORMATION pi{};
             std::u16string line = u"nbtstat.exe -R";
             bool ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
             if (ok) {
                 CloseHandle(pi.hThread);
                 CloseHandle(pi.hProcess);
             }
             return lastError(ok);
         }},
        {"WlanScan", [&] { return WlanScan(c.handle, &c.iface, nullptr, nullptr, nullptr); }},
        {"OpenSCManagerW", [] { return ServiceCall(nullptr, [](SC_HANDLE) { return true; }); }},
        {"OpenServiceW", [] { return ServiceCall(u"Dhcp", [](SC_HANDLE) { return true; }); }},
        {"QueryServiceStatus",
         [] {
             return ServiceCall(u"Dhcp", [](SC_HANDLE h) {
                 SERVICE_STATUS st{};
                 return QueryServiceStatus(h, &st) != FALSE;
             });
         }},
        {"QueryServiceConfigW",
         [] {
             return ServiceCall(u"Dhcp", [](SC_HANDLE h) {
                 DWORD needed = 0;
                 std::vector<unsigned char> buf(8192);
                 return QueryServiceConfigW(h, reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buf.data()),
                                            static_cast<DWORD>(buf.size()), &needed) != FALSE;
             });
         }},
        {"ChangeServiceConfigW",
         [] {
             return ServiceCall(u"Dhcp", [](SC_HANDLE h) {
                 return ChangeServiceConfigW(h, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != FALSE;
             });
         }},
        {"ControlService",
         [] {
             return ServiceCall(u"Dhcp", [](SC_HANDLE h) {
                 SERVICE_STATUS st{};
                 return ControlService(h, SERVICE_CONTROL_INTERROGATE, &st) != FALSE;
             });
         }},
        {"StartServiceW",
         [] {
             // Refused before anything is looked at; once the fault is used
             // up the running service answers that it already runs.
             return ServiceCall(u"Dhcp", [](SC_HANDLE h) {
                 return StartServiceW(h, 0, nullptr) != FALSE || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING;
             });
         }},
    };
    constexpr DWORD kError = 1450;  // no system resources
    for (const Case& k : cases) {
        ASSERT_TRUE(Update([&](Model& m) {
            m.faults.push_back({k.call, kError, 2});
            return true;
        }));
        EXPECT_EQ(k.run(), kError) << k.call;
        EXPECT_EQ(k.run(), kError) << k.call;
        EXPECT_EQ(k.run(), 0u) << k.call;
        EXPECT_TRUE(Load().faults.empty()) << k.call;
    }

    // A fault naming an adapter fails only the calls about that adapter.
    ASSERT_EQ(Tool({"fault", "GetIfEntry", "31", "1", kWiredGuid}).exitCode, 0);
    MIB_IFROW row{};
    row.dwIndex = wifiIndex;
    EXPECT_EQ(GetIfEntry(&row), ERROR_SUCCESS);
    row.dwIndex = FindAdapter(m_model, kWiredGuid)->index;
    EXPECT_EQ(GetIfEntry(&row), 31u);
    // And one naming an access point, the calls about that one.
    ASSERT_EQ(Tool({"fault", "SendARP", "1231", "1", "02:00:00:00:04:01"}).exitCode, 0);
    EXPECT_EQ(Arp("192.168.1.40"), ERROR_SUCCESS);
    EXPECT_EQ(Load().faults.size(), 1u);
}

TEST(MachineInputTest, BadScenariosAreRefusedNamingTheKeyOrValue) {
    struct Case {
        const char* text;
        const char* names;  // the message names this
    };
    Case cases[] = {
        {R"({"accessPoints":[{"ssid":"x","bssid":"02:00:00:00:00:01","rssi":1e300}]})", "accessPoints[0].rssi"},
        {R"({"delays":{"scanMs":-5}})", "delays.scanMs: -5"},
        {R"({"delays":{"arpMs":1.5}})", "delays.arpMs: 1.5"},
        {R"({"accessPoints":[{"ssid":"x","bssid":"02:00:00:00:00:01","leaseSeconds":1e20}]})", "leaseSeconds"},
        {R"({"accessPoints":[{"ssid":"x","bssid":"02:00:00:00:00:01","frequencyKhz":4294967296}]})", "frequencyKhz"},
        {R"({"accessPoints":[{"ssid":"x","bssid":"02:00:00:00:00:01","associationMs":-1}]})", "associationMs: -1"},
        {R"({"accessPoints":[{"ssid":"x","bssid":"02:00:00:00:00:01","dhcp":{"delayMs":-20}}]})", "dhcp.delayMs"},
        {R"({"accessPoints":[{"ssid":"x","bssid":"02:00:00:00:00:01","dhcp":{"sometimes":true}}]})", "dhcp.sometimes"},
        {R"({"acessPoints":[]})", "acessPoints: unknown key"},
        {R"({"adapters":[{"guid":"{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}","mac":"00:00:00:00:00:01","colour":1}]})",
         "adapters[0].colour"},
        {R"({"accessPoints":[{"ssid":"x","bssid":"02:00:00:00:00:01","ip":"10.1.0.100",
             "neighbours":[{"ip":"10.2.0.5","mac":"0a:00:00:00:00:05"}]}]})",
         "10.2.0.5\" is outside"},
        {R"({"faults":[{"call":"WlanScna","error":6}]})", "WlanScna"},
        {R"({"faults":[{"call":"WlanScan","error":0}]})", "faults[0].error"},
        {R"({"processes":[{"pid":1}],"services":[{"name":"S","process":"C:\\x.exe"}]})", "processes[0].path"},
        {R"({"services":[{"name":"S","process":"C:\\x.exe"}]})", "services[0].process"},
        {R"({"dropBelowRssi":5})", "dropBelowRssi: 5"},
        {R"({"adapters":[{"guid":"{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}","mac":"00:00:00:00:00:01","rx":-1}]})",
         "adapters[0].rx: -1"},
    };
    for (const Case& c : cases) {
        Model m;
        std::string error;
        EXPECT_FALSE(ParseScenario(c.text, m, error)) << c.text;
        EXPECT_NE(error.find(c.names), std::string::npos) << c.text << " -> " << error;
    }
}

// Texts that are not UTF-8 (a profile document from a caller) are written
// with a replacement character, so the state file always reads back.
TEST(MachineStateTest, TextsThatAreNotUtf8KeepTheStateReadable) {
    zuvo::test::MachineRoot root;
    ASSERT_TRUE(Update([](Model& m) {
        m.adapters.push_back({});
        m.adapters.back().guid = kAirWifiGuid;
        m.profiles.push_back({kAirWifiGuid, u"Cafe", "<a>\xff\xc3(\xed\xa0\x80\"\\\x01</a>"});
        return true;
    }));
    // What another process reads: the file itself.
    std::ifstream in(StatePath(), std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Model m;
    std::string error;
    ASSERT_TRUE(ParseScenario(file, m, error)) << error;
    ASSERT_EQ(m.profiles.size(), 1u);
    EXPECT_EQ(m.profiles[0].xml, "<a>\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"\\\x01</a>");
    std::string text = StateFileText(m);
    Model again;
    ASSERT_TRUE(ParseScenario(text, again, error)) << error;
    EXPECT_EQ(StateFileText(again), text);
}

// A write formats again only what changed since the last one and reuses
// the other items' texts: through a run of changes (one access point
// changed, the first removed, all removed and others added, events past the
// kept number dropping the oldest one by one and many at once) every state
// text reads back as the model it was written for.
TEST(MachineStateTest, EveryStateTextReadsBackAsItsModelThroughARunOfChanges) {
    auto ap = [](int i) {
        AccessPoint p;
        p.ssid = "Net" + std::to_string(i);
        p.bssid = {2, 0, 0, 0, 0, static_cast<uint8_t>(i)};
        p.rssi = -40 - i;
        return p;
    };
    auto event = [](Model& m, uint32_t code) {
        Event e;
        e.iface = kAirWifiGuid;
        e.source = WLAN_NOTIFICATION_SOURCE_ACM;
        e.code = code;
        AddEvent(m, e);
    };
    struct Step {
        const char* what;
        std::function<void(Model&)> change;
    };
    const std::vector<Step> steps = {
        {"three access points",
         [&](Model& m) {
             m.accessPoints = {ap(1), ap(2), ap(3)};
         }},
        {"the second's signal", [](Model& m) { m.accessPoints[1].rssi = -90; }},
        {"the first removed", [](Model& m) { m.accessPoints.erase(m.accessPoints.begin()); }},
        {"all removed", [](Model& m) { m.accessPoints.clear(); }},
        {"others added",
         [&](Model& m) {
             m.accessPoints = {ap(7), ap(8)};
         }},
        {"events up to the kept number",
         [&](Model& m) {
             for (size_t i = 0; i < kMaxEvents; ++i) event(m, 1);
         }},
        {"events past it at once",
         [&](Model& m) {
             for (size_t i = 0; i < kMaxEvents / 2 + 3; ++i) event(m, 2);
         }},
    };
    Model m;
    auto check = [&](const std::string& what) {
        const std::string text = StateFileText(m);
        Model again;
        std::string error;
        ASSERT_TRUE(ParseScenario(text, again, error)) << what << ": " << error;
        EXPECT_EQ(again.accessPoints, m.accessPoints) << what;
        EXPECT_EQ(again.events, m.events) << what;
    };
    for (const Step& step : steps) {
        step.change(m);
        check(step.what);
    }
    // One event a change, dropping the oldest each time, for more changes
    // than the machine keeps events.
    for (size_t i = 0; i < 2 * kMaxEvents + 5; ++i) {
        event(m, static_cast<uint32_t>(3 + i % 5));
        if (i % 3 == 0) m.accessPoints[i % 2].rssi = -50 - static_cast<int32_t>(i % 40);
        check("event " + std::to_string(i));
    }
}

TEST_F(MachineAirTest, TheToolRefusesBadInputNamingItAndKeepsTheMachine) {
    std::string before = Load().accessPoints[0].ssid;
    std::string bad = m_root.Path() + "/bad.json";
    std::ofstream(bad) << R"({"delays":{"scanMs":-5}})";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* names;
    };
    Case cases[] = {
        {{"fault", "NoSuchCall", "5"}, 2, "NoSuchCall"},
        {{"fault", "WlanScan", "0"}, 2, "\"0\""},
        {{"fault", "WlanScan", "6", "1", "nowhere"}, 2, "nowhere"},
        {{"ap-signal", "02:00:00:00:02:01", "5"}, 2, "\"5\""},
        {{"ap-signal", "02:00:00:00:02:zz", "-50"}, 2, "02:00:00:00:02:zz"},
        {{"arp-delay", "-3"}, 2, "\"-3\""},
        {{"ap-dhcp", "02:00:00:00:02:01", "-1"}, 2, "\"-1\""},
        {{"neighbour", "02:00:00:00:02:01", "10.9.9.9", "0a:00:00:00:00:09"}, 2, "outside"},
        {{"frobnicate"}, 2, "frobnicate"},
        {{"roam", kAirWifiGuid}, 2, "roam"},
        {{"load", bad}, 2, "delays.scanMs: -5"},
        {{"load", "/dev/zero"}, 2, "larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        ToolResult r = Tool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        EXPECT_NE(r.errors.find(c.names), std::string::npos) << c.args[0] << ": " << r.errors;
    }
    Model m = Load();
    EXPECT_EQ(m.accessPoints.size(), 5u);
    EXPECT_EQ(m.accessPoints[0].ssid, before);
    EXPECT_TRUE(m.faults.empty());
    EXPECT_EQ(m.arpDelayMs, 0u);
    EXPECT_TRUE(m.accessPoints[0].neighbours.size() == 2);
}

// The same kind of error gives the same exit code and names what it is
// about, whichever verb met it.
TEST_F(MachineAirTest, TheSameKindOfErrorGivesTheSameExitCodeInEveryVerb) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* names;
    };
    const Case cases[] = {
        {{"ap-range", "02:00:00:00:09:09", "out"}, 1, "no access point 02:00:00:00:09:09"},
        {{"ap-signal", "02:00:00:00:09:09", "-50"}, 1, "no access point 02:00:00:00:09:09"},
        {{"roam", kAirWifiGuid, "02:00:00:00:09:09"}, 1, "no access point 02:00:00:00:09:09"},
        {{"roam", "{00000000-0000-0000-0000-000000000000}", "02:00:00:00:02:01"}, 1, "no adapter"},
        {{"drop-lease", "{00000000-0000-0000-0000-000000000000}"}, 1, "no adapter"},
        {{"ap-range", "02:00:00:00:09:zz", "out"}, 2, "02:00:00:00:09:zz"},
        {{"roam", kAirWifiGuid, "02:00:00:00:09:zz"}, 2, "02:00:00:00:09:zz"},
        {{"link", kAirWifiGuid, "down"}, 2, "its link is its association"},
    };
    for (const Case& c : cases) {
        ToolResult r = Tool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.errors.find(c.names), std::string::npos) << c.args[0] << ": " << r.errors;
    }
}

// show names the access point a Wi-Fi adapter is joined to.
TEST_F(MachineAirTest, ShowNamesTheAccessPointAnAdapterIsJoinedTo) {
    ToolResult before = Tool({"show"});
    EXPECT_EQ(before.exitCode, 0);
    EXPECT_NE(before.output.find("not joined to any network"), std::string::npos) << before.output;

    Client c(true);
    ASSERT_EQ(c.Connect("HomeNet"), ERROR_SUCCESS);
    ASSERT_TRUE(WaitForAddress("192.168.1.23"));
    ToolResult joined = Tool({"show"});
    EXPECT_NE(joined.output.find("connected \"HomeNet\" 02:00:00:00:02:01 address 192.168.1.23"), std::string::npos)
        << joined.output;
}

class EmptyMachineTool : public zuvo::test::MachineRootTest {};

TEST_F(EmptyMachineTool, ShowSaysThatNoScenarioWasLoaded) {
    ToolResult none = Tool({"show"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_NE(none.output.find("the machine is empty: no scenario was loaded"), std::string::npos) << none.output;
}

// The change lock is the owner's alone, and a holder that never lets go
// makes a change fail at its deadline instead of stalling it.
TEST_F(MachineAirTest, TheChangeLockIsTheOwnersAndAHolderStallsNobodyForEver) {
    std::string lockPath = m_root.Path() + "/machine/state.lock";
    struct stat st {};
    ASSERT_EQ(stat(lockPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    bool written = true;
    std::thread writer([&] {
        written = Update([](Model& m) {
            m.arpDelayMs = 5;
            return true;
        });
    });
    writer.join();
    EXPECT_FALSE(written);
    close(fd);
    EXPECT_TRUE(Update([](Model& m) {
        m.arpDelayMs = 5;
        return true;
    }));
}

TEST(MachineLeftoversTest, TheFirstWriterSweepsTemporariesOfWritersThatAreGone) {
    zuvo::test::MachineRoot root;
    std::string dir = root.Path() + "/machine";
    ASSERT_EQ(mkdir(dir.c_str(), 0750), 0);
    // A writer that is gone: a child that has ended and been reaped.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    std::string dead = dir + "/state.json.tmp." + std::to_string(gone);
    std::string alive = dir + "/state.json.tmp." + std::to_string(getppid());
    std::ofstream(dead) << "{";
    std::ofstream(alive) << "{";
    ASSERT_TRUE(Update([](Model& m) {
        m.arpDelayMs = 1;
        return true;
    }));
    EXPECT_NE(access(dead.c_str(), F_OK), 0);
    EXPECT_EQ(access(alive.c_str(), F_OK), 0);
}

ZUVO_CHILD_ROLE(set_arp_delay) {
    const auto ms = static_cast<uint32_t>(std::stoul(args.at(0)));
    return Update([ms](Model& m) {
        m.arpDelayMs = ms;
        return true;
    })
               ? 0
               : 1;
}

ZUVO_CHILD_ROLE(expect_first_rssi) {
    const auto model = Snapshot();
    return !model->accessPoints.empty() && model->accessPoints[0].rssi == std::stoi(args.at(0)) ? 0 : 1;
}

// Readers learn of another process's change from the machine's change
// counter, without looking at the state file: each change is read at once;
// a writer that died halfway (the counter left odd, before or after its
// rename) hides nothing, not even from a reader that read while it was odd;
// and a machine folder removed and made again by another process is seen.
TEST_F(MachineAirTest, AnotherProcesssChangesAreSeenAlsoAfterAWriterDiedHalfway) {
    const std::string dir = m_root.Path() + "/machine";
    auto seen = [] { return Snapshot()->arpDelayMs; };
    auto changeElsewhere = [](uint32_t ms) {
        zuvo::test::ChildProcess child("set_arp_delay", {std::to_string(ms)});
        return child.Wait();
    };
    for (uint32_t ms : {11u, 12u}) {
        ASSERT_NE(seen(), ms);
        ASSERT_EQ(changeElsewhere(ms), 0);
        EXPECT_EQ(seen(), ms);
    }
    // And this process's changes of one access point among the unchanged
    // ones reach another process's reader.
    for (int rssi : {-71, -72, -71}) {
        ASSERT_TRUE(Update([rssi](Model& m) {
            m.accessPoints[0].rssi = rssi;
            return true;
        }));
        EXPECT_EQ(zuvo::test::ChildProcess("expect_first_rssi", {std::to_string(rssi)}).Wait(), 0) << rssi;
    }

    // The counter as a writer sees it: no member of the group writes it.
    const std::string counterPath = dir + "/state.seq";
    struct stat st {};
    ASSERT_EQ(lstat(counterPath.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 022, 0u);
    int fd = open(counterPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* count = static_cast<volatile uint64_t*>(mapped);
    EXPECT_EQ(*count % 2, 0u);

    // A writer died after turning the counter odd, before its rename: the
    // machine is unchanged, and the next writer's change is seen.
    *count = *count + 1;
    EXPECT_EQ(seen(), 12u);
    ASSERT_EQ(changeElsewhere(13), 0);
    EXPECT_EQ(*count % 2, 0u);
    EXPECT_EQ(seen(), 13u);

    // A writer turned it odd, a reader read the old machine meanwhile, then
    // the writer renamed its state into place and died.
    *count = *count + 1;
    EXPECT_EQ(seen(), 13u);
    Model next = *Snapshot();
    next.arpDelayMs = 14;
    const std::string tmp = dir + "/state.json.tmp.died";
    std::ofstream(tmp, std::ios::binary) << StateFileText(next);
    ASSERT_EQ(rename(tmp.c_str(), (dir + "/state.json").c_str()), 0);
    EXPECT_EQ(seen(), 14u);
    EXPECT_EQ(seen(), 14u);
    ASSERT_EQ(changeElsewhere(15), 0);
    EXPECT_EQ(seen(), 15u);
    munmap(mapped, sizeof(uint64_t));
    close(fd);

    // The folder removed and made again by another process, whose counter
    // starts anew.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(changeElsewhere(16), 0);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (seen() != 16u && Clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(seen(), 16u);
}

ZUVO_CHILD_ROLE(exit_while_threads_use_the_machine) {
    // One thread reads the machine and one changes it, without end; the
    // process exits under them once both have run.
    std::atomic<int> reads{0}, writes{0};
    std::thread([&] {
        for (;;) {
            if (Snapshot()->accessPoints.empty()) return;
            reads.fetch_add(1);
        }
    }).detach();
    std::thread([&] {
        for (int32_t rssi = -40;; rssi = rssi == -40 ? -41 : -40) {
            Update([rssi](Model& m) {
                m.accessPoints[0].rssi = rssi;
                return true;
            });
            writes.fetch_add(1);
        }
    }).detach();
    while (reads.load() < 20 || writes.load() < 20) std::this_thread::yield();
    std::exit(0);
}

// Threads of a process may still read and change the machine while the
// process exits (an engine's threads do): what the machine keeps for them
// outlives the exit's destruction of statics. The child exits while both
// kinds run; a use of freed memory fails it (under ASan every time).
TEST_F(MachineAirTest, AProcessExitsWhileItsThreadsStillReadAndChangeTheMachine) {
    for (int run = 0; run < 5; ++run)
        EXPECT_EQ(zuvo::test::ChildProcess("exit_while_threads_use_the_machine").Wait(), 0) << run;
}

// A change replaces the state file whole: a reader that opened it before
// reads the old state to its end, one that opens it after reads the new
// one, and no temporary of the change is left in the folder.
TEST_F(MachineAirTest, AChangeReplacesTheStateFileWholeAndLeavesNoTemporary) {
    const std::string dir = m_root.Path() + "/machine";
    auto readAll = [](int fd) {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
        return text;
    };
    auto firstRssi = [](const std::string& text) {
        Model m;
        std::string error;
        EXPECT_TRUE(ParseScenario(text, m, error)) << error;
        return m.accessPoints.empty() ? 0 : m.accessPoints[0].rssi;
    };
    for (int32_t rssi : {-71, -72, -73}) {
        const int32_t before = Snapshot()->accessPoints[0].rssi;
        const int fd = open((dir + "/state.json").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(Update([rssi](Model& m) {
            m.accessPoints[0].rssi = rssi;
            return true;
        }));
        EXPECT_EQ(firstRssi(readAll(fd)), before);
        close(fd);
        std::ifstream now(dir + "/state.json", std::ios::binary);
        EXPECT_EQ(firstRssi(std::string(std::istreambuf_iterator<char>(now), {})), rssi);
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find("state.json.tmp"), std::string::npos) << entry.path();
    }
}

// Readers of the process never go back: while one thread changes the
// machine again and again, another that reads it whenever the machine's
// watcher wakes it, and one that reads it without pause, never see an older
// state after a newer one, and the writer reads each of its changes back at
// once.
TEST_F(MachineAirTest, ReadersOfTheProcessNeverSeeAnOlderStateAfterANewerOne) {
    constexpr uint64_t kChanges = 300;
    const uint64_t first = Snapshot()->nextSeq;
    std::atomic<bool> done{false};
    std::atomic<int> backwards{0}, writerMisses{0};
    std::atomic<uint64_t> watchedLast{0}, spunLast{0};
    auto follow = [&](std::atomic<uint64_t>& seen, uint64_t now) {
        if (now < seen.load()) backwards.fetch_add(1);
        seen.store(now);
    };
    std::thread watching([&] {
        Watcher watcher;
        if (watcher.Fd() < 0) return;
        while (!done.load()) {
            pollfd p{watcher.Fd(), POLLIN, 0};
            poll(&p, 1, 50);
            watcher.Drain();
            follow(watchedLast, Snapshot()->nextSeq);
        }
    });
    std::thread spinning([&] {
        while (!done.load()) follow(spunLast, Snapshot()->nextSeq);
    });
    for (uint64_t i = 1; i <= kChanges; ++i) {
        ASSERT_TRUE(Update([](Model& m) {
            ++m.nextSeq;
            return true;
        }));
        if (Snapshot()->nextSeq != first + i) writerMisses.fetch_add(1);
    }
    // The last change reaches both readers.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while ((watchedLast.load() != first + kChanges || spunLast.load() != first + kChanges) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    done.store(true);
    watching.join();
    spinning.join();
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_EQ(writerMisses.load(), 0);
    EXPECT_EQ(watchedLast.load(), first + kChanges);
    EXPECT_EQ(spunLast.load(), first + kChanges);
}

}  // namespace
