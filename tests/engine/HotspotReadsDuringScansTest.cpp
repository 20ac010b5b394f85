// The HTTP handler thread, its check threads and the device-counting threads
// read the default access point's record while the scan thread merges scans
// into the knowledge base (name, encryption, preferred and profile marks)
// and the Server Resource stores topology results into it (network id,
// category, login type, client address), both under the knowledge base's
// lock. What the handler's actions read or write in the record must be
// under that lock too: the ThreadSanitizer stage runs these scenarios, where
// an access outside it is a report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "CAPDatabase.h"
#include "CDatabaseManager.h"
#include "CDeviceCount.h"
#include "CHotspotHandling.h"
#include "CMachineProperty.h"
#include "CMacAddr.h"
#include "EngineMachines.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NRegEntries.h"
#include "SAPInfo.h"
#include "WiFiScanRecords.h"

namespace hotspot_reads_during_scans_test {

constexpr unsigned char kJoinedBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x02, 0x01};
constexpr const char* kOpenName = "Harbour";
constexpr const char* kLockedName = "HarbourStaff";

// The joined access point as one scan sees it: the scans alternate between
// an open network and an encrypted one of another name on the same address,
// so that the name, the encryption and the preferred and profile marks are
// written by every merge.
SWiFiApInfo ScanOfTheJoined(bool locked) {
    SWiFiApInfo entry;
    const char* name = locked ? kLockedName : kOpenName;
    std::memcpy(entry.m_ssid, name, std::strlen(name));
    std::memcpy(entry.m_bssid, kJoinedBssid, sizeof kJoinedBssid);
    entry.m_rssi = -50;
    entry.m_routerType = ROUTER_TYPE_INFRASTRUCTURE;
    entry.m_encType = locked ? ENC_TYPE_AES : ENC_TYPE_NONE;
    return entry;
}

// A topology answer for the joined record as the Server Resource stores it:
// the network id, the category and the login type change from one to the
// next. The category keeps the disclaimer check from going on to the
// engine's state, and the empty client address ends a counting thread
// before it probes the network.
void StoreTopologyAnswer(SAPInfo* joined, unsigned round) {
    CAPDatabase& aps = CAPDatabase::GetInstance();
    {
        CAPInfoMapLocker hold;
        CApDataNewTopology& data = joined->m_apData;
        data.SetCNR(1000 + round % 7);
        data.SetCategory(1 + static_cast<int>(round % 3));
        data.SetLoginType(static_cast<int>(round % 2));
        data.SetClientIpAddr(u"", 0);
        data.SetUpdatedOnResponse();
    }
    aps.HandleTopologyResults(joined);
}

// A thread that repeats a step until the scope it was made in ends, however
// that scope is left (a failed assertion included).
class CRepeatingThread {
public:
    explicit CRepeatingThread(std::function<void()> step)
        : m_thread([this, step = std::move(step)] {
              while (!m_done.load()) {
                  step();
                  ++m_rounds;
              }
          }) {}
    ~CRepeatingThread() { Stop(); }
    CRepeatingThread(const CRepeatingThread&) = delete;
    CRepeatingThread& operator=(const CRepeatingThread&) = delete;
    void Stop() {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
    }
    unsigned Rounds() const { return m_rounds.load(); }

private:
    std::atomic<bool> m_done{false};
    std::atomic<unsigned> m_rounds{0};
    std::thread m_thread;
};

// Every action of the handler on the default access point's record that the
// merges and the topology results race with: what it reads or writes.
struct SRecordAction {
    const char* what;
    std::function<void(SAPInfo*)> run;
};

TEST(HotspotReadsDuringScans, TheHandlersActionsTakeTheRecordsFieldsUnderTheKnowledgeBasesLock) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;

    // No engine runs: this thread plays the HTTP handler's (and a counting
    // thread's), another the scan thread's and the Server Resource's.
    CAPDatabase& aps = CAPDatabase::GetInstance();
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    aps.StoreScanResults({ScanOfTheJoined(false)}, nullptr, {});
    SAPInfo* joined = aps.GetAPByMacAddr(CMacAddr(kJoinedBssid), false);
    ASSERT_NE(joined, nullptr);
    modes.SetDefaultAP(joined);

    const SRecordAction actions[] = {
        {"the disclaimer check (name, encryption, preferred and profile marks, category)",
         [](SAPInfo* ap) { CHotspotHandling::CheckDisclaimer(ap); }},
        {"the stored credentials' look-up (name)",
         [](SAPInfo* ap) {
             std::string user, password;
             bool valid = false;
             CHotspotHandling::GetAPCredentials(ap, "http://gateway.example/login?x=1", user, password, valid);
         }},
        {"whether the user may be asked for credentials (portal and login type)",
         [](SAPInfo* ap) { CHotspotHandling::CanAskCredentials(ap); }},
        {"the accept-terms mark (writes the login type)",
         [](SAPInfo* ap) { CHotspotHandling::AcceptTermsDetected(ap); }},
        {"the spot dump (name, subnet, gateway)", [](SAPInfo* ap) { CDeviceCount::WriteSpotDump(ap, 3); }},
        // A generation no count has: the thread writes no slot.
        {"a counting thread's addresses (client address, gateway)",
         [](SAPInfo*) { CDeviceCount::Count(1, 0xFFFFFFu); }},
    };

    // The joined record is in every scan and passed as the connected one:
    // it never leaves the map.
    unsigned round = 0;
    CRepeatingThread writers([&] {
        aps.StoreScanResults({ScanOfTheJoined(round % 2 == 0)}, joined, {});
        StoreTopologyAnswer(joined, round);
        ++round;
    });

    unsigned rounds = 0;
    // Enough rounds and merges that the two threads overlap many times over;
    // the deadline only ends a run whose writing thread is stuck.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((rounds < 20 || writers.Rounds() < 200) && std::chrono::steady_clock::now() < deadline) {
        for (const SRecordAction& action : actions) {
            SCOPED_TRACE(action.what);
            action.run(joined);
        }
        ++rounds;
    }
    writers.Stop();
    EXPECT_GE(rounds, 20u);
    EXPECT_GE(writers.Rounds(), 200u);
    // The record is still the joined one, named as one of the two scans.
    CAPInfoMapLocker hold;
    EXPECT_EQ(modes.GetDefaultAP(), joined);
    const std::string name = joined->m_topology.GetCNRSSID().GetAsStdString();
    EXPECT_TRUE(name == kOpenName || name == kLockedName) << name;
}

