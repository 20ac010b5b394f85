// The running engine's connection manager joins one network after another
// (its candidate's name, aging and premium mark read for each decision, the
// driver resource writing each lease's gateway, mask and client address)
// while this test's thread merges scans into the knowledge base, stores
// topology answers for both records and reads their leases, as the scan
// thread, the Server Resource and the server requests' copies do. Every side
// must take the records' shared fields under the knowledge base's lock: the
// ThreadSanitizer stage runs this scenario, where any other access is a
// report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CA2CMsg.h"
#include "CA2CSelAPConReq.h"
#include "CAPDatabase.h"
#include "CDatabaseManager.h"
#include "CMacAddr.h"
#include "CMachineProperty.h"
#include "EngineHold.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "Eventually.h"
#include "NRegEntries.h"
#include "SAPInfo.h"
#include "TraceWatch.h"
#include "WiFiScanRecords.h"

namespace connections_during_scans_test {

using zuvo::test::TraceKey;

struct SNetwork {
    const char* name;
    unsigned char bssid[6];
};
const SNetwork kNetworks[2] = {{"NetA", {0x02, 0x00, 0x00, 0x00, 0x0a, 0x01}},
                               {"NetB", {0x02, 0x00, 0x00, 0x00, 0x0b, 0x01}}};

const char* const kMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "NetA", "bssid": "02:00:00:00:0a:01", "rssi": -40, "auth": "open", "cipher": "none",
     "ip": "192.168.10.23", "mask": "255.255.255.0", "gateway": "192.168.10.1"},
    {"ssid": "NetB", "bssid": "02:00:00:00:0b:01", "rssi": -50, "auth": "open", "cipher": "none",
     "ip": "192.168.11.23", "mask": "255.255.0.0", "gateway": "192.168.11.1"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

// The connection manager's connect decision, naming its candidate, and the
// end of a connection with its address.
TraceKey ConnectingTo(const char* name) { return TraceKey{4, 40, 257, std::vector<std::string>{name}}; }
const TraceKey kConnected{4, 40, 193, std::nullopt};

SWiFiApInfo ScanOf(const SNetwork& n) {
    SWiFiApInfo entry;
    std::memcpy(entry.m_ssid, n.name, std::strlen(n.name));
    std::memcpy(entry.m_bssid, n.bssid, sizeof n.bssid);
    entry.m_rssi = -45;
    entry.m_routerType = ROUTER_TYPE_INFRASTRUCTURE;
    entry.m_encType = ENC_TYPE_NONE;
    return entry;
}

// One merge of both networks, a topology answer for each (network id,
// category, service and login type change from one answer to the next) and
// a read of each lease, as the engine's other threads make them.
unsigned MergeAnswerAndReadLeases(unsigned round) {
    CAPDatabase& aps = CAPDatabase::GetInstance();
    // Passed as the connected record: it never leaves the map in the merge.
    SAPInfo* joined = CDatabaseManager::GetInstance().GetDefaultAP();
    aps.StoreScanResults({ScanOf(kNetworks[0]), ScanOf(kNetworks[1])}, joined, {});
    unsigned leases = 0;
    for (const SNetwork& n : kNetworks) {
        CAPInfoMapLocker hold;
        SAPInfo* ap = aps.GetAPByMacAddr(CMacAddr(n.bssid), true);
        if (!ap) continue;
        CApDataNewTopology& data = ap->m_apData;
        data.SetCNR(3000 + round % 7);
        data.SetCategory(static_cast<int>(round % 3));
        data.SetServiceType(static_cast<int>(round % 2));
        data.SetLoginType(static_cast<int>((round / 2) % 2));
        data.SetUpdatedOnResponse();
        aps.HandleTopologyResults(ap);
        if (static_cast<ULONG>(ap->m_connectivity.GetClientIPAddress()) != 0 ||
            static_cast<ULONG>(ap->m_topology.GetDefaultGW()) != 0 ||
            static_cast<ULONG>(ap->m_topology.GetSubnetMask()) != 0)
            ++leases;
    }
    return leases;
}

TEST(ConnectionsDuringScans, TheManagersDecisionsAndTheLeasesMeetMergesAndTopologyAnswersWithoutARace) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kMachine);
    if (!scenario.RunBody()) return;
    CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
    zuvo::test::EngineRunner engine;
    ASSERT_EQ(engine.Start(), ECINIT_OK);
    // No verification pass gives a network up in the middle of a join.
    zuvo::test::HoldHttpHandler();
    zuvo::test::TraceWatch& traces = engine.Traces();
    ASSERT_TRUE(traces.WaitFor(kConnected));

    std::atomic<bool> done{false};
    std::atomic<unsigned> rounds{0}, leases{0};
    std::thread others([&] {
        while (!done.load()) {
            leases += MergeAnswerAndReadLeases(rounds.load());
            ++rounds;
        }
    });
    constexpr int kJoins = 12;
    // Joins asked by the user, each its decisions and its lease, with
    // the merges running all the while.
    for (int join = 0; join < kJoins; ++join) {
        const SNetwork& next = kNetworks[(join + 1) % 2];
        const size_t connectedBefore = traces.Count(kConnected);
        engine.PostA2C(new CA2CMsg(A2C_SelAPConReq, new CA2CSelAPConReq(CMacAddr(next.bssid))));
        EXPECT_TRUE(traces.WaitFor(ConnectingTo(next.name))) << next.name;
        EXPECT_TRUE(zuvo::test::Eventually([&] { return traces.Count(kConnected) > connectedBefore; },
                                           std::chrono::seconds(60)))
            << next.name;
    }
    done = true;
    others.join();
    EXPECT_GT(rounds.load(), 0u);
    EXPECT_GT(leases.load(), 0u) << "no lease was read while the joins ran";
    EXPECT_TRUE(engine.Stop());
}

}  // namespace connections_during_scans_test
