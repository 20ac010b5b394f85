#include "HttpFixture.h"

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
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zuvo::test {

namespace {

uint64_t NowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// Reads one line from fd within the deadline; false on time-out or end.
bool ReadLine(int fd, std::string& line, uint64_t deadline) {
    line.clear();
    for (;;) {
        uint64_t now = NowMs();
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

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (SameNoCase(k, name)) return v;
    return {};
}

HttpFixture::HttpFixture(const std::string& host) : m_host(host) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvo-http-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder for the HTTP fixture");
    m_dir = tmpl;
    m_log = m_dir + "/requests.log";

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("cannot make a pipe for the HTTP fixture");
    std::string script = std::string(ZUVO_FIXTURES_DIR) + "/http_fixture.py";
    // The system's interpreter when there is one: a wrapper found first on
    // the PATH may take far longer to start.
    std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> args{python, "-u", script, "--host", m_host, "--port", "0", "--log", m_log};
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
        throw std::runtime_error("cannot start python3 for the HTTP fixture");
    }
    std::string line;
    bool ready = ReadLine(out[0], line, NowMs() + 20000) && line.rfind("READY ", 0) == 0;
    close(out[0]);
    if (ready) m_port = static_cast<uint16_t>(std::atoi(line.c_str() + 6));
    if (!ready || m_port == 0) {
        Stop();
        throw std::runtime_error("the HTTP fixture did not start: " + line);
    }
}

HttpFixture::~HttpFixture() { Stop(); }

void HttpFixture::Stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Wait for the exit on a process descriptor, with a deadline; a
        // fixture that does not stop in time is killed.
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

std::u16string HttpFixture::WideHost() const { return std::u16string(m_host.begin(), m_host.end()); }

std::string HttpFixture::Url(const std::string& path) const {
    return "http://" + m_host + ":" + std::to_string(m_port) + path;
}

std::vector<RecordedRequest> HttpFixture::Requests() const {
    std::vector<RecordedRequest> out;
    std::ifstream in(m_log);
    std::string line;
    RecordedRequest current;
    bool open = false;
    while (std::getline(in, line)) {
        if (line.rfind("REQ ", 0) == 0) {
            current = RecordedRequest{};
            size_t sp = line.find(' ', 4);
            current.method = line.substr(4, sp - 4);
            current.target = sp == std::string::npos ? "" : line.substr(sp + 1);
            open = true;
        } else if (open && line.rfind("H ", 0) == 0) {
            size_t colon = line.find(": ", 2);
            if (colon != std::string::npos) current.headers.emplace_back(line.substr(2, colon - 2), line.substr(colon + 2));
        } else if (open && line.rfind("B ", 0) == 0) {
            current.bodyLength = static_cast<size_t>(std::strtoull(line.c_str() + 2, nullptr, 10));
        } else if (open && line == "END") {
            out.push_back(current);
            open = false;
        }
    }
    return out;
}

std::vector<RecordedRequest> HttpFixture::WaitForRequests(size_t count, int timeoutMs) const {
    uint64_t deadline = NowMs() + static_cast<uint64_t>(timeoutMs);
    for (;;) {
        std::vector<RecordedRequest> got = Requests();
        if (got.size() >= count || NowMs() >= deadline) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace zuvo::test
