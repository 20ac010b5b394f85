// The Server Resource builds its requests from the default access point on
// its own thread while the scan thread merges scans into the knowledge base,
// rewriting the same record's name and band under the knowledge base's lock.
// What a request takes from the record must be read under that lock too: the
// ThreadSanitizer stage runs these scenarios, where a read outside it is a
// report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CAPDatabase.h"
#include "CCommonDBman.h"
#include "CCoreInit.h"
#include "CDatabaseManager.h"
#include "CIPAddr.h"
#include "CMacAddr.h"
#include "CServerResource.h"
#include "CcmpFormat.h"
#include "EngineMachines.h"
#include "EngineScenario.h"
#include "SAPInfo.h"
#include "SDefaultApView.h"
#include "WiFiScanRecords.h"

namespace server_requests_during_scans_test {

constexpr unsigned char kJoinedBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x01, 0x01};
constexpr const char* kInfrastructureName = "CoffeeShop";
constexpr const char* kAdHocName = "PeerToPeer";

// The joined access point as one scan sees it. The scans alternate between
// an infrastructure network and an ad hoc one of another name on the same
// address, so that every field a request reads (name, band, and with the
// band whether the request leaves the network out) changes from one merge
// to the next.
SWiFiApInfo ScanOfTheJoined(bool adHoc) {
    SWiFiApInfo entry;
    const char* name = adHoc ? kAdHocName : kInfrastructureName;
    std::memcpy(entry.m_ssid, name, std::strlen(name));
    std::memcpy(entry.m_bssid, kJoinedBssid, sizeof kJoinedBssid);
    entry.m_rssi = -48;
    entry.m_routerType = adHoc ? ROUTER_TYPE_ADHOC : ROUTER_TYPE_INFRASTRUCTURE;
    return entry;
}

// Every request that reads the default access point: its type and name.
struct SServerRequest {
    WORD type;
    const char* what;
};

const SServerRequest kRequestsFromTheDefaultAp[] = {
    {NCcmp::CCMP_TYPE_ACCESS, "access request (name and address, none when ad hoc)"},
    {NCcmp::CCMP_TYPE_LOGIN, "login request (the topology, none when ad hoc)"},
    {NCcmp::CCMP_TYPE_CONNECTION_REPORT, "connection report (topology, client address, flags)"},
    {21, "connect (typed header's network id, name, address, flags)"},
    {24, "registration (typed header aware of ad hoc networks, flags)"},
    {19, "topology report (whether the default is ad hoc, which record is joined)"},
};

TEST(ServerRequestsDuringScans, ReadTheDefaultAccessPointUnderTheKnowledgeBasesLock) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    if (!scenario.RunBody()) return;

    // No engine runs: this thread plays the Server Resource's, another the
    // scan thread's. Every request goes to the scenario's server host, whose
    // web fixture refuses it: each is built in full, and its post takes a
    // round trip during which the scans go on, as they do on the wire.
    // The server host and port, as the engine's start sets them, before the
    // Server Resource reads its port.
    CCoreInit init;
    init.SetCoreValues();
    CCommonDBman::GetInstance().Config(init);
    CServerResource& server = CServerResource::GetInstance();
    const CIPAddr host = server.GetServerAddress(SERVER_DEFAULT, true);
    ASSERT_FALSE(host.IsEmpty());
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_ACCESS, host);
    CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_COMMUNICATION, host);
    CAPDatabase& aps = CAPDatabase::GetInstance();
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    aps.StoreScanResults({ScanOfTheJoined(false)}, nullptr, {});
    SAPInfo* joined = aps.GetAPByMacAddr(CMacAddr(kJoinedBssid), false);
    ASSERT_NE(joined, nullptr);
    modes.SetDefaultAP(joined);

    std::atomic<bool> done{false};
    std::atomic<unsigned> merges{0};
    std::thread scans([&] {
        // The joined record is in every scan and passed as the connected
        // one: it never leaves the map.
        for (bool adHoc = true; !done.load(); adHoc = !adHoc) {
            aps.StoreScanResults({ScanOfTheJoined(adHoc)}, modes.GetDefaultAP(), {});
            ++merges;
        }
    });

    unsigned rounds = 0;
    unsigned torn = 0;
    // Enough rounds and merges that the two threads overlap many times over;
    // the deadline only ends a run whose scan thread is stuck.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((rounds < 10 || merges.load() < 200) && std::chrono::steady_clock::now() < deadline) {
        for (const SServerRequest& request : kRequestsFromTheDefaultAp) {
            SCOPED_TRACE(request.what);
            server.SendRequest(request.type);
            // The copy a request reads is one merge's record: the ad hoc
            // band never comes with the infrastructure network's name.
            const SDefaultApView view = SDefaultApView::Take();
            ASSERT_TRUE(view.present);
            const std::string name = view.topology.GetCNRSSID().GetAsStdString();
            if (view.adHoc != (name == kAdHocName)) ++torn;
        }
        ++rounds;
    }
    done = true;
    scans.join();
    EXPECT_GE(rounds, 10u);
    EXPECT_GE(merges.load(), 200u);
    EXPECT_EQ(torn, 0u) << "a copy of the default access point mixed two merges";
}

}  // namespace server_requests_during_scans_test
