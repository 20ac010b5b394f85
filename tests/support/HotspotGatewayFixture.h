// The loopback hotspot gateway (tests/fixtures/hotspot-gateway/gateway.py)
// as a C++ object: started with one scenario on 127.0.0.1, with an https
// listener whose certificate a test CA made at run time signs. The
// constructor points the service's web site (the test-page host) at it for
// this process (unless asked to leave it alone, for tests whose machine
// routes that host through the world behind an access point) and trusts the
// test CA through the machine setting.
#pragma once

#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "ScriptServer.h"

namespace zuvo::test {

struct GatewayScenario {
    std::string page = "open";
    std::string login = "50";
    std::string logoff = "150";
    int delay = -1;  // none
    std::string loginScheme = "https";
    bool xmlDeclaration = false;
};

struct GatewayRequest {
    std::string method;
    std::string target;
    std::string body;  // POST bodies only
};

// Whether the fixture points the test-page host (SITE) at itself.
enum class GatewaySite { PointHere, LeaveAlone };

class HotspotGatewayFixture {
public:
    explicit HotspotGatewayFixture(const GatewayScenario& scenario, GatewaySite site = GatewaySite::PointHere);
    ~HotspotGatewayFixture();
    HotspotGatewayFixture(const HotspotGatewayFixture&) = delete;
    HotspotGatewayFixture& operator=(const HotspotGatewayFixture&) = delete;

    // Switches the running gateway to another scenario (and a closed test
    // page, an empty request record).
    void SetScenario(const GatewayScenario& scenario);
    std::string HttpUrl(const std::string& path) const;
    std::string HttpsUrl(const std::string& path) const;
    std::vector<GatewayRequest> Requests() const;
    // Paths of the test CA's certificate (PEM).
    static const std::string& CaFile();

private:
    std::string m_dir;
    std::string m_log;
    uint16_t m_httpsPort = 0;
    ScriptServer m_server;
    ScopedEnv* m_site = nullptr;
};

// Writes a string value of the machine hive's application key.
void SetMachineSetting(const char16_t* name, const std::string& value);

}  // namespace zuvo::test
