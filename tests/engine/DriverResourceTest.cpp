// The engine's Wi-Fi driver resource over the real Vista/7 driver and the
// simulated machine: connections with their states, statistics and
// reports, the health check and repair, scans into the knowledge base,
// the operating system's profiles and calls from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CAPDatabase.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AMsg.h"
#include "CDatabaseManager.h"
#include "CDrvResource.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "CWlanProfileXml.h"
#include "EngineMachines.h"
#include "EngineScenario.h"
#include "LoggerProbe.h"
#include "SAPInfo.h"
#include "TraceWatch.h"
#include "platform/MachineModel.h"
#include "platform/Services.h"
#include "platform/Text.h"

namespace driver_resource_test {

using zuvo::test::TraceKey;
using zuvo::test::TraceWatch;

constexpr const char* kWifiGuid = "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}";

// The networks of these tests, with short machine delays.
std::string DriverMachine(const std::string& extraAccessPoints = "", const std::string& services =
                                                                         R"([{"name": "Dhcp", "display": "DHCP Client"},
    {"name": "Wlansvc", "display": "WLAN AutoConfig"}])") {
    return R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "HomeNet", "bssid": "02:00:00:00:02:01", "rssi": -55, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "correct horse", "ip": "192.168.1.23", "gateway": "192.168.1.1", "mask": "255.255.255.0"},
    {"ssid": "CoffeeShop", "bssid": "02:00:00:00:01:01", "rssi": -48, "auth": "open", "cipher": "none",
     "ip": "10.0.1.20", "gateway": "10.0.1.1"},
    {"ssid": "NoDhcp", "bssid": "02:00:00:00:05:01", "rssi": -50, "auth": "open", "cipher": "none", "ip": ""},
    {"ssid": "SlowLease", "bssid": "02:00:00:00:07:01", "rssi": -50, "auth": "open", "cipher": "none",
     "dhcp": {"delayMs": 600000}},
    {"ssid": "Twins", "bssid": "02:00:00:00:06:01", "rssi": -80, "auth": "open", "cipher": "none"},
    {"ssid": "Twins", "bssid": "02:00:00:00:06:02", "rssi": -40, "auth": "open", "cipher": "none"})" +
           extraAccessPoints + R"(
  ],
  "services": )" +
           services + "\n}";
}

CMacAddr Bssid(const std::string& text) {
    // "02:00:00:00:01:01": the twelve digits without the colons.
    std::string digits;
    for (char c : text)
        if (c != ':') digits += c;
    CMacAddr mac;
    mac.FromStdString(digits);
    return mac;
}

CSsid Ssid(const std::string& text) {
    CSsid ssid;
    ssid.assign(text.data(), static_cast<unsigned>(text.size()));
    return ssid;
}

CEncKey Key(const std::string& text) {
    CEncKey key;
    for (size_t i = 0; i < text.size(); ++i) key.SetAt(static_cast<unsigned>(i), static_cast<unsigned char>(text[i]));
    return key;
}

const TraceKey kConStateRaised{6, 39, 431, std::vector<std::string>{"13", "0"}};

// A stored profile document of an open network, automatic or manual.
std::string OpenProfileXml(const std::string& name, bool manual) {
    std::u16string doc = CWlanProfileXml::Compose(zuvo::text::Widen(name), ENC_TYPE_NONE, ROUTER_TYPE_INFRASTRUCTURE,
                                                  AUTH_MODE_OPEN, "", false);
    if (!manual) doc = CWlanProfileXml::ToAutomatic(doc);
    return zuvo::text::ToUtf8(doc);
}

void AddStoredProfile(const std::u16string& name, const std::string& ssid, bool manual) {
    zuvo::sim::Update([&](zuvo::sim::Model& m) {
        m.profiles.push_back({kWifiGuid, name, OpenProfileXml(ssid, manual)});
        return true;
    });
}

const zuvo::sim::Profile* StoredProfile(const zuvo::sim::Model& m, const std::u16string& name) {
    for (const auto& p : m.profiles)
        if (p.name == name) return &p;
    return nullptr;
}

