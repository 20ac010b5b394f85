// The engine stopped at the moments when most of its threads are busy: right
// after a WISPr login (the measurements start, the bandwidth download held
// by a slow server) and right after a verification started (a check
// thread's request held by the world). Every registered thread leaves on
// the exit trigger each time, and the detectors leave in time for the
// driver object to be deleted. Each run is a fresh engine process of its
// own on the same machine, as a start of the service is.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "CAutoLoginData.h"
#include "CClassFactory.h"
#include "CMachineProperty.h"
#include "EngineRunner.h"
#include "EngineScenario.h"
#include "HotspotGatewayFixture.h"
#include "IZuvoHTTP.h"
#include "NRegEntries.h"
#include "TraceWatch.h"
#include "platform/MachineModel.h"
#include "platform/OutsideHosts.h"

namespace engine_stop_test {

using zuvo::test::TraceKey;

constexpr int kRuns = 20;
constexpr const char* kSpotBssid = "02:00:00:00:0d:01";
// The twelve hex digits the credential stores know the access point by.
constexpr const char* kSpotDigits = "020000000d01";

// One open access point whose world the scenario's gateway plays.
std::string OneSpotMachine(const std::string& world) {
    return std::string(R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Spot", "bssid": ")") +
           kSpotBssid + R"(", "rssi": -40, "auth": "open", "cipher": "none", "world": ")" + world + R"(",
     "ip": "192.168.7.23", "mask": "255.255.255.0", "gateway": "192.168.7.1",
     "neighbours": [{"ip": "192.168.7.1", "mac": "0a:00:00:00:00:01"},
                    {"ip": "192.168.7.5", "mac": "0a:00:00:00:00:05"}]}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";
}

// The bandwidth test file answers only after the test is over: a download
// started before the stop is still waiting for it.
bool HoldTheBandwidthFile() {
    zuvo::net::HostPort download;
    if (!zuvo::net::OutsideHostDefault(zuvo::net::hosts::kDownload, download)) return false;
    std::unique_ptr<IZuvoHTTP> http(dynamic_cast<IZuvoHTTP*>(CClassFactory::GetInterface(EInterfaceType::WebClient)));
    if (!http) return false;
    const std::u16string host(download.host.begin(), download.host.end());
    BYTE* body = nullptr;
    DWORD length = 0;
    const EZuvoHTTPReturnCode rc = http->SendHTTPReq(nullptr, eHTTPReqBody, host.c_str(), u"/_bigfile?mode=slow:30000",
                                                     nullptr, 80, nullptr, nullptr, 10000, nullptr, &body, &length,
                                                     false);
    delete[] body;
    return rc == eHTTPSuccess;
}

// Stops the engine and checks that nothing of it was left running: every
// registered thread left (EngineRunner fails the test otherwise) and both
// detectors left in time, so that the driver object was deleted.
void StopAndExpectEveryThreadGone(zuvo::test::EngineRunner& engine) {
    engine.Stop();
    EXPECT_TRUE(engine.Traces().Seen(TraceKey{3, 43, 338, std::nullopt})) << "the driver object was kept";
}

// Runs the body kRuns times, each in an engine process of its own on the
// same machine root, as the service starts again and again on one machine:
// before each run the simulated machine is put back as the scenario made it
// and the world's gateway is reset (nobody logged in, its test page open).
// The engine waits 10 s for the detectors to leave before it deletes the
// driver object: half a second of real time at the usual scale, in which a
// loaded machine may not even schedule them. At a quarter of real time the
// wait is 2.5 s, and a detector that ignores the exit trigger still misses it.
template <typename Body>
void EveryRun(zuvo::test::EngineScenario& scenario, const std::string& world,
              const zuvo::test::GatewayScenario& gateway, Body body) {
    scenario.TimeScale(4);
    if (zuvo::test::EngineScenario::InChild()) {
        body();
        return;
    }
    ASSERT_TRUE(scenario.Prepare());
    const zuvo::sim::Model made = zuvo::sim::Load();
    for (int run = 0; run < kRuns && !::testing::Test::HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(zuvo::sim::Update([&](zuvo::sim::Model& m) {
            m = made;
            return true;
        }));
        scenario.Gateway(world).SetScenario(gateway);
        scenario.RunBody();
    }
}

TEST(EngineStop, RightAfterAWisprLoginEveryThreadLeaves) {
    zuvo::test::EngineScenario scenario;
    const zuvo::test::GatewayScenario wispr{.page = "wispr302"};
    scenario.Machine(OneSpotMachine("wispr"));
    scenario.WithWorld("wispr", wispr);
    EveryRun(scenario, "wispr", wispr, [] {
        ASSERT_TRUE(HoldTheBandwidthFile());
        SAutoLoginElement element;
        element.SetBssid(kSpotDigits);
        element.SetSsid("Spot");
        CAutoLoginData& store = CAutoLoginData::GetInstance();
        store.SetElement(element);
        store.SetCredentials(kSpotDigits, "ann", "s3cr3t-pw", true);
        CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
        zuvo::test::EngineRunner engine;
        ASSERT_EQ(engine.Start(), ECINIT_OK);
        // The captive check found WISPr and the login succeeded.
        ASSERT_TRUE(engine.Traces().WaitFor(TraceKey{5, 49, 8663, std::vector<std::string>{"1", "1", "1"}}, 30000));
        StopAndExpectEveryThreadGone(engine);
    });
}

TEST(EngineStop, RightAfterAVerificationStartedEveryThreadLeaves) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(OneSpotMachine("internet"));
    EveryRun(scenario, "internet", zuvo::test::GatewayScenario{}, [&scenario] {
        const zuvo::test::GatewayControl world = scenario.Gateway("internet");
        world.HoldTestPage();
        CMachineProperty(u"Auto other", 1, true, NRegEntries::APP_PROP_PATH);
        zuvo::test::EngineRunner engine;
        ASSERT_EQ(engine.Start(), ECINIT_OK);
        // A check thread's request is on its way.
        ASSERT_TRUE(world.WaitForRequest("/test.html", 30000));
        StopAndExpectEveryThreadGone(engine);
    });
}

}  // namespace engine_stop_test
