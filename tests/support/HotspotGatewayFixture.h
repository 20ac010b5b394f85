// The loopback hotspot gateway (tests/fixtures/hotspot-gateway/gateway.py)
// as a C++ object: started with one scenario on 127.0.0.1, with an https
// listener whose certificate a test CA made at run time signs. The
// constructor points the service's web site (the test-page host) at it for
// this process (unless asked to leave it alone, for tests whose machine
// routes that host through the world behind an access point) and trusts the
// test CA through the machine setting.
//
// A GatewayControl reaches a running gateway by its ports and request log
// alone, so that a process other than the one that started it (an engine
// scenario's body) can read its requests and drive its controls.
#pragma once

#include <cstdint>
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
    // The "Content-Type" of "/favicon.ico" once the test page is open.
    std::string faviconType = "image/x-icon";
    // Names the https login, logoff and results URLs (https://<host>/...,
    // reached through a world); its certificate covers it. Empty: the
    // gateway's own address. Fixed when the gateway starts: SetScenario
    // keeps the started one.
    std::string loginHost{};
};

struct GatewayRequest {
    std::string method;
    std::string target;
    std::string body;  // POST bodies only
};

// Whether the fixture points the test-page host (SITE) at itself.
enum class GatewaySite { PointHere, LeaveAlone };

// A running gateway, known by its ports and its request log.
class GatewayControl {
public:
    GatewayControl() = default;
    GatewayControl(uint16_t httpPort, uint16_t httpsPort, std::string log);

    uint16_t HttpPort() const { return m_httpPort; }
    uint16_t HttpsPort() const { return m_httpsPort; }
    const std::string& LogFile() const { return m_log; }
    std::string HttpUrl(const std::string& path) const;
    std::string HttpsUrl(const std::string& path) const;

    // Every request received so far, in order (the controls' own excepted).
    std::vector<GatewayRequest> Requests() const;
    // Polls until a request whose target contains `part` came, or the
    // deadline passes; whether one came.
    bool WaitForRequest(const std::string& part, int timeoutMs = 20000) const;
    // Switches the running gateway to another scenario (and a closed test
    // page, an empty request record). Throws std::runtime_error on failure.
    void SetScenario(const GatewayScenario& scenario) const;
    // Holds every answer of the test page ("/test.html") back until
    // ReleaseTestPage or the gateway's stop; the request itself is recorded
    // when it comes. Each throws std::runtime_error on failure.
    void HoldTestPage() const;
    void ReleaseTestPage() const;

protected:
    // GETs a control path of the gateway; throws unless it answers `expected`.
    void Control(const std::string& pathAndQuery, const std::string& expected) const;

    uint16_t m_httpPort = 0;
    uint16_t m_httpsPort = 0;
    std::string m_log;
};

class HotspotGatewayFixture : public GatewayControl {
public:
    explicit HotspotGatewayFixture(const GatewayScenario& scenario, GatewaySite site = GatewaySite::PointHere);
    ~HotspotGatewayFixture();
    HotspotGatewayFixture(const HotspotGatewayFixture&) = delete;
    HotspotGatewayFixture& operator=(const HotspotGatewayFixture&) = delete;

    // Paths of the test CA's certificate (PEM).
    static const std::string& CaFile();

private:
    std::string m_dir;
    ScriptServer m_server;
    ScopedEnv* m_site = nullptr;
};

// Writes a string value of the machine hive's application key.
// Writes a machine setting of the application key; value is UTF-8.
void SetMachineSetting(const char16_t* name, const std::string& value);

}  // namespace zuvo::test