bool WaitUntil(const std::function<bool()>& ready, int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ready();
}

// The association's wait of these sessions, automatic and manual, in
// seconds. The engine's own 5 s (automatic) is 250 ms of real time at the
// scenarios' time scale, and a sanitizer build on a loaded machine takes
// longer than that to see the simulated machine report the association (the
// attempt then ends with "association timed out" although the machine
// joined). No test here waits for that time-out: each ends earlier, by the
// machine's report.
constexpr LONG kAssociationWaitS = 120;

// The driver resource configured on the body's machine, with the trace
// records captured; closed at the end.
class DriverSession {
public:
    explicit DriverSession(bool techWindow = false) {
        CLoggerProbe::StartCapture();
        CRuntimeDatabase::GetInstance().SetTechWinOpened(techWindow);
        CRuntimeDatabase::GetInstance().SetAutoConnectTimeout(kAssociationWaitS);
        CRuntimeDatabase::GetInstance().SetManualConnectTimeout(kAssociationWaitS);
        m_configured = Driver().Config();
    }
    ~DriverSession() { Driver().PrepareToClose(); }
    static CDrvResource& Driver() { return CDrvResource::GetInstance(); }
    bool Configured() const { return m_configured; }
    TraceWatch& Traces() { return m_traces; }

    // Scans until the access point is in the knowledge base.
    SAPInfo* Find(const std::string& bssid) {
        SAPInfo* found = nullptr;
        WaitUntil([&] {
            Driver().ScanRequest(512, SCAN_TYPE_START);
            Driver().ScanRequest(512, SCAN_TYPE_COLLECT);
            found = CAPDatabase::GetInstance().GetAPByMacAddr(Bssid(bssid), false);
            return found != nullptr;
        });
        return found;
    }

private:
    bool m_configured = false;
    TraceWatch m_traces;
};

std::string MachineState(const std::string& bssid) {
    auto snap = zuvo::sim::Snapshot();
    for (const auto& a : snap->adapters)
        if (a.kind == "wifi")
            return std::to_string(a.state) + (a.state ? " " + zuvo::sim::MacText(a.bssid) : std::string()) +
                   (a.state && zuvo::sim::MacText(a.bssid) != bssid ? " (another)" : "");
    return "no adapter";
}

// --- Connections ---------------------------------------------------------

struct ConnectCase {
    const char* name;
    const char* bssid;
    const char* key;  // stored pass key
    bool associate;
    WORD status;
    std::vector<int> states;  // the connection states in order (each with a C2A 13)
    DWORD f1Attempts, f1Successes, f3Attempts, f3Successes;
    bool profileKept;  // the profile of the network stays on the machine
    bool removeOnNoInternet;
};

class DriverConnect : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(DriverConnect, PhasesStatesAndStatistics) {
    const ConnectCase& c = GetParam();
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session;
    ASSERT_TRUE(session.Configured());
    CDrvResource& driver = DriverSession::Driver();
    SAPInfo* ap = session.Find(c.bssid);
    ASSERT_NE(ap, nullptr);
    ap->m_runtime.SetPassKey(Key(c.key));
    if (!c.associate) {
        // The machine joins first, as the operating system would have.
        ASSERT_EQ(driver.Connect(ap, true, false, nullptr), 0);
        ap->m_runtime.SetF1Stats({});
        ap->m_runtime.SetF3Stats({});
    }
    session.Traces().Clear();
    SAPInfo* connected = nullptr;
    EXPECT_EQ(driver.Connect(ap, c.associate, false, &connected), c.status);

