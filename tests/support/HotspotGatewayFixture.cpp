#include "HotspotGatewayFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "CClassFactory.h"
#include "IProperty.h"
#include "LibCURLTransport.h"
#include "NRegEntries.h"
#include "TestCa.h"
#include "platform/Text.h"

namespace zuvo::test {

namespace {

// A query value with everything but unreserved characters escaped.
std::string PercentEncoded(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace

void SetMachineSetting(const char16_t* name, const std::string& value) {
    std::unique_ptr<IBaseInt> base(CClassFactory::GetInterface(EInterfaceType::MachineProperty));
    auto* prop = dynamic_cast<IProperty*>(base.get());
    if (!prop) throw std::runtime_error("no machine property object");
    const std::u16string wide = zuvo::text::FromUtf8(value);
    prop->Write(NRegEntries::APP_PROP_PATH, name, wide.c_str());
}

const std::string& HotspotGatewayFixture::CaFile() { return TestCa::Shared().CaFile(); }

GatewayControl::GatewayControl(uint16_t httpPort, uint16_t httpsPort, std::string log)
    : m_httpPort(httpPort), m_httpsPort(httpsPort), m_log(std::move(log)) {}

HotspotGatewayFixture::HotspotGatewayFixture(const GatewayScenario& s, GatewaySite site) {
    TestCa& ca = TestCa::Shared();
    ServerCert server = ca.ForServer(s.loginHost);
    char pattern[] = "/tmp/zuvo-hotspot-gw-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make the gateway folder");
    m_dir = pattern;
    m_log = m_dir + "/requests.log";
    // The kernel chooses both ports: a port found free beforehand may be
    // taken by the time the gateway binds it.
    const std::string httpsPortFile = m_dir + "/https.port";
    const std::pair<const char*, std::string> options[] = {
        {"--host", "127.0.0.1"},
        {"--https-port", "0"},
        {"--https-port-file", httpsPortFile},
        {"--cert", server.cert},
        {"--key", server.key},
        {"--log", m_log},
        {"--page", s.page},
        {"--login", s.login},
        {"--logoff", s.logoff},
        {"--login-scheme", s.loginScheme},
    };
    std::vector<std::string> args;
    for (const auto& [name, value] : options) {
        args.push_back(name);
        args.push_back(value);
    }
    if (s.delay >= 0) {
        args.push_back("--delay");
        args.push_back(std::to_string(s.delay));
    }
    if (s.xmlDeclaration) args.push_back("--xmldecl");
    if (s.faviconType != GatewayScenario{}.faviconType) {
        args.push_back("--favicon-type");
        args.push_back(s.faviconType);
    }
    if (!s.loginHost.empty()) {
        args.push_back("--login-host");
        args.push_back(s.loginHost);
    }
    m_server.Start("hotspot-gateway/gateway.py", args, "hotspot gateway");
    m_httpPort = m_server.Port();
    unsigned httpsPort = 0;
    std::ifstream(httpsPortFile) >> httpsPort;
    if (httpsPort == 0 || httpsPort > 65535) throw std::runtime_error("the hotspot gateway gave no https port");
    m_httpsPort = static_cast<uint16_t>(httpsPort);
    if (site == GatewaySite::PointHere)
        m_site = new ScopedEnv("ZUVO_HOST_SITE", "127.0.0.1:" + std::to_string(m_httpPort));
    // Gateways may start on several threads at once (an engine scenario's).
    static std::mutex settingLock;
    std::lock_guard<std::mutex> lock(settingLock);
    SetMachineSetting(u"Captive CA File", ca.CaFile());
}

HotspotGatewayFixture::~HotspotGatewayFixture() {
    m_server.Stop();
    delete m_site;
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void GatewayControl::Control(const std::string& pathAndQuery, const std::string& expected) const {
    LibCURLTransport transport;
    std::string headers, body;
    if (!transport.SetGet(HttpUrl(pathAndQuery)) || !transport.Perform(headers, body, nullptr) || body != expected)
        throw std::runtime_error("the hotspot gateway did not take the control " + pathAndQuery);
}

void GatewayControl::SetScenario(const GatewayScenario& s) const {
    Control("/_scenario?page=" + s.page + "&login=" + s.login + "&logoff=" + s.logoff +
                "&delay=" + std::to_string(s.delay) + "&login_scheme=" + s.loginScheme +
                "&xmldecl=" + (s.xmlDeclaration ? "1" : "0") + "&favicon_type=" + PercentEncoded(s.faviconType),
            "switched");
}

void GatewayControl::HoldTestPage() const { Control("/_hold", "held"); }

void GatewayControl::ReleaseTestPage() const { Control("/_release", "released"); }

std::string GatewayControl::HttpUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_httpPort) + path;
}

std::string GatewayControl::HttpsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + path;
}

std::vector<GatewayRequest> GatewayControl::Requests() const {
    std::vector<GatewayRequest> out;
    std::ifstream in(m_log, std::ios::binary);
    std::string line;
    GatewayRequest current;
    while (std::getline(in, line)) {
        if (line.rfind("REQ ", 0) == 0) {
            current = GatewayRequest{};
            std::istringstream words(line.substr(4));
            words >> current.method >> current.target;
        } else if (line.rfind("B ", 0) == 0) {
            current.body = line.substr(2);
        } else if (line == "END") {
            out.push_back(current);
        }
    }
    return out;
}

bool GatewayControl::WaitForRequest(const std::string& part, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const GatewayRequest& request : Requests())
            if (request.target.find(part) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace zuvo::test
