#include "ScriptServer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace zuvo::test {

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads one line from fd within the deadline; false on time-out or end.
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

ScriptServer::~ScriptServer() { Stop(); }

void ScriptServer::Start(const std::string& script, const std::vector<std::string>& args, const std::string& what) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("cannot make a pipe for the " + what);
    // The system's interpreter when there is one: a wrapper found first on
    // the PATH may take far longer to start.
    std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> all{python, "-u", std::string(ZUVO_FIXTURES_DIR) + "/" + script};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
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
        throw std::runtime_error("cannot start python3 for the " + what);
    }
    // The deadline only bounds a fixture that hangs: one that fails ends its
    // output at once. On a machine loaded many times over, a fixture has
    // taken more than 20 s to say it is ready.
    constexpr int64_t kReadyWithinMs = 60000;
    std::string line;
    const int64_t deadline = NowMs() + kReadyWithinMs;
    bool ready = ReadLine(out[0], line, deadline) && line.rfind("READY ", 0) == 0;
    const bool late = !ready && NowMs() >= deadline;
    close(out[0]);
    if (ready) m_port = static_cast<uint16_t>(std::atoi(line.c_str() + 6));
    if (!ready || m_port == 0) {
        Stop();
        throw std::runtime_error(
            "the " + what + " did not start: " +
            (late ? "no READY line within " + std::to_string(kReadyWithinMs / 1000) + " s" : "\"" + line + "\""));
    }
}

void ScriptServer::Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    // Wait for the exit on a process descriptor, with a deadline; a server
    // that does not stop in time is killed.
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

}  // namespace zuvo::test