    std::vector<int> states;
    for (const SParsedRecord& r : session.Traces().Records())
        if (TraceWatch::Matches(r, TraceKey{6, 39, 431, std::vector<std::string>{"13", "0"}})) states.push_back(0);
    EXPECT_EQ(states.size(), c.states.size());
    EXPECT_EQ(static_cast<int>(ap->m_runtime.GetAPConState()), c.states.back());
    EXPECT_EQ(ap->m_runtime.GetF1Stats().m_attempts, c.f1Attempts);
    EXPECT_EQ(ap->m_runtime.GetF1Stats().m_successes, c.f1Successes);
    EXPECT_EQ(ap->m_runtime.GetF3Stats().m_attempts, c.f3Attempts);
    EXPECT_EQ(ap->m_runtime.GetF3Stats().m_successes, c.f3Successes);
    EXPECT_EQ(ap->m_runtime.GetRemoveProfileOnNoInternet(), c.removeOnNoInternet);
    const std::string ssid = ap->m_topology.GetCNRSSID().GetAsStdString();
    const bool profileThere = StoredProfile(*zuvo::sim::Snapshot(), zuvo::text::Widen(ssid)) != nullptr;
    EXPECT_EQ(profileThere, c.profileKept);
    if (c.status == 0) {
        EXPECT_EQ(connected, ap);
        EXPECT_EQ(driver.GetCurrRoamAP(), ap);
        EXPECT_FALSE(ap->m_connectivity.GetClientIPAddress().IsEmpty());
        EXPECT_FALSE(ap->m_topology.GetDefaultGW().IsEmpty());
        EXPECT_FALSE(ap->m_topology.GetSubnetMask().IsEmpty());
        EXPECT_TRUE(ap->m_runtime.GetGotF3DHCP());
        std::vector<SProfileName> profiles;
        driver.GetWindowsProfilesList(profiles);
        bool listed = false;
        for (const SProfileName& p : profiles) listed |= std::string(p.m_ssid) == ssid;
        // A profile written for an open network is hidden while it may still go.
        EXPECT_EQ(listed, !c.removeOnNoInternet);
    } else {
        EXPECT_EQ(connected, nullptr);
    }
}

// Printed by name, so that the test's name stays the same from build to build.
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Machine, DriverConnect,
    ::testing::Values(
        // States 1, 2, 3; the profile written with the key stays, marked
        // like any profile the attempt wrote.
        ConnectCase{"Wpa2WithItsKey", "02:00:00:00:02:01", "correct horse", true, 0, {1, 2, 3}, 1, 1, 1, 1, true, true},
        // The key is refused while joining: no association is reported,
        // so the association phase fails at its time-out and no address
        // phase follows. The written profile holds the key: kept.
        ConnectCase{"Wpa2WrongKey", "02:00:00:00:02:01", "wrong horse", true, 55, {1, 4}, 1, 0, 0, 0, true, false},
        // The profile this attempt wrote for an open network goes again.
        ConnectCase{"OpenWithoutAddress", "02:00:00:00:05:01", "", true, 1, {1, 2, 4}, 1, 1, 1, 0, false, false},
        ConnectCase{"OpenJoined", "02:00:00:00:01:01", "", true, 0, {1, 2, 3}, 1, 1, 1, 1, true, true},
        // Only the address phase: only it counts.
        ConnectCase{"AddressOnly", "02:00:00:00:01:01", "", false, 0, {2, 3}, 0, 0, 1, 1, true, false}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

TEST(DriverResource, StopDuringASlowLeaseDisconnectsAndLeavesTheAccessPointIdle) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session;
    ASSERT_TRUE(session.Configured());
    CDrvResource& driver = DriverSession::Driver();
    SAPInfo* ap = session.Find("02:00:00:00:07:01");
    ASSERT_NE(ap, nullptr);
    std::atomic<int> status{-1};
    std::thread connecting([&] { status = driver.Connect(ap, true, false, nullptr); });
    // Once the address phase waits, the engine stops the driver.
    EXPECT_TRUE(session.Traces().WaitFor(TraceKey{3, 43, 394, std::nullopt}));
    driver.StopDriver();
    connecting.join();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(session.Traces().Seen(TraceKey{3, 43, 381, std::nullopt}));
    EXPECT_EQ(ap->m_runtime.GetAPConState(), NStatusDefs::AP_CON_IDLE);
    EXPECT_TRUE(WaitUntil([] { return MachineState("") == "0"; })) << MachineState("");
}

