// A process a test's helper starts to outlive it (a peer or its host left
// running for the tests), and the lines it writes to its starter.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace zuvo::test {

// The next line from fd (what came after it is kept in pending for the
// next call), without its end; false when none came within the time.
inline bool ReadLineFrom(int fd, std::string& pending, std::string& line, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        if (fd < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

// A process started to outlive its starter.
struct DetachedStart {
    pid_t pid = -1;
    int error = 0;  // posix_spawn's error; 0 when it started
    int out = -1;   // the read end of its standard output (this side closes it)
};

// Starts argv detached: its own session, its standard input /dev/null, its
// standard output a pipe to this process, its standard error the log file,
// and none of this process's other descriptors, so that a test runner
// waiting for this process's descriptors does not wait for it.
inline DetachedStart StartDetached(std::vector<std::string> argv, const std::string& log) {
    DetachedStart started;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        started.error = errno;
        return started;
    }
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    started.error = posix_spawn(&started.pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (started.error != 0) {
        close(out[0]);
        started.pid = -1;
    } else {
        started.out = out[0];
    }
    return started;
}

}  // namespace zuvo::test
