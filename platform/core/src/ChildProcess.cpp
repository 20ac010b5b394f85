#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <csignal>
#include <thread>

#include "SpawnVectors.h"
#include "platform/Sync.h"
#include "platform/Threads.h"

extern char** environ;

namespace zuvo::process {

struct ChildProcess::Exit {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;
    bool terminated = false;  // the code came from Terminate
    DWORD code = STILL_ACTIVE;
};

ChildProcess::ChildProcess(pid_t pid, int pidfd) : m_pid(pid), m_pidfd(pidfd), m_exit(std::make_shared<Exit>()) {}

ChildProcess::~ChildProcess() {
    if (m_gate >= 0) {
        // Never resumed: it ends without running its program.
        Terminate(1);
        ::close(m_gate);
    }
    if (m_pidfd >= 0) ::close(m_pidfd);
}

void ChildProcess::StartReaper(pid_t pid, std::shared_ptr<Exit> exit) {
    std::thread([pid, exit] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> g(exit->lock);
        exit->ended = true;
        if (!exit->terminated)
            exit->code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                           : static_cast<DWORD>(128 + WTERMSIG(status));
        exit->changed.notify_all();
    }).detach();
}

bool ChildProcess::IsSignalled() {
    pollfd p{m_pidfd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

DWORD ChildProcess::TryAcquire() { return IsSignalled() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }

DWORD ChildProcess::ExitCode() {
    // The pidfd turns readable when the process ends, which may be a moment
    // before the reaper has stored the code: wait for it briefly then.
    const bool ended = IsSignalled();
    std::unique_lock<std::mutex> g(m_exit->lock);
    if (ended) m_exit->changed.wait_for(g, std::chrono::seconds(5), [&] { return m_exit->ended; });
    return m_exit->code;
}

bool ChildProcess::Terminate(DWORD code) {
    std::lock_guard<std::mutex> g(m_exit->lock);
    if (m_exit->ended || IsSignalled()) return false;
    // pidfd_send_signal names this process even if its id were reused.
    if (::syscall(SYS_pidfd_send_signal, m_pidfd, SIGKILL, nullptr, 0) != 0) return false;
    m_exit->terminated = true;
    m_exit->code = code;
    return true;
}

std::shared_ptr<ChildProcess> Spawn(const std::string& path, const std::vector<std::string>& argv,
                                    const std::string& cwd, int& error, int showCommand) {
    SpawnVectors vectors(argv, showCommand);
    std::vector<char*>& env = vectors.env;
    std::vector<char*>& args = vectors.args;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Nothing of ours beyond the standard three reaches the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A fresh signal mask and default dispositions, whatever this process set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = rc;
        return nullptr;
    }
    // The pidfd is taken before anyone may reap the child, so it names this
    // process and no later one with the same id.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    std::shared_ptr<ChildProcess> child(new ChildProcess(pid, pidfd));
    ChildProcess::StartReaper(pid, child->m_exit);
    if (pidfd < 0) {
        error = errno ? errno : EMFILE;
        ::kill(pid, SIGKILL);
        return nullptr;
    }
    return child;
}

}  // namespace zuvo::process
