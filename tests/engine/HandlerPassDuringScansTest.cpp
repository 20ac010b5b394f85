// The running engine's HTTP handler makes its real passes over a captive
// portal (check threads, web client, the white list, the captive and login
// types of the joined record) while this test's thread merges scans into the
// knowledge base and stores topology answers for the joined record, as the
// scan thread and the Server Resource do. Every engine thread that reads the
// record's shared fields must do it under the knowledge base's lock or
// through a shared field: the ThreadSanitizer stage runs this scenario, where
// any other access is a report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CAPDatabase.h"
#include "CDatabaseManager.h"
#include "CMacAddr.h"
#include "CMachineProperty.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NRegEntries.h"
#include "SAPInfo.h"
#include "WiFiScanRecords.h"

namespace handler_pass_during_scans_test {

using zuvo::test::TraceKey;

constexpr unsigned char kDeskBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x07, 0x01};
// "Harbour" is a fragment of the shipped white list: the handler keeps the
// portal and goes on passing over it.
constexpr const char* kDeskName = "Harbour Desk";
// A pass's result, whatever it found.
const TraceKey kPassResult{5, 49, 8643, std::nullopt};

const char* const kMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Harbour Desk", "bssid": "02:00:00:00:07:01", "rssi": -40, "auth": "open", "cipher": "none",
     "world": "captive", "ip": "192.168.7.23", "mask": "255.255.255.0", "gateway": "192.168.7.1"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

// The joined access point as the machine's scans report it: each merge
// writes its name, encryption and marks again.
SWiFiApInfo ScanOfTheDesk() {
    SWiFiApInfo entry;
    std::memcpy(entry.m_ssid, kDeskName, std::strlen(kDeskName));
    std::memcpy(entry.m_bssid, kDeskBssid, sizeof kDeskBssid);
    entry.m_rssi = -40;
    entry.m_routerType = ROUTER_TYPE_INFRASTRUCTURE;
    entry.m_encType = ENC_TYPE_NONE;
    return entry;
}

// One merge and one topology answer for the record as the scan thread and
// the Server Resource store them: the network id, category and login type
// change from one answer to the next; the client address stays the lease's.
void MergeAndAnswer(unsigned round) {
    CAPDatabase& aps = CAPDatabase::GetInstance();
    SAPInfo* desk = aps.GetAPByMacAddr(CMacAddr(kDeskBssid), true);
    if (!desk) return;
    // Passed as the connected record: it never leaves the map in the merge.
    aps.StoreScanResults({ScanOfTheDesk()}, desk, {});
    {
        CAPInfoMapLocker hold;
        desk = aps.GetAPByMacAddr(CMacAddr(kDeskBssid), true);
        if (!desk) return;
        CApDataNewTopology& data = desk->m_apData;
        data.SetCNR(2000 + round % 5);
        data.SetCategory(static_cast<int>(round % 3));
        data.SetLoginType(static_cast<int>(round % 2));
        data.SetServiceType(1);
        data.SetClientIpAddr(u"192.168.7.23", 12);
        data.SetUpdatedOnResponse();
        aps.HandleTopologyResults(desk);
    }
}

TEST(HandlerPassDuringScans, TheRunningHandlersPassesMeetMergesAndTopologyAnswersWithoutARace) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kMachine);
    // The passes wait the HTTP delay in product time.
    scenario.TimeScale(4);
    if (!scenario.RunBody()) return;
    // Plain open networks are joined on the engine's own only with "Auto other" on.
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(zuvo::test::Eventually(
        [] {
            CAPInfoMapLocker hold;
            const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
            return ap && ap->m_topology.GetCNRSSID().GetAsStdString() == kDeskName;
        },
        std::chrono::seconds(60)));

    const size_t passesBefore = traces.Count(kPassResult);
    std::atomic<bool> done{false};
    std::atomic<unsigned> rounds{0};
    std::thread writer([&] {
        while (!done.load()) {
            MergeAndAnswer(rounds.load());
            ++rounds;
        }
    });
    // Two passes of the handler (each with its check threads) and enough
    // merges that they overlap many times; the deadline only ends a run
    // whose engine is stuck.
    const bool overlapped = zuvo::test::Eventually(
        [&] { return traces.Count(kPassResult) >= passesBefore + 2 && rounds.load() >= 100; },
        std::chrono::seconds(120));
    done = true;
    writer.join();
    EXPECT_TRUE(overlapped) << "passes " << traces.Count(kPassResult) - passesBefore << ", merges " << rounds.load();
    EXPECT_TRUE(engine.Stop());
}

}  // namespace handler_pass_during_scans_test
