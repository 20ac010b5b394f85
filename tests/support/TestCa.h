// Test certificate authorities made at run time with libcrypto, and the
// server certificates they sign: each names 127.0.0.1, localhost and the
// host name it was made for. Loopback servers of the tests (the hotspot
// gateway, prosody) present them; the product trusts a CA through its
// settings, never by switching verification off.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zuvo::test {

struct ServerCert {
    std::string cert;  // PEM
    std::string key;   // PEM, mode 0600
};

class TestCa {
public:
    // One CA per test process, in a temporary folder removed at exit.
    static TestCa& Shared();

    // A CA of its own named commonName, written into `dir` (which must
    // exist) and left there; an empty dir makes a temporary folder that the
    // destructor removes. Throws std::runtime_error on failure.
    explicit TestCa(const std::string& dir = {}, const std::string& commonName = "Zuvo Test CA");
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    const std::string& CaFile() const { return m_caCert; }

    // The certificate and key of a server named hostName (empty: by its
    // address alone); made on first use. Throws for a name that is no plain
    // host name.
    ServerCert ForServer(const std::string& hostName);

private:
    struct Keys;
    std::mutex m_lock;
    std::string m_dir;
    bool m_removeDir = false;
    std::string m_caCert;
    std::unique_ptr<Keys> m_keys;
    std::map<std::string, ServerCert> m_servers;
};

}  // namespace zuvo::test