TEST(DriverResource, AnSsidTheDebugIniSkipsIsNeverAssociated) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    std::filesystem::create_directories(scenario.Root() + "/c/ProgramData/Zuvo");
    std::ofstream(scenario.Root() + "/c/ProgramData/Zuvo/Zuvo.ini") << "[Debug]\r\nDebugAPDontConnect0=CoffeeShop\r\n";
    DriverSession session;
    ASSERT_TRUE(session.Configured());
    SAPInfo* ap = session.Find("02:00:00:00:01:01");
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(DriverSession::Driver().Connect(ap, true, false, nullptr), 1);
    EXPECT_TRUE(session.Traces().Seen(TraceKey{3, 43, 387, std::vector<std::string>{"CoffeeShop"}}));
    EXPECT_EQ(ap->m_runtime.GetAPConState(), NStatusDefs::AP_CON_FAILED);
    EXPECT_EQ(MachineState(""), "0");
}

TEST(DriverResource, ManualModeForgetsTheTypedKeyWhateverTheOutcome) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session;
    ASSERT_TRUE(session.Configured());
    SAPInfo* ap = session.Find("02:00:00:00:02:01");
    ASSERT_NE(ap, nullptr);
    CDatabaseManager::GetInstance().SetManualAP(ap, false);
    // The wrong key's association waits its manual time-out: a short one.
    CRuntimeDatabase::GetInstance().SetManualConnectTimeout(10);
    ASSERT_TRUE(CDatabaseManager::GetInstance().IsManualMode());
    for (const char* key : {"wrong horse", "correct horse"}) {
        ap->m_runtime.SetPassKey(Key(key));
        DriverSession::Driver().Connect(ap, true, true, nullptr);
        EXPECT_TRUE(ap->m_runtime.GetPassKey().IsEmpty()) << key;
    }
    EXPECT_EQ(ap->m_runtime.GetAPConState(), NStatusDefs::AP_CON_INTERNET);
}

TEST(DriverResource, TheStrongerSiblingJoinedBecomesTheAttemptsAccessPoint) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session;
    ASSERT_TRUE(session.Configured());
    SAPInfo* weak = session.Find("02:00:00:00:06:01");
    SAPInfo* strong = session.Find("02:00:00:00:06:02");
    ASSERT_NE(weak, nullptr);
    ASSERT_NE(strong, nullptr);
    SAPInfo* connected = nullptr;
    EXPECT_EQ(DriverSession::Driver().Connect(weak, true, false, &connected), 0);
    EXPECT_EQ(connected, strong);
    EXPECT_EQ(DriverSession::Driver().GetCurrRoamAP(), strong);
    EXPECT_EQ(MachineState("02:00:00:00:06:02"), "3 02:00:00:00:06:02");
    EXPECT_TRUE(session.Traces().Seen(TraceKey{3, 43, 391, std::nullopt}));
    // The address is the joined one's.
    EXPECT_TRUE(strong->m_runtime.GetGotF3DHCP());
}

TEST(DriverResource, TechnicianWindowKeepsTheConnectionsReportsInOrder) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session(true);
    ASSERT_TRUE(session.Configured());
    SAPInfo* ap = session.Find("02:00:00:00:01:01");
    ASSERT_NE(ap, nullptr);
    CTechWinDatabase::GetInstance().ClearBaseReportList();
    ASSERT_EQ(DriverSession::Driver().Connect(ap, true, false, nullptr), 0);
    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    struct Seen {
        int state;
        DWORD kind;
        WORD status;
        std::u16string details;
        std::string ssid;
    };
    std::vector<Seen> seen;
    for (CC2AMsg* msg : reports) {
        if (auto* r = dynamic_cast<CC2ADrvResReportMsg*>(msg))
            seen.push_back({static_cast<int>(r->m_report.GetReportType()), r->m_report.GetAOID(),
                            r->m_report.GetStatus(), r->m_report.GetDetails().c_str(),
                            r->m_report.GetSSID().GetAsStdString()});
        delete msg;
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].state, 0);
    EXPECT_EQ(seen[0].kind, 1u);
    EXPECT_EQ(seen[0].details, u"EncType: 0 Timeout: " + zuvo::text::Widen(std::to_string(kAssociationWaitS * 1000)));
    EXPECT_EQ(seen[0].ssid, "CoffeeShop");
    EXPECT_EQ(seen[1].state, 4);
    EXPECT_EQ(seen[1].status, 0);
    EXPECT_EQ(seen[2].state, 0);
    EXPECT_EQ(seen[2].kind, 2u);
    EXPECT_EQ(seen[2].details, u"Timeout: 30000");
    EXPECT_EQ(seen[3].state, 4);
    EXPECT_EQ(seen[3].status, 0);
}

