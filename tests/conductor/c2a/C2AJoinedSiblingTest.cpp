// A network of two access points joined through its weaker one, end to end:
// Warden runs as the service of the test's machine with the binary's Java
// peer as its servers; a client process of this binary starts both SDKs and
// Conductor in the desktop's order on a window of its own and joins the
// network through the public SDK. The engine gives both access points the
// connected state; over the list refreshes that follow, the model holds the
// network as one record, the same one, with the joined access point's
// address and signal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "C2ADesktop.h"
#include "C2ASlotRecorder.h"
#include "CConductorDatabase.h"
#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "PartnerApi.h"
#include "RunProgram.h"
#include "SGuiAPInfo.h"
#include "SharedServerPeer.h"

namespace c2a_joined_sibling_test {

namespace cs = clientapi_scenario;
using zuvo::test::C2ADesktop;
using zuvo::test::Eventually;

// "Twin Net" of a strong access point (-50 dBm, signal 7.0) and a weak one
// (-75 dBm, signal 3.25); the strong one comes into range once the network
// is joined through the weak one.
constexpr const char* kTwinMachine = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Twin Net", "bssid": "02:00:00:00:0d:01", "rssi": -50, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "twin-key-1", "world": "internet", "inRange": false},
    {"ssid": "Twin Net", "bssid": "02:00:00:00:0d:02", "rssi": -75, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "twin-key-1", "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
constexpr unsigned char kStrong[6] = {0x02, 0x00, 0x00, 0x00, 0x0d, 0x01};
constexpr unsigned char kWeak[6] = {0x02, 0x00, 0x00, 0x00, 0x0d, 0x02};
constexpr float kWeakSignal = 3.25f;
// List refreshes watched once the network is joined.
constexpr size_t kRefreshes = 4;

const char* StepOfJoinedSibling(int code) {
    switch (code) {
    case 0: return "every step held";
    case 10: return "the SDKs' sessions and the window's binding";
    case 20: return "the network joined through its weak access point";
    case 21: return "the strong access point in range and seen by the engine";
    case 31: return "the network listed once at every look";
    case 32: return "the listed record is the weak access point's, with its signal";
    case 33: return "the listed record stays the same record";
    case 34: return "four list refreshes after the join";
    case 40: return "the desktop's exit order left no thread";
    default: return "the client did not run to its end";
    }
}

ZUVO_CHILD_ROLE(c2a_joined_sibling_desktop) {
    zuvo::test::C2ASlotRecorder slots;
    C2ADesktop desktop;
    CLIENTAPI_CHECK(C2ADesktop::Open(), 10);
    CLIENTAPI_CHECK(desktop.Bind(slots), 10);

    CLIENTAPI_CHECK(Eventually(
                        [] {
                            ZuvoApInfo ap{};
                            return ZuvoGetApByBSSID(kWeak, &ap);
                        },
                        std::chrono::seconds(60)),
                    20);
    CLIENTAPI_CHECK(ZuvoConnectByBSSID(kWeak, "twin-key-1"), 20);
    CLIENTAPI_CHECK(Eventually(
                        [] {
                            ZuvoApInfo ap{};
                            return ZuvoGetConnectedAp(&ap) && std::memcmp(ap.bssid, kWeak, sizeof kWeak) == 0;
                        },
                        std::chrono::seconds(60)),
                    20);

    CLIENTAPI_CHECK(
        zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/zuvo-machine", "ap-range", "02:00:00:00:0d:01", "in"})
                .exitCode == 0,
        21);
    CLIENTAPI_CHECK(Eventually(
                        [] {
                            ZuvoApInfo ap{};
                            return ZuvoGetApByBSSID(kStrong, &ap);
                        },
                        std::chrono::seconds(60)),
                    21);

    // Each list refresh reaches the window after the model's rebuild; the
    // model is looked at between them until enough have come.
    const size_t from = desktop.C2ACount();
    const auto refreshes = [&] {
        size_t n = 0;
        for (int type : desktop.Types(from)) n += type == 1 ? 1 : 0;
        return n;
    };
    CConductorDatabase& db = CConductorDatabase::GetInstance();
    const CMacAddr weak(kWeak);
    LONG key = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (refreshes() < kRefreshes && std::chrono::steady_clock::now() < deadline) {
        std::vector<CRefCountPtr<SGuiAPInfo>> records;
        db.GetGuiApInfoList(records);
        std::vector<CRefCountPtr<SGuiAPInfo>> twins;
        for (const auto& ap : records)
            if (ap->m_ssid.GetAsStdString() == "Twin Net") twins.push_back(ap);
        if (!twins.empty()) {
            CLIENTAPI_CHECK(twins.size() == 1, 31);
            auto hold = db.Hold();
            const SGuiAPInfo& twin = *twins[0];
            // Before the join shows in the model, the strong one may be listed.
            if (twin.m_connectionState == 5) {
                std::fprintf(stderr, "listed: key %ld, signal %.2f, %s\n", static_cast<long>(twin.GetKey()),
                             static_cast<double>(twin.m_normalRssi), twin.m_bssid == weak ? "weak" : "strong");
                if (!(twin.m_bssid == weak)) {
                    ZuvoApInfo joined{};
                    ZuvoGetConnectedAp(&joined);
                    std::fprintf(stderr, "the engine is joined to %s\n",
                                 std::memcmp(joined.bssid, kWeak, sizeof kWeak) == 0 ? "the weak one" : "another");
                }
                CLIENTAPI_CHECK(twin.m_bssid == weak && twin.m_normalRssi == kWeakSignal, 32);
                CLIENTAPI_CHECK(key == 0 || twin.GetKey() == key, 33);
                key = twin.GetKey();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CLIENTAPI_CHECK(refreshes() >= kRefreshes && key != 0, 34);

    CLIENTAPI_CHECK(C2ADesktop::Exit(), 40);
    return 0;
}

TEST(C2AJoinedSibling, ANetworkJoinedThroughItsWeakAccessPointIsListedOnceWithThatOnesSignal) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kTwinMachine);
    scenario.StartupMode(1);
    if (!zuvo::test::UseSharedServerPeer(scenario)) return;
    if (!scenario.RunBody()) return;

    cs::WardenCleanup cleanup;
    ASSERT_TRUE(cs::RegisterWarden());
    ASSERT_TRUE(cs::StartWarden());
    zuvo::test::ChildProcess client("c2a_joined_sibling_desktop");
    const int code = client.Wait();
    SCOPED_TRACE(StepOfJoinedSibling(code));
    EXPECT_EQ(code, 0);
}

}  // namespace c2a_joined_sibling_test
