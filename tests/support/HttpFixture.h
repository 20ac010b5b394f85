// The loopback HTTP fixture (tests/fixtures/http_fixture.py) as a C++ object:
// the constructor starts it on a free port of a loopback address and waits
// until it accepts connections, the destructor stops it. It records every
// request it receives. Routes are listed in the script. Used by tests and
// benchmarks alike, so it depends on no test framework.
#pragma once

#include "ScriptServer.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::test {

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent on the request line
    std::vector<std::pair<std::string, std::string>> headers;
    size_t bodyLength = 0;
    // The first header of that name (ASCII case ignored); empty when absent.
    std::string Header(const std::string& name) const;
};

// The requests recorded in a log of http_fixture.py (its --log file), in order.
std::vector<RecordedRequest> ReadRecordedRequests(const std::string& logPath);

// Per-path scripts of http_fixture.py (its --scripts file): the first
// requests of a path answer by its steps ("status:404", "slow:<ms>", "short",
// "stall:<ms>"), one each, then the served file. Replaced whole, atomically.
using FixtureScripts = std::map<std::string, std::vector<std::string>>;
bool WriteFixtureScripts(const std::string& scriptsPath, const FixtureScripts& scripts);

class HttpFixture {
public:
    // Throws std::runtime_error when the server cannot be started.
    // port 0: a free one.
    explicit HttpFixture(const std::string& host = "127.0.0.1", uint16_t port = 0);
    // The TLS mode: the server speaks https only, presenting the certificate
    // (PEM files, such as TestCa::ForServer makes).
    struct Tls {
        std::string certFile;
        std::string keyFile;
    };
    HttpFixture(const std::string& host, uint16_t port, const Tls& tls);
    ~HttpFixture();
    HttpFixture(const HttpFixture&) = delete;
    HttpFixture& operator=(const HttpFixture&) = delete;

    const std::string& Host() const { return m_host; }
    std::u16string WideHost() const;
    uint16_t Port() const { return m_port; }
    // "http://host:port" + path ("https://" in the TLS mode).
    std::string Url(const std::string& path) const;
    // The folder whose files the fixture serves at their relative paths.
    const std::string& FilesFolder() const { return m_files; }
    // Replaces the per-path scripts.
    bool Script(const FixtureScripts& scripts) const;

    // Every request received so far, in order.
    std::vector<RecordedRequest> Requests() const;
    // Polls the record until it holds at least count requests or timeoutMs
    // passed; the requests then recorded.
    std::vector<RecordedRequest> WaitForRequests(size_t count, int timeoutMs = 10000) const;

private:
    std::string m_host;
    uint16_t m_port = 0;
    std::string m_dir;
    std::string m_log;
    std::string m_files;
    std::string m_scripts;
    bool m_tls = false;
    ScriptServer m_server;
    void Start(uint16_t port, const Tls* tls);
    void Stop();
};

}  // namespace zuvo::test