// --- Health and repair -----------------------------------------------------

struct HealthCase {
    const char* name;
    std::function<void()> change;  // on the running machine
    WORD status;
    LONG flags;
};

class DriverHealth : public ::testing::TestWithParam<HealthCase> {};

void StopService(const char16_t* name) {
    ASSERT_TRUE(zuvo::services::SetSimulatedServiceState(name, SERVICE_STOPPED)) << zuvo::text::ToUtf8(name);
}

void ChangeMachine(const std::function<void(zuvo::sim::Model&)>& change) {
    zuvo::sim::Update([&](zuvo::sim::Model& m) {
        change(m);
        return true;
    });
}

// Another vendor's manager is ended silently when first seen; it counts
// once it comes back.
void OtherManagerComesBack() {
    const auto start = [] {
        ChangeMachine([](zuvo::sim::Model& m) {
            m.processes.push_back({4242, zuvo::test::machines::kOtherManagerPath});
        });
    };
    start();
    DriverSession::Driver().GetDriverStatus();
    start();
}

TEST_P(DriverHealth, MachineStateGivesStatusAndFlags) {
    const HealthCase& c = GetParam();
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session;
    ASSERT_TRUE(session.Configured());
    c.change();
    EXPECT_EQ(DriverSession::Driver().GetDriverStatus(), c.status);
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetDriverStatusExt(), c.flags);
}

void PrintTo(const HealthCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(
    Machine, DriverHealth,
    ::testing::Values(HealthCase{"AllWell", [] {}, 0, 0},
                      HealthCase{"WlansvcStopped", [] { StopService(u"Wlansvc"); }, 67, 2},
                      HealthCase{"NoAdapter", [] { ChangeMachine([](zuvo::sim::Model& m) { m.adapters.clear(); }); },
                                 69, 1},
                      HealthCase{"DhcpStopped", [] { StopService(u"Dhcp"); }, 74, 16},
                      HealthCase{"OtherManager", OtherManagerComesBack, 70, 4}),
    [](const ::testing::TestParamInfo<HealthCase>& info) { return std::string(info.param.name); });

TEST(DriverResource, RepairEndsTheOtherManagerThenStartsTheServicesThenReconfigures) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session;
    ASSERT_TRUE(session.Configured());
    StopService(u"Wlansvc");
    StopService(u"Dhcp");
    OtherManagerComesBack();
    CDrvResource& driver = DriverSession::Driver();
    EXPECT_EQ(driver.GetDriverStatus(), 67);
    EXPECT_EQ(CRuntimeDatabase::GetInstance().GetDriverStatusExt(), 2 | 4 | 16);
    session.Traces().Clear();
    EXPECT_EQ(driver.Refresh(true), 0);
    EXPECT_TRUE(
        session.Traces().WaitForSequence({TraceKey{3, 43, 329, std::nullopt}, TraceKey{3, 43, 330, std::nullopt},
                                          TraceKey{3, 43, 333, std::nullopt}, TraceKey{3, 43, 334, std::nullopt}},
                                         0));
    EXPECT_FALSE(session.Traces().Seen(TraceKey{3, 43, 331, std::nullopt}));
    EXPECT_FALSE(session.Traces().Seen(TraceKey{3, 43, 332, std::nullopt}));
    EXPECT_TRUE(zuvo::sim::ServiceRunning(u"Wlansvc"));
    EXPECT_TRUE(zuvo::sim::ServiceRunning(u"Dhcp"));
    EXPECT_TRUE(zuvo::sim::Snapshot()->processes.empty());
    EXPECT_EQ(driver.GetDriverStatus(), 0);
}

