// Runs a program from an argument vector (no shell) and waits for its end.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include <string>
#include <vector>

extern char** environ;

namespace zuvo::bench {

// The program's exit status, or -1 when it could not start or did not exit.
inline int RunAndWait(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zuvo::bench
