// The engine harness's worlds: every scenario with a machine has the
// "internet" world played by a gateway, and the worlds its access points
// (or the test) name besides, each with its page or the test's scenario; a
// world the scenario names itself keeps its server. The body reaches each
// gateway, and so does the parent.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "CClassFactory.h"
#include "EngineScenario.h"
#include "IProperty.h"
#include "LibCURLTransport.h"
#include "platform/Internet.h"
#include "platform/MachineModel.h"
#include "platform/Uplink.h"
#include "NRegEntries.h"

namespace world_gateways_test {

constexpr char kWorldsWifiGuid[] = "{3A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}";

std::string WorldsMachine() {
    return std::string(R"({
      "adapters": [{"guid": ")") +
           kWorldsWifiGuid + R"(", "kind": "wifi", "mac": "00:1b:77:40:50:60"}],
      "accessPoints": [
        {"ssid": "Open", "bssid": "02:00:00:00:41:01"},
        {"ssid": "Spot", "bssid": "02:00:00:00:41:02", "world": "wispr"},
        {"ssid": "Desk", "bssid": "02:00:00:00:41:03", "world": "captive"}],
      "worlds": {"captive": "127.0.0.1:9"}
    })";
}

// Joins the adapter to an access point with a lease, as an association would.
void JoinWorldsAp(const std::string& bssid) {
    ASSERT_TRUE(zuvo::sim::Update([&](zuvo::sim::Model& m) {
        zuvo::sim::Adapter& a = m.adapters[0];
        a.state = 3;
        zuvo::sim::ParseMac(bssid, a.bssid);
        a.haveLease = true;
        a.lease = {"10.4.0.100", "255.255.255.0", "10.4.0.1", "10.4.0.1", 1, 2};
        return true;
    }));
}

// GETs the outside test page through the machine; the status, or the
// WinINet error.
DWORD GetOutsideTestPage() {
    CInternetSession session(u"Zuvo");
    try {
        std::unique_ptr<CHttpConnection> c(session.GetHttpConnection(u"site.example", 80));
        std::unique_ptr<CHttpFile> f(c->OpenRequest(CHttpConnection::HTTP_VERB_GET, u"/test.html", nullptr, 1, nullptr,
                                                    nullptr, INTERNET_FLAG_NO_AUTO_REDIRECT));
        f->SendRequest();
        DWORD status = 0;
        f->QueryInfoStatusCode(status);
        return status;
    } catch (const CInternetException& e) {
        return e.m_dwError;
    }
}

// The test CA the scenario's gateways are signed by, as the machine setting
// names it for the product.
std::string TrustedCaFile() {
    std::unique_ptr<IBaseInt> base(CClassFactory::GetInterface(EInterfaceType::MachineProperty));
    auto* prop = dynamic_cast<IProperty*>(base.get());
    if (!prop) return {};
    char16_t buffer[1024] = {};
    if (!prop->ReadS(NRegEntries::APP_PROP_PATH, u"Captive CA File", buffer, 1024, nullptr)) return {};
    std::string path;
    for (const char16_t* p = buffer; *p; ++p) path.push_back(static_cast<char>(*p));
    return path;
}

// GETs an https URL as the product's libcurl transfers reach the outside:
// every connection to the world's server for https, the certificate
// verified against the trusted CA for the URL's host.
CURLcode HttpsThroughTheWorld(const std::string& url, std::string& body) {
    const std::string rule = zuvo::sim::WorldConnectTo(zuvo::sim::CurrentUplink(), true);
    const std::string ca = TrustedCaFile();
    CURL* curl = curl_easy_init();
    if (!curl) return CURLE_FAILED_INIT;
    curl_slist* route = curl_slist_append(nullptr, rule.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, route);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 20000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(route);
    return rc;
}

