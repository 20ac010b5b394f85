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
#include "CMacAddr.h"
#include "EngineMachines.h"
#include "EngineScenario.h"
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

}  // namespace hotspot_reads_during_scans_test
