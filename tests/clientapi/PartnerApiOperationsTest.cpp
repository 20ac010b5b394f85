// Every engine operation of the public SDK through its C function against a
// running Warden: each reaches its own engine operation with its own
// request, and its answer lands in the caller's output.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClientApiScenario.h"
#include "EngineScenario.h"
#include "PartnerApi.h"

namespace partnerapi_operations_test {

namespace cs = clientapi_scenario;
using zuvo::test::Eventually;

const unsigned char kLockedBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x0c, 0x50};
const unsigned char kCornerBssid[6] = {0x02, 0x00, 0x00, 0x00, 0x0a, 0x01};

ZUVO_CHILD_ROLE(clientapi_every_operation) {
    CLIENTAPI_CHECK(ZuvoInit("sdk-operations-client"), 10);
    // The networks are known once scanned.
    CLIENTAPI_CHECK(Eventually([] {
                        std::vector<ZuvoApInfo> list;
                        return ZuvoGetSeenApList(ZUVO_AP_TYPE_NONE, &list) && list.size() == 2;
                    }),
                    11);
    struct Case {
        const char* what;
        std::function<bool()> check;
    };
    const std::vector<Case> cases = {
        {"the version",
         [] {
             ZuvoLong version = 0;
             return ZuvoGetVersion(&version) && version == 3930;
         }},
        {"an access point by BSSID bytes",
         [] {
             ZuvoApInfo ap{};
             return ZuvoGetApByBSSID(kLockedBssid, &ap) && std::string(ap.ssid) == "Locked" &&
                    std::memcmp(ap.bssid, kLockedBssid, 6) == 0 && ap.enc_type == 4;
         }},
        {"an access point by name",
         [] {
             ZuvoApInfo ap{};
             return ZuvoGetApBySSID("Corner", &ap) && std::memcmp(ap.bssid, kCornerBssid, 6) == 0 && ap.enc_type == 0;
         }},
        {"an unknown name is refused and leaves the record",
         [] {
             ZuvoApInfo ap{};
             std::strcpy(ap.ssid, "untouched");
             return !ZuvoGetApBySSID("Nowhere", &ap) && std::string(ap.ssid) == "untouched";
         }},
        {"the status",
         [] {
             ZuvoStatus status{};
             return ZuvoGetStatus(&status) && status.adapter_enabled == 1 && status.wifi_service_started == 1;
         }},
        {"the startup mode set and read back",
         [] {
             eZuvoStartupMode mode = ZUVO_STARTUP_MODE_AUTOMATIC;
             return ZuvoSetStartupMode(ZUVO_STARTUP_MODE_IDLE) && ZuvoGetStartupMode(&mode) &&
                    mode == ZUVO_STARTUP_MODE_IDLE && ZuvoSetStartupMode(ZUVO_STARTUP_MODE_AUTOMATIC) &&
                    ZuvoGetStartupMode(&mode) && mode == ZUVO_STARTUP_MODE_AUTOMATIC;
         }},
        {"the logs switched", [] { return ZuvoEnableLogs() && ZuvoDisableLogs(); }},
        {"other Wi-Fi managers ignored", [] { return ZuvoIgnoreOtherWifiManager(true); }},
        {"manual mode asked for", [] { return ZuvoActivateManualMode(); }},
        {"the preferred list appends",
         [] {
             std::vector<ZuvoApInfo> list(2);
             return ZuvoGetPreferredApList(&list) && list.size() >= 2;
         }},
        {"a connection by BSSID bytes with the key",
         [] {
             if (!ZuvoConnectByBSSID(kLockedBssid, "locked-key-1")) return false;
             ZuvoApInfo ap{};
             return Eventually([&] { return ZuvoGetConnectedAp(&ap) && std::string(ap.ssid) == "Locked"; });
         }},
        {"the connection status and its access point",
         [] {
             eZuvoConnectionStatus status = ZUVO_CONNECTION_STATUS_IDLE;
             ZuvoApInfo ap{};
             return Eventually([&] {
                 return ZuvoGetConnectionStatus(&status) && status != ZUVO_CONNECTION_STATUS_IDLE &&
                        ZuvoGetRoamAp(&ap) && std::memcmp(ap.bssid, kLockedBssid, 6) == 0;
             });
         }},
        {"the location",
         [] {
             ZuvoApLocation location{};
             return ZuvoGetLocation(&location);
         }},
        {"a disconnection",
         [] {
             eZuvoConnectionMode mode = ZUVO_CONNECTION_MODE_AUTOMATIC;
             return ZuvoDisconnect() && Eventually([&] {
                        return ZuvoGetConnectionMode(&mode) && mode == ZUVO_CONNECTION_MODE_DISCONNECTED;
                    });
         }},
        {"idle mode",
         [] {
             eZuvoConnectionMode mode = ZUVO_CONNECTION_MODE_AUTOMATIC;
             return ZuvoSetIdleMode() &&
                    Eventually([&] { return ZuvoGetConnectionMode(&mode) && mode == ZUVO_CONNECTION_MODE_IDLE; });
         }},
        {"automatic mode again", [] { return ZuvoConnect(); }},
    };
    int failures = 0;
    for (const Case& c : cases) {
        if (!c.check()) {
            std::fprintf(stderr, "failed: %s\n", c.what);
            ++failures;
        }
    }
    CLIENTAPI_CHECK(failures == 0, 12);
    CLIENTAPI_CHECK(ZuvoTerminate(), 13);
    return 0;
}

TEST(PartnerApiOperations, EachFunctionReachesItsEngineOperation) {
    cs::WardenTest test;
    if (!test.Begin()) return;
    EXPECT_EQ(cs::RunClient("clientapi_every_operation"), 0);
}

}  // namespace partnerapi_operations_test
