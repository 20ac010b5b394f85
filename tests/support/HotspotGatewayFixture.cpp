#include "HotspotGatewayFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "CClassFactory.h"
#include "FreePort.h"
#include "IProperty.h"
#include "LibCURLTransport.h"
#include "NRegEntries.h"
#include "RunProgram.h"

namespace zuvo::test {

namespace {

struct TestCa {
    std::string dir;
    std::string caCert;
    std::string serverCert;
    std::string serverKey;
};

bool Openssl(const std::vector<std::string>& args) {
    std::vector<std::string> all{"openssl"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(all).exitCode == 0;
}

// One CA and one server certificate (for 127.0.0.1 and localhost) per test
// process, made in a temporary folder removed at exit.
const TestCa& Ca() {
    static TestCa ca;
    static std::once_flag once;
    std::call_once(once, [] {
        char pattern[] = "/tmp/zuvo-hotspot-ca-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make the test CA folder");
        ca.dir = pattern;
        std::string caKey = ca.dir + "/ca.key";
        ca.caCert = ca.dir + "/ca.pem";
        ca.serverKey = ca.dir + "/server.key";
        std::string csr = ca.dir + "/server.csr";
        ca.serverCert = ca.dir + "/server.pem";
        std::string ext = ca.dir + "/server.ext";
        std::ofstream(ext) << "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                              "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
        bool ok = Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                           "-keyout", caKey, "-out", ca.caCert, "-days", "2", "-subj", "/CN=Zuvo Test CA"}) &&
                  Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                           ca.serverKey, "-out", csr, "-subj", "/CN=127.0.0.1"}) &&
                  Openssl({"x509", "-req", "-in", csr, "-CA", ca.caCert, "-CAkey", caKey, "-CAcreateserial", "-out",
                           ca.serverCert, "-days", "2", "-extfile", ext});
        if (!ok) throw std::runtime_error("openssl could not make the test CA");
        static struct Remover {
            ~Remover() {
                std::error_code ec;
                std::filesystem::remove_all(ca.dir, ec);
            }
        } remover;
    });
    return ca;
}

}  // namespace

void SetMachineSetting(const char16_t* name, const std::string& value) {
    std::unique_ptr<IBaseInt> base(CClassFactory::GetInterface(EInterfaceType::MachineProperty));
    auto* prop = dynamic_cast<IProperty*>(base.get());
    if (!prop) throw std::runtime_error("no machine property object");
    std::u16string wide(value.begin(), value.end());
    prop->Write(NRegEntries::APP_PROP_PATH, name, wide.c_str());
}

const std::string& HotspotGatewayFixture::CaFile() { return Ca().caCert; }

HotspotGatewayFixture::HotspotGatewayFixture(const GatewayScenario& s, GatewaySite site) {
    const TestCa& ca = Ca();
    char pattern[] = "/tmp/zuvo-hotspot-gw-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make the gateway folder");
    m_dir = pattern;
    m_log = m_dir + "/requests.log";
    m_httpsPort = FreePort();
    std::vector<std::string> args{"--host",         "127.0.0.1",   "--https-port", std::to_string(m_httpsPort),
                                  "--cert",         ca.serverCert, "--key",        ca.serverKey,
                                  "--log",          m_log,         "--page",       s.page,
                                  "--login",        s.login,       "--logoff",     s.logoff,
                                  "--login-scheme", s.loginScheme};
    if (s.delay >= 0) {
        args.push_back("--delay");
        args.push_back(std::to_string(s.delay));
    }
    if (s.xmlDeclaration) args.push_back("--xmldecl");
    m_server.Start("hotspot-gateway/gateway.py", args, "hotspot gateway");
    if (site == GatewaySite::PointHere)
        m_site = new ScopedEnv("ZUVO_HOST_SITE", "127.0.0.1:" + std::to_string(m_server.Port()));
    SetMachineSetting(u"Captive CA File", ca.caCert);
}

HotspotGatewayFixture::~HotspotGatewayFixture() {
    m_server.Stop();
    delete m_site;
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void HotspotGatewayFixture::SetScenario(const GatewayScenario& s) {
    std::string url = HttpUrl("/_scenario?page=" + s.page + "&login=" + s.login + "&logoff=" + s.logoff +
                              "&delay=" + std::to_string(s.delay) + "&login_scheme=" + s.loginScheme +
                              "&xmldecl=" + (s.xmlDeclaration ? "1" : "0"));
    LibCURLTransport transport;
    std::string headers, body;
    if (!transport.SetGet(url) || !transport.Perform(headers, body, nullptr) || body != "switched")
        throw std::runtime_error("the hotspot gateway did not switch its scenario");
}

std::string HotspotGatewayFixture::HttpUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_server.Port()) + path;
}

std::string HotspotGatewayFixture::HttpsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + path;
}

std::vector<GatewayRequest> HotspotGatewayFixture::Requests() const {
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

}  // namespace zuvo::test