// --- Scans ---------------------------------------------------------------

std::string ManyWpa2AccessPoints(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char entry[200];
        std::snprintf(entry, sizeof entry,
                      R"(,
    {"ssid": "Net%03d", "bssid": "0a:00:00:00:%02x:%02x", "rssi": -60, "auth": "wpa2-psk", "cipher": "ccmp", "key": "k%03d-secret"})",
                      i, i / 256, i % 256, i);
        text += entry;
    }
    return text;
}

TEST(DriverResource, AReadOfTwoHundredAccessPointsIsMergedAndReported) {
    zuvo::test::EngineScenario scenario;
    // Only the 200 networks: the others go out of range in the body.
    scenario.Machine(DriverMachine(ManyWpa2AccessPoints(200)));
    if (!scenario.RunBody()) return;

    zuvo::sim::Update([](zuvo::sim::Model& m) {
        for (auto& ap : m.accessPoints) ap.inRange = ap.ssid.rfind("Net", 0) == 0;
        return true;
    });
    DriverSession session(true);
    ASSERT_TRUE(session.Configured());
    CDrvResource& driver = DriverSession::Driver();
    ASSERT_EQ(driver.ScanRequest(512, SCAN_TYPE_START), 0);
    CTechWinDatabase::GetInstance().ClearBaseReportList();
    session.Traces().Clear();
    ASSERT_EQ(driver.ScanRequest(512, SCAN_TYPE_COLLECT), 0);
    EXPECT_EQ(CAPDatabase::GetInstance().GetApNum(), 200u);
    EXPECT_TRUE(session.Traces().WaitForSequence({TraceKey{6, 39, 431, std::vector<std::string>{"1", "0"}},
                                                  TraceKey{6, 39, 431, std::vector<std::string>{"10", "0"}}},
                                                 0));
    std::vector<CC2AMsg*> reports;
    CTechWinDatabase::GetInstance().GetBaseReportList(&reports);
    std::vector<std::u16string> details;
    for (CC2AMsg* msg : reports) {
        if (auto* r = dynamic_cast<CC2ADrvResReportMsg*>(msg); r && r->m_report.GetReportType() == 2)
            details.push_back(r->m_report.GetDetails().c_str());
        delete msg;
    }
    EXPECT_EQ(details, std::vector<std::u16string>{u"Read, # of APs: 200"});
}

TEST(DriverResource, TwoEmptyReadsKeepThePreviousListsAndTheThirdEmptiesThem) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session;
    ASSERT_TRUE(session.Configured());
    CDrvResource& driver = DriverSession::Driver();
    ASSERT_NE(session.Find("02:00:00:00:02:01"), nullptr);
    zuvo::sim::Update([](zuvo::sim::Model& m) {
        for (auto& ap : m.accessPoints) ap.inRange = false;
        return true;
    });
    driver.ScanRequest(512, SCAN_TYPE_START);
    session.Traces().Clear();
    for (int i = 0; i < 3; ++i) driver.ScanRequest(512, SCAN_TYPE_COLLECT);
    std::vector<std::string> stored;
    for (const SParsedRecord& r : session.Traces().Records())
        if (TraceWatch::Matches(r, TraceKey{3, 43, 371, std::nullopt})) stored.push_back(r.payload.at(0));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_NE(stored[0], "0");
    EXPECT_EQ(stored[1], stored[0]);
    EXPECT_EQ(stored[2], "0");
    EXPECT_EQ(session.Traces().Count(TraceKey{3, 43, 369, std::nullopt}), 2u);
    EXPECT_EQ(session.Traces().Count(TraceKey{3, 43, 368, std::vector<std::string>{"2", "2"}}), 1u);
}

