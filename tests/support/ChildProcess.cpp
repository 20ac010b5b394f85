#include "ChildProcess.h"

#include "RoleEnd.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

extern char** environ;

namespace zuvo::test {

namespace {
std::map<std::string, ChildRole>& Roles() {
    static std::map<std::string, ChildRole> roles;
    return roles;
}
constexpr const char* kRoleFlag = "--zuvo-child-role=";
}  // namespace

bool RegisterChildRole(const std::string& name, ChildRole role) {
    Roles()[name] = std::move(role);
    return true;
}

void RunChildRoleIfAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kRoleFlag, std::strlen(kRoleFlag)) == 0) {
            std::string name = argv[i] + std::strlen(kRoleFlag);
            std::vector<std::string> args(argv + i + 1, argv + argc);
            auto it = Roles().find(name);
            const int code = it == Roles().end() ? 125 : it->second(args);
            RunRoleEndTidies();
            std::_Exit(code);
        }
    }
}

ChildProcess::ChildProcess(const std::string& role, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& program) {
    std::string self = program.empty() ? "/proc/self/exe" : program;
    std::vector<std::string> argvStore{self, kRoleFlag + role};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& add : env) replaced |= add.substr(0, add.find('=')) == name;
        if (!replaced) envStore.push_back(entry);
    }
    envStore.insert(envStore.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&m_pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        Wait();
    }
}

int ChildProcess::Wait() {
    if (m_pid <= 0) return -1;
    if (!m_reaped) {
        while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_reaped = true;
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool ChildProcess::HasExited() {
    if (m_pid <= 0 || m_reaped) return true;
    pid_t r;
    while ((r = waitpid(m_pid, &m_status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == m_pid || r < 0) m_reaped = true;
    return m_reaped;
}

void ChildProcess::Kill(int signal) {
    if (m_pid > 0 && !m_reaped) kill(m_pid, signal);
}

}  // namespace zuvo::test
