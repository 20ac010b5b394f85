// Runs another program (found on PATH) with an argument vector, never a
// shell, and collects what it writes to standard output: for tests and
// benchmarks that compare against a real tool on the same data.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace zuvo::test {

struct ProgramResult {
    int exitCode = -1;  // -1 when it could not be started or ended by a signal
    std::string output;
};

// With `withErrors`, standard error is collected too, in one stream with
// standard output (what a person at a terminal reads).
inline ProgramResult RunProgram(const std::vector<std::string>& args, bool withErrors = false) {
    ProgramResult result;
    if (args.empty()) return result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (withErrors) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<std::string> store(args);
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc == 0) {
        char buf[4096];
        for (;;) {
            ssize_t n = read(pipeFds[0], buf, sizeof buf);
            if (n > 0) result.output.append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR) break;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    }
    close(pipeFds[0]);
    return result;
}

}  // namespace zuvo::test
