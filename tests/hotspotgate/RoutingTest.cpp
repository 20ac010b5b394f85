// Where the captive-portal client's requests go: the test page names the
// service's web site as the product knows it, and the transport routes it
// as the platform's web requests are routed: the outside-hosts table
// first, then, on a simulated machine, the world behind the joined access
// point. Loopback destinations are never rerouted.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "CHotspotGateClient.h"
#include "HotspotGatewayFixture.h"
#include "HotspotTestBase.h"
#include "ScopedEnv.h"
#include "platform/MachineModel.h"

namespace zuvo::test {
namespace {

class Routing : public HotspotTest {
protected:
    // A machine with one Wi-Fi adapter, an access point whose world is the
    // gateway (its https listener too, when asked) and one without an uplink.
    void MakeMachine(const HotspotGatewayFixture& gw, bool withHttps = false) {
        std::string endpoint = Endpoint(gw);
        if (withHttps)
            endpoint = "{\"http\": \"" + endpoint + "\", \"https\": \"127.0.0.1:" + std::to_string(gw.HttpsPort()) +
                       "\"}";
        else endpoint = "\"" + endpoint + "\"";
        std::string scenario = R"({
          "adapters": [{"guid": "{5A2B3C4D-1E2F-4A5B-8C9D-0E1F2A3B4C5D}", "kind": "wifi", "mac": "00:1b:77:40:50:60"}],
          "accessPoints": [
            {"ssid": "Gate", "bssid": "02:00:00:00:0a:01", "world": "wispr"},
            {"ssid": "Dead", "bssid": "02:00:00:00:0b:01", "world": "none"}],
          "worlds": {"wispr": )" +
                               endpoint + R"(}
        })";
        std::string path = m_root.Path() + "/routing-scenario.json";
        std::ofstream(path) << scenario;
        std::string error;
        ASSERT_TRUE(zuvo::sim::LoadScenario(path, error)) << error;
    }

    // The gateway's "host:port".
    static std::string Endpoint(const HotspotGatewayFixture& gw) {
        std::string http = gw.HttpUrl("");
        http.erase(0, http.find("//") + 2);
        if (!http.empty() && http.back() == '/') http.pop_back();
        return http;
    }

    // Joins the access point with a lease (empty: leaves every network).
    static void Join(const std::string& bssid) {
        ASSERT_TRUE(zuvo::sim::Update([&](zuvo::sim::Model& m) {
            zuvo::sim::Adapter& a = m.adapters[0];
            a.state = 0;
            a.haveLease = false;
            if (bssid.empty()) return true;
            a.state = 3;
            zuvo::sim::ParseMac(bssid, a.bssid);
            a.haveLease = true;
            a.lease = {"10.2.0.100", "255.255.255.0", "10.2.0.1", "10.2.0.1", 1, 2};
            return true;
        }));
    }
};

TEST_F(Routing, TheTestPageReachesTheWorldOfTheJoinedAccessPointOrNothing) {
    HotspotGatewayFixture gw({.page = "wispr302"}, GatewaySite::LeaveAlone);
    MakeMachine(gw);
    struct Case {
        const char* bssid;  // empty: not joined
        const char* site;   // the web site's override; empty: none
        bool reached;
    } cases[] = {
        {"02:00:00:00:0a:01", "", true},
        {"02:00:00:00:0b:01", "", false},  // a world without an uplink
        {"", "", false},                   // no network
        // The table points the web site at loopback: no adapter carries it.
        {"02:00:00:00:0b:01", "gateway", true},
        {"", "gateway", true},
        // An override that cannot be read sends nothing anywhere.
        {"02:00:00:00:0a:01", "bad host:port", false},
    };
    const std::string endpoint = Endpoint(gw);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bssid) + " " + c.site);
        Join(c.bssid);
        const std::string site = std::string(c.site) == "gateway" ? endpoint : c.site;
        std::optional<ScopedEnv> override;
        if (!site.empty()) override.emplace("ZUVO_HOST_SITE", site);
        gw.SetScenario({.page = "wispr302"});
        std::string bssid = "00:11:22:33:55:" + std::to_string(10 + n++);
        CHotspotGateClient client;
        SCaptiveInfo info = client.GetCaptiveInfo(bssid.c_str(), "Gate");
        EXPECT_EQ(info.m_bWISPr, c.reached);
        EXPECT_EQ(info.m_loginURL, c.reached ? gw.HttpsUrl("/login") : "");
        const auto requests = gw.Requests();
        ASSERT_EQ(requests.size(), c.reached ? 1u : 0u);
        if (c.reached) {
            EXPECT_EQ(requests[0].target, "/test.html");
        }
    }
}

TEST_F(Routing, ALoginPageNamedByItsHostIsReachedThroughTheWorldsHttpsServer) {
    GatewayScenario scenario{.page = "wispr302"};
    scenario.loginHost = "login.routing.example";
    HotspotGatewayFixture gw(scenario, GatewaySite::LeaveAlone);
    MakeMachine(gw, true);
    Join("02:00:00:00:0a:01");
    CHotspotGateClient client;
    SCaptiveInfo info = client.GetCaptiveInfo("00:11:22:33:56:01", "Gate");
    ASSERT_TRUE(info.m_bWISPr);
    EXPECT_EQ(info.m_loginURL, "https://login.routing.example/login");
    // The name is checked against the gateway's certificate as it stands;
    // a login pinned to that host (in any ASCII case) goes ahead.
    client.RequireLoginHost("LOGIN.Routing.Example");
    EXPECT_TRUE(client.WISPrLogin("ann", "pw")) << static_cast<int>(client.GetLastError());
    EXPECT_EQ(client.GetLastError(), WISPR_NO_ERROR);
    const auto requests = gw.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().target.rfind("/login", 0), 0u);

    // Without a network the same login goes nowhere.
    Join("");
    gw.SetScenario(scenario);
    CHotspotGateClient offline;
    EXPECT_FALSE(offline.GetCaptiveInfo("00:11:22:33:56:02", "Gate").m_bWISPr);
    EXPECT_TRUE(gw.Requests().empty());
}

}  // namespace
}  // namespace zuvo::test
