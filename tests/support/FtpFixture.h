// The loopback FTP fixture (tests/fixtures/ftp_fixture.py) as a C++ object:
// the constructor starts it on a free port of a loopback address with one
// account whose uploads land in a folder of its own, and waits until it
// accepts connections; the destructor stops it and removes the folder.
#pragma once

#include "ScriptServer.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

namespace zuvo::test {

struct FtpFixtureOptions {
    std::string host = "127.0.0.1";
    std::string user = "dnlord";
    std::string password = "falcon73";
    // The reply after an upload in place of "226 Transfer complete."; empty keeps it.
    std::string finalReply;
    // The address passive-mode replies name in place of the server's own.
    std::string passiveHost;
};

class FtpFixture {
public:
    // Throws std::runtime_error when the server cannot be started.
    explicit FtpFixture(const FtpFixtureOptions& options = {});
    ~FtpFixture();
    FtpFixture(const FtpFixture&) = delete;
    FtpFixture& operator=(const FtpFixture&) = delete;

    const std::string& Host() const { return m_host; }
    uint16_t Port() const { return m_port; }
    // "host:port", as the outside-hosts table takes it.
    std::string Endpoint() const { return m_host + ":" + std::to_string(m_port); }
    // The uploaded files by name, with their bytes.
    std::map<std::string, std::string> Uploads() const;
    // Where the uploads land (another process may read them there).
    const std::string& Folder() const { return m_dir; }
    static std::map<std::string, std::string> UploadsIn(const std::string& folder);

private:
    void Stop();
    std::string m_host;
    uint16_t m_port = 0;
    std::string m_dir;
    ScriptServer m_server;
};

}  // namespace zuvo::test