// One open network with internet behind it and three devices besides the
// gateway on its range, which the engine joins on its own.
constexpr const char* kCafeMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Cafe", "bssid": "02:00:00:00:07:01", "rssi": -40, "auth": "open", "cipher": "none",
     "world": "internet", "ip": "192.168.7.23", "mask": "255.255.255.0", "gateway": "192.168.7.1",
     "neighbours": [
      {"ip": "192.168.7.1", "mac": "0a:00:00:00:00:01"},
      {"ip": "192.168.7.5", "mac": "0a:00:00:00:00:05"},
      {"ip": "192.168.7.23", "mac": "00:1b:77:10:20:30"},
      {"ip": "192.168.7.40", "mac": "0a:00:00:00:00:40"}]}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
constexpr unsigned char kCafeBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x07, 0x01};

// The handler's quick pass that found the internet, a pass's result, and the
// measurement session's internet and device-count events.
const zuvo::test::TraceKey kQuickInternetReads{5, 49, 8643, std::vector<std::string>{"1", "1", "1", "1"}};
const zuvo::test::TraceKey kPassResultReads{5, 49, 8643, std::nullopt};
const zuvo::test::TraceKey kInternetEventReads{0, 342, 4211, std::nullopt};
const zuvo::test::TraceKey kDeviceCountEventReads{0, 342, 4217, std::nullopt};

TEST(HotspotReadsDuringScans, APassOnTheRunningEngineCopiesTheJoinedRecordWhileScansAreMerged) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kCafeMachine);
    // The quick pass waits the HTTP delay for the test page's real answer.
    scenario.TimeScale(4);
    if (!scenario.RunBody()) return;
    // Plain open networks are joined on the engine's own only with "Auto other" on.
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();

    // Besides the engine's own scans, this thread merges the joined access
    // point's scan over and over: its name, band, encryption and preferred
    // and profile marks are rewritten while the check threads, the pass's
    // decision, the disclaimer check, the internet event and the spot dump
    // read them.
    CAPDatabase& aps = CAPDatabase::GetInstance();
    SWiFiApInfo cafe;
    std::memcpy(cafe.m_ssid, "Cafe", 4);
    std::memcpy(cafe.m_bssid, kCafeBssid, sizeof kCafeBssid);
    cafe.m_rssi = -40;
    cafe.m_routerType = ROUTER_TYPE_INFRASTRUCTURE;
    cafe.m_encType = ENC_TYPE_NONE;
    CRepeatingThread scans([&] {
        aps.StoreScanResults({cafe}, nullptr, {});
        std::this_thread::yield();
    });

    ASSERT_TRUE(traces.WaitFor(kQuickInternetReads, 30000));
    EXPECT_TRUE(traces.WaitFor(kInternetEventReads));
    // The device count the first pass started is written to the spot dump by a later one.
    EXPECT_TRUE(traces.WaitFor(kDeviceCountEventReads, 30000));
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        size_t quick = 0;
        for (const auto& record : traces.Records())
            if (zuvo::test::TraceWatch::Matches(record, kPassResultReads) && !record.payload.empty() &&
                record.payload[0] == "1")
                ++quick;
        return quick >= 3;
    }));
    scans.Stop();
    EXPECT_GT(scans.Rounds(), 0u);
    // Every pass found the internet, as without the merges.
    for (const auto& record : traces.Records()) {
        if (zuvo::test::TraceWatch::Matches(record, kPassResultReads)) {
            EXPECT_EQ(record.payload, (std::vector<std::string>{"1", "1", "1", "1"}));
        }
    }
    EXPECT_TRUE(engine.Stop());
}

}  // namespace hotspot_reads_during_scans_test