TEST(WorldGateways, EachWorldOfTheMachineIsPlayedByItsGateway) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(WorldsMachine());
    scenario.WithWorld("terms");
    // A world's gateway started with a scenario of the test's own.
    scenario.WithWorld("wispr", {.page = "wispr302", .loginHost = "login.trustive.example"});
    if (!scenario.RunBody()) {
        // The parent sees what the body's requests did at the gateways.
        if (!zuvo::test::EngineScenario::InChild()) {
            EXPECT_TRUE(scenario.Gateway("internet").WaitForRequest("/test.html", 0));
            EXPECT_TRUE(scenario.Gateway("terms").WaitForRequest("/test.html", 0));
        }
        return;
    }

    // The scenario's own server for "captive" is kept; no gateway plays it.
    auto model = zuvo::sim::Snapshot();
    EXPECT_EQ(model->worlds.at("captive").http, "127.0.0.1:9");
    EXPECT_EQ(model->worlds.at("captive").https, "");
    EXPECT_THROW(scenario.Gateway("captive"), std::runtime_error);
    EXPECT_THROW(scenario.Gateway("none"), std::runtime_error);

    struct Case {
        const char* world;
        const char* bssid;  // the access point that stands before it
        DWORD status;       // the outside test page's answer there
    };
    const Case cases[] = {
        {"internet", "02:00:00:00:41:01", 200},  // open
        {"wispr", "02:00:00:00:41:02", 302},     // redirected to the gateway's portal
        {"terms", "02:00:00:00:41:01", 302},     // redirected to the terms form
    };
    for (const Case& c : cases) {
        zuvo::test::GatewayControl gateway = scenario.Gateway(c.world);
        EXPECT_EQ(model->worlds.at(c.world),
                  (zuvo::sim::WorldServers{"127.0.0.1:" + std::to_string(gateway.HttpPort()),
                                           "127.0.0.1:" + std::to_string(gateway.HttpsPort())}))
            << c.world;
        if (std::string(c.world) == "terms") {
            // The test moves the access point into a world no access point had.
            ASSERT_TRUE(zuvo::sim::Update([](zuvo::sim::Model& m) {
                m.accessPoints[0].world = "terms";
                return true;
            }));
        }
        JoinWorldsAp(c.bssid);
        EXPECT_EQ(GetOutsideTestPage(), c.status) << c.world;
        EXPECT_TRUE(gateway.WaitForRequest("/test.html", 0)) << c.world;
    }
    LibCURLTransport transport;
    std::string headers, body;
    ASSERT_TRUE(transport.SetGet(scenario.Gateway("wispr").HttpUrl("/portal")));
    ASSERT_TRUE(transport.Perform(headers, body, nullptr));
    EXPECT_NE(body.find("<LoginURL>https://login.trustive.example/login?"), std::string::npos) << body;

    // Behind the WISPr access point an https URL of the login host reaches
    // the gateway's https server, whose certificate names that host.
    JoinWorldsAp("02:00:00:00:41:02");
    std::string logoff;
    EXPECT_EQ(HttpsThroughTheWorld("https://login.trustive.example/logoff", logoff), CURLE_OK);
    EXPECT_NE(logoff.find("<MessageType>130</MessageType>"), std::string::npos) << logoff;
    EXPECT_TRUE(scenario.Gateway("wispr").WaitForRequest("/logoff", 0));
}

TEST(WorldGateways, AMachineWithoutOtherWorldsStartsOnlyTheInternet) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(std::string(R"({"adapters": [{"guid": ")") + kWorldsWifiGuid +
                     R"(", "kind": "wifi", "mac": "00:1b:77:40:50:61"}],
                     "accessPoints": [{"ssid": "Dead", "bssid": "02:00:00:00:42:01", "world": "none"}]})");
    if (!scenario.RunBody()) return;
    auto model = zuvo::sim::Snapshot();
    ASSERT_EQ(model->worlds.size(), 1u);
    EXPECT_EQ(model->worlds.at("internet").http,
              "127.0.0.1:" + std::to_string(scenario.Gateway("internet").HttpPort()));
    for (const char* world : {"captive", "wispr", "terms", "none"})
        EXPECT_THROW(scenario.Gateway(world), std::runtime_error) << world;
    // Behind "none" nothing answers, whatever the gateways.
    JoinWorldsAp("02:00:00:00:42:01");
    EXPECT_EQ(GetOutsideTestPage(), static_cast<DWORD>(ERROR_INTERNET_NAME_NOT_RESOLVED));
}

}  // namespace world_gateways_test