TEST(DriverResource, AfterPrepareToCloseNothingReachesTheDriver) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session;
    ASSERT_TRUE(session.Configured());
    CDrvResource& driver = DriverSession::Driver();
    ASSERT_TRUE(driver.PrepareToClose());
    // Any scan the driver asked for would fail now and show.
    zuvo::sim::Update([](zuvo::sim::Model& m) {
        m.faults.push_back(zuvo::sim::Fault("WlanScan", 5, 1));
        m.faults.push_back(zuvo::sim::Fault("WlanGetAvailableNetworkList", 5, 1));
        return true;
    });
    session.Traces().Clear();
    EXPECT_EQ(driver.ScanRequest(512, SCAN_TYPE_START), 1);
    EXPECT_EQ(driver.ScanRequest(512, SCAN_TYPE_COLLECT), 1);
    EXPECT_EQ(driver.Connect(nullptr, true, false, nullptr), 1);
    EXPECT_EQ(driver.GetDriverStatus(), 1);
    EXPECT_EQ(zuvo::sim::Snapshot()->faults.size(), 2u);
    EXPECT_EQ(session.Traces().Count(TraceKey{3, 43, 320, std::nullopt}), 4u);
    EXPECT_FALSE(session.Traces().Seen(TraceKey{3, 43, 366, std::nullopt}));
}

// --- Profiles --------------------------------------------------------------

TEST(DriverResource, AFailedDeletionHidesTheProfileUntilItGoesAtTheNextListing) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    AddStoredProfile(u"Cafe", "Cafe", false);
    DriverSession session;
    ASSERT_TRUE(session.Configured());
    CDrvResource& driver = DriverSession::Driver();
    zuvo::sim::Update([](zuvo::sim::Model& m) {
        m.faults.push_back(zuvo::sim::Fault("WlanDeleteProfile", 5, 1));
        return true;
    });
    EXPECT_EQ(driver.DeleteProfile(Ssid("Cafe")), 1);
    EXPECT_NE(StoredProfile(*zuvo::sim::Snapshot(), u"Cafe"), nullptr);
    std::vector<SProfileName> listed;
    EXPECT_EQ(driver.GetWindowsProfilesList(listed), 1u);
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(StoredProfile(*zuvo::sim::Snapshot(), u"Cafe"), nullptr);
    EXPECT_EQ(driver.GetWindowsProfilesList(listed), 0u);
}

TEST(DriverResource, TwoProfilesOfOneSsidListOnceAndCloseGivesEveryModeBack) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    AddStoredProfile(u"Cafe", "Cafe", false);
    AddStoredProfile(u"Cafe (2)", "Cafe", true);
    AddStoredProfile(u"Airport", "Airport", false);
    {
        DriverSession session;
        ASSERT_TRUE(session.Configured());
        // The driver runs with every profile manual.
        const auto model = zuvo::sim::Snapshot();
        for (const auto& p : model->profiles)
            EXPECT_TRUE(CWlanProfileXml::IsManual(zuvo::text::FromUtf8(p.xml))) << zuvo::text::ToUtf8(p.name);
        std::vector<SProfileName> listed;
        EXPECT_EQ(DriverSession::Driver().GetWindowsProfilesList(listed), 3u);
        // In the SSIDs' order: the greater byte first.
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(std::string(listed[0].m_ssid), "Cafe");
        EXPECT_EQ(std::string(listed[1].m_ssid), "Airport");
    }
    auto snap = zuvo::sim::Snapshot();
    const std::pair<std::u16string, bool> modes[] = {{u"Cafe", false}, {u"Cafe (2)", true}, {u"Airport", false}};
    for (const auto& [name, manual] : modes) {
        const zuvo::sim::Profile* p = StoredProfile(*snap, name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(CWlanProfileXml::IsManual(zuvo::text::FromUtf8(p->xml)), manual) << zuvo::text::ToUtf8(name);
    }
}

// --- Several threads -------------------------------------------------------

