#include "HotspotGatewayFixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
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

namespace zuvo::test {

namespace {

// Certificates are made in-process: a test starts gateways on every
// scenario, and a command-line tool per certificate would cost more than
// the gateway itself.
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Both the CA's and the servers' certificates last a few days from an
// hour ago (a clock set slightly back still accepts them).
constexpr long kCertValiditySeconds = 3 * 24 * 3600;
constexpr long kCertBackdateSeconds = 3600;

bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for `key` named `commonName`, signed by the issuer (itself
// when issuer is null) with the given extensions.
CertPtr MakeCertificate(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                        const std::vector<std::pair<int, std::string>>& extensions) {
    static std::atomic<long> serial{1};
    CertPtr cert(X509_new(), X509_free);
    if (!cert) return cert;
    X509* c = cert.get();
    X509_NAME* name = X509_get_subject_name(c);
    bool ok = X509_set_version(c, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(c), serial++) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(c), -kCertBackdateSeconds) &&
              X509_gmtime_adj(X509_getm_notAfter(c), kCertValiditySeconds) && X509_set_pubkey(c, key) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1 &&
              X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name) == 1;
    for (const auto& [nid, value] : extensions) ok = ok && AddExtension(c, issuer ? issuer : c, nid, value);
    if (!ok || X509_sign(c, issuerKey, EVP_sha256()) <= 0) cert.reset();
    return cert;
}

bool WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    // Keys are for no one else's eyes, test keys included.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    bool ok = cert ? PEM_write_X509(f, cert) == 1
                   : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f) == 0 && ok;
}

// A host name fit for a certificate and a URL: letters, digits, '-' and '.'.
bool IsPlainHostName(const std::string& name) {
    if (name.empty() || name.size() > 253 || name.front() == '.' || name.back() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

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

struct ServerCert {
    std::string cert;
    std::string key;
};

// One test CA per test process, in a temporary folder removed at exit,
// and the servers' certificates it signed: each names 127.0.0.1 and
// localhost, and the login host it was made for.
class TestCa {
public:
    static TestCa& Get() {
        static TestCa ca;
        return ca;
    }
    const std::string& CaFile() const { return m_caCert; }

    // The certificate and key of a gateway whose login pages are named
    // loginHost (empty: none); made on first use.
    ServerCert ForServer(const std::string& loginHost) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_servers.find(loginHost);
        if (found != m_servers.end()) return found->second;
        if (!loginHost.empty() && !IsPlainHostName(loginHost))
            throw std::runtime_error("\"" + loginHost + "\" is not a host name for the gateway's certificate");
        KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
        std::string names = "IP:127.0.0.1,DNS:localhost";
        if (!loginHost.empty()) names += ",DNS:" + loginHost;
        CertPtr cert = key ? MakeCertificate(loginHost.empty() ? "127.0.0.1" : loginHost, key.get(), m_ca.get(),
                                             m_caKey.get(),
                                             {{NID_subject_alt_name, names},
                                              {NID_basic_constraints, "CA:FALSE"},
                                              {NID_key_usage, "critical,digitalSignature"},
                                              {NID_ext_key_usage, "serverAuth"},
                                              {NID_authority_key_identifier, "keyid:always"}})
                           : CertPtr(nullptr, X509_free);
        std::string stem = m_dir + "/server-" + std::to_string(m_servers.size());
        ServerCert files{stem + ".pem", stem + ".key"};
        if (!cert || !WritePem(files.cert, cert.get(), nullptr) || !WritePem(files.key, nullptr, key.get()))
            throw std::runtime_error("cannot make the gateway's certificate");
        return m_servers[loginHost] = files;
    }

private:
    TestCa() : m_caKey(EVP_EC_gen("P-256"), EVP_PKEY_free), m_ca(nullptr, X509_free) {
        char pattern[] = "/tmp/zuvo-hotspot-ca-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make the test CA folder");
        m_dir = pattern;
        m_caCert = m_dir + "/ca.pem";
        if (m_caKey)
            m_ca = MakeCertificate("Zuvo Test CA", m_caKey.get(), nullptr, m_caKey.get(),
                                   {{NID_basic_constraints, "critical,CA:TRUE"},
                                    {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                    {NID_subject_key_identifier, "hash"}});
        if (!m_ca || !WritePem(m_caCert, m_ca.get(), nullptr)) throw std::runtime_error("cannot make the test CA");
    }
    ~TestCa() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::mutex m_lock;
    std::string m_dir;
    std::string m_caCert;
    KeyPtr m_caKey;
    CertPtr m_ca;
    std::map<std::string, ServerCert> m_servers;
};

}  // namespace

void SetMachineSetting(const char16_t* name, const std::string& value) {
    std::unique_ptr<IBaseInt> base(CClassFactory::GetInterface(EInterfaceType::MachineProperty));
    auto* prop = dynamic_cast<IProperty*>(base.get());
    if (!prop) throw std::runtime_error("no machine property object");
    std::u16string wide(value.begin(), value.end());
    prop->Write(NRegEntries::APP_PROP_PATH, name, wide.c_str());
}

const std::string& HotspotGatewayFixture::CaFile() { return TestCa::Get().CaFile(); }

GatewayControl::GatewayControl(uint16_t httpPort, uint16_t httpsPort, std::string log)
    : m_httpPort(httpPort), m_httpsPort(httpsPort), m_log(std::move(log)) {}

HotspotGatewayFixture::HotspotGatewayFixture(const GatewayScenario& s, GatewaySite site) {
    TestCa& ca = TestCa::Get();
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
