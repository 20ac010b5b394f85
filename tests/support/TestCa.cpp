#include "TestCa.h"

#include "RoleEnd.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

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

}  // namespace

struct TestCa::Keys {
    KeyPtr caKey{nullptr, EVP_PKEY_free};
    CertPtr ca{nullptr, X509_free};
};

TestCa& TestCa::Shared() {
    static TestCa ca;
    return ca;
}

TestCa::TestCa(const std::string& dir, const std::string& commonName) : m_keys(std::make_unique<Keys>()) {
    if (dir.empty()) {
        char pattern[] = "/tmp/zuvo-test-ca-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make the test CA folder");
        m_dir = pattern;
        m_removeDir = true;
        // A child role never runs this object's destructor.
        AtRoleEnd([dir = m_dir] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    } else {
        m_dir = dir;
    }
    m_caCert = m_dir + "/ca.pem";
    m_keys->caKey.reset(EVP_EC_gen("P-256"));
    if (m_keys->caKey)
        m_keys->ca = MakeCertificate(commonName, m_keys->caKey.get(), nullptr, m_keys->caKey.get(),
                                     {{NID_basic_constraints, "critical,CA:TRUE"},
                                      {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                      {NID_subject_key_identifier, "hash"}});
    if (!m_keys->ca || !WritePem(m_caCert, m_keys->ca.get(), nullptr))
        throw std::runtime_error("cannot make the test CA");
}

TestCa::~TestCa() {
    if (!m_removeDir) return;
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

ServerCert TestCa::ForServer(const std::string& hostName) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_servers.find(hostName);
    if (found != m_servers.end()) return found->second;
    if (!hostName.empty() && !IsPlainHostName(hostName))
        throw std::runtime_error("\"" + hostName + "\" is not a host name for a server certificate");
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::string names = "IP:127.0.0.1,DNS:localhost";
    if (!hostName.empty()) names += ",DNS:" + hostName;
    CertPtr cert = key ? MakeCertificate(hostName.empty() ? "127.0.0.1" : hostName, key.get(), m_keys->ca.get(),
                                         m_keys->caKey.get(),
                                         {{NID_subject_alt_name, names},
                                          {NID_basic_constraints, "CA:FALSE"},
                                          {NID_key_usage, "critical,digitalSignature"},
                                          {NID_ext_key_usage, "serverAuth"},
                                          {NID_authority_key_identifier, "keyid:always"}})
                       : CertPtr(nullptr, X509_free);
    std::string stem = m_dir + "/server-" + std::to_string(m_servers.size());
    ServerCert files{stem + ".pem", stem + ".key"};
    if (!cert || !WritePem(files.cert, cert.get(), nullptr) || !WritePem(files.key, nullptr, key.get()))
        throw std::runtime_error("cannot make a server certificate");
    return m_servers[hostName] = files;
}

}  // namespace zuvo::test
