// Runs this test binary again as a second process with a role, for tests of
// objects shared between processes. The child runs only the role's function
// (registered with ZUVO_CHILD_ROLE) and exits with its result.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

namespace zuvo::test {

using ChildRole = std::function<int(const std::vector<std::string>& args)>;

// Registers a role at static-initialisation time.
bool RegisterChildRole(const std::string& name, ChildRole role);

// Must be called first thing in main (gtest_main does not): runs a role
// when the process was started as a child, and exits.
void RunChildRoleIfAsked(int argc, char** argv);

class ChildProcess {
public:
    // Starts this binary with the role and arguments; the environment
    // (ZUVO_ROOT among it) is inherited, with `env` ("NAME=value" entries)
    // added or replacing what it names. `program`, when given, is another
    // path of this same binary (a link in a folder of its own) to start.
    ChildProcess(const std::string& role, const std::vector<std::string>& args = {},
                 const std::vector<std::string>& env = {}, const std::string& program = {});
    ~ChildProcess();
    pid_t Pid() const { return m_pid; }
    // Waits for the exit and returns its code (-1 when killed by a signal).
    int Wait();
    // After Wait: the signal that ended the child, 0 when it exited.
    int Signal() const { return m_reaped && WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0; }
    // Whether the child has ended, without waiting; Wait then gives its code.
    bool HasExited();
    void Kill(int signal);

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
};

}  // namespace zuvo::test

#define ZUVO_CHILD_ROLE(name)                                                                                         \
    static int ZuvoChildRole_##name(const std::vector<std::string>& args);                                            \
    static const bool kZuvoChildRoleRegistered_##name = ::zuvo::test::RegisterChildRole(#name, ZuvoChildRole_##name); \
    static int ZuvoChildRole_##name([[maybe_unused]] const std::vector<std::string>& args)
