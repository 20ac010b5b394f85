#include "FtpFixture.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace zuvo::test {

FtpFixture::FtpFixture(const FtpFixtureOptions& options) : m_host(options.host) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-ftp-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder for the FTP fixture");
    m_dir = tmpl;

    std::vector<std::string> args{"--host", m_host,   "--port",     "0",          "--root",
                                  m_dir,    "--user", options.user, "--password", options.password};
    if (!options.finalReply.empty()) {
        args.push_back("--final-reply");
        args.push_back(options.finalReply);
    }
    if (!options.passiveHost.empty()) {
        args.push_back("--passive-host");
        args.push_back(options.passiveHost);
    }
    try {
        m_server.Start("ftp_fixture.py", args, "FTP fixture");
    } catch (...) {
        Stop();
        throw;
    }
    m_port = m_server.Port();
}

FtpFixture::~FtpFixture() { Stop(); }

void FtpFixture::Stop() {
    m_server.Stop();
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        m_dir.clear();
    }
}

std::map<std::string, std::string> FtpFixture::Uploads() const { return UploadsIn(m_dir); }

std::map<std::string, std::string> FtpFixture::UploadsIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        files[entry.path().filename().string()] = s.str();
    }
    return files;
}

}  // namespace zuvo::test
