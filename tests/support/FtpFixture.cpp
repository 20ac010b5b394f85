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

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ReadLine(int fd, std::string& line, int64_t deadline) {
    line.clear();
    for (;;) {
        int64_t now = NowMs();
        if (now >= deadline) return false;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(deadline - now));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') return true;
        line.push_back(c);
    }
}

}  // namespace

FtpFixture::FtpFixture(const FtpFixtureOptions& options) : m_host(options.host) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-ftp-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder for the FTP fixture");
    m_dir = tmpl;

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("cannot make a pipe for the FTP fixture");
    std::string script = std::string(ZUVO_FIXTURES_DIR) + "/ftp_fixture.py";
    std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> args{python, "-u", script, "--host", m_host, "--port", "0", "--root", m_dir,
                                  "--user", options.user, "--password", options.password};
    if (!options.finalReply.empty()) {
        args.push_back("--final-reply");
        args.push_back(options.finalReply);
    }
    if (!options.passiveHost.empty()) {
        args.push_back("--passive-host");
        args.push_back(options.passiveHost);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    int rc = posix_spawnp(&m_pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        m_pid = -1;
        std::filesystem::remove_all(m_dir);
        throw std::runtime_error("cannot start python3 for the FTP fixture");
    }
    std::string line;
    bool ready = ReadLine(out[0], line, NowMs() + 20000) && line.rfind("READY ", 0) == 0;
    close(out[0]);
    if (ready) m_port = static_cast<uint16_t>(std::atoi(line.c_str() + 6));
    if (!ready || m_port == 0) {
        Stop();
        throw std::runtime_error("the FTP fixture did not start: " + line);
    }
}

FtpFixture::~FtpFixture() { Stop(); }

void FtpFixture::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
        bool ended = false;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ended = poll(&p, 1, 5000) == 1;
            close(pidfd);
        }
        if (!ended) kill(m_pid, SIGKILL);
        int status;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        m_dir.clear();
    }
}

std::map<std::string, std::string> FtpFixture::Uploads() const {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        files[entry.path().filename().string()] = s.str();
    }
    return files;
}

}  // namespace zuvo::test