TEST(DriverResource, ProfileCallsAndTheCurrentAccessPointFromFourThreadsDuringScans) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    AddStoredProfile(u"Cafe", "Cafe", false);
    DriverSession session;
    ASSERT_TRUE(session.Configured());
    CDrvResource& driver = DriverSession::Driver();
    SAPInfo* ap = session.Find("02:00:00:00:01:01");
    ASSERT_NE(ap, nullptr);
    ASSERT_EQ(driver.Connect(ap, true, false, nullptr), 0);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread scanner([&] {
        for (int i = 0; i < 20; ++i) {
            driver.ScanRequest(512, SCAN_TYPE_START);
            driver.ScanRequest(512, SCAN_TYPE_COLLECT);
        }
        done = true;
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            const CSsid mine = Ssid("Caller" + std::to_string(t));
            while (!done) {
                if (driver.GetCurrRoamAP() != ap) ++failures;
                if (driver.CreateProfile(mine, CEncKey(), ENC_TYPE_NONE, AUTH_MODE_OPEN, ROUTER_TYPE_INFRASTRUCTURE) !=
                    0)
                    ++failures;
                std::vector<SProfileName> listed;
                if (driver.GetWindowsProfilesList(listed) == 0) ++failures;
                if (driver.DeleteProfile(mine) != 0) ++failures;
            }
        });
    scanner.join();
    for (auto& c : callers) c.join();
    EXPECT_EQ(failures, 0);
    std::vector<SProfileName> listed;
    driver.GetWindowsProfilesList(listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(std::string(listed[0].m_ssid), "Cafe");
}

// A reconfiguration enumerates the adapters again while the detectors, the
// measurements and the service's threads read the selected adapter: none of
// their calls may find it half made.
TEST(DriverResource, CallsFromOtherThreadsDuringReconfigurationsFindTheAdapterWhole) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(DriverMachine());
    if (!scenario.RunBody()) return;

    DriverSession session;
    ASSERT_TRUE(session.Configured());
    CDrvResource& driver = DriverSession::Driver();
    SAPInfo* ap = session.Find("02:00:00:00:01:01");
    ASSERT_NE(ap, nullptr);
    ASSERT_EQ(driver.Connect(ap, true, false, nullptr), 0);
    CMacAddr adapterMac;
    driver.GetLocalMacAddress(adapterMac);
    ASSERT_EQ(adapterMac.GetAsStdString(), Bssid("00:1b:77:10:20:30").GetAsStdString());

    constexpr int kCalls = 300;
    std::atomic<int> readersLeft{2};
    std::atomic<int> refreshes{0};
    std::atomic<int> failedRefreshes{0};
    std::atomic<int> lostAddress{0};
    std::atomic<int> lostCounters{0};
    std::atomic<int> lostMac{0};
    // Reconfigures until both readers are done, at least once.
    std::thread refresher([&] {
        do {
            if (driver.Refresh(false) != 0) ++failedRefreshes;
            ++refreshes;
        } while (readersLeft.load() > 0);
    });
    std::thread detector([&] {
        for (int i = 0; i < kCalls; ++i)
            if (!driver.IsConnectedWithIP()) ++lostAddress;
        --readersLeft;
    });
    std::thread measurement([&] {
        for (int i = 0; i < kCalls; ++i) {
            INT64 rx = 0, tx = 0;
            if (!driver.GetRxTxUsage(rx, tx)) ++lostCounters;
            CMacAddr mac;
            driver.GetLocalMacAddress(mac);
            if (mac.GetAsStdString() != adapterMac.GetAsStdString()) ++lostMac;
        }
        --readersLeft;
    });
    detector.join();
    measurement.join();
    refresher.join();
    EXPECT_GE(refreshes, 1);
    EXPECT_EQ(failedRefreshes, 0);
    EXPECT_EQ(lostAddress, 0);
    EXPECT_EQ(lostCounters, 0);
    EXPECT_EQ(lostMac, 0);
    EXPECT_TRUE(driver.IsConnectedWithIP());
}

}  // namespace driver_resource_test
