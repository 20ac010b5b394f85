// Programs started suspended: the child exists at once (its id, its handle)
// but waits on a pipe before it runs the program, until Resume writes to it.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/ChildProcess.h"
#include "SpawnVectors.h"

namespace zuvo::process {

std::shared_ptr<ChildProcess> SpawnSuspended(const std::string& path, const std::vector<std::string>& argv,
                                             const std::string& cwd, int& error, int showCommand) {
    // Everything the child needs is made before it exists: after the fork
    // it only makes calls that are safe in a copy of a threaded process.
    SpawnVectors vectors(argv, showCommand);
    std::vector<char*>& env = vectors.env;
    std::vector<char*>& args = vectors.args;
    int gate[2];
    if (::pipe2(gate, O_CLOEXEC) != 0) {
        error = errno;
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = errno;
        ::close(gate[0]);
        ::close(gate[1]);
        return nullptr;
    }
    if (pid == 0) {
        ::close(gate[1]);
        char go = 0;
        ssize_t n;
        while ((n = ::read(gate[0], &go, 1)) < 0 && errno == EINTR) {
        }
        if (n != 1) ::_exit(1);  // its starter let it go without a resume
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
        // Nothing of the starter's beyond the standard three, a fresh signal
        // mask and default dispositions.
        ::syscall(SYS_close_range, 3u, ~0u, 0u);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(path.c_str(), args.data(), env.data());
        ::_exit(127);
    }
    ::close(gate[0]);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    std::shared_ptr<ChildProcess> child(new ChildProcess(pid, pidfd));
    ChildProcess::StartReaper(pid, child->m_exit);
    if (pidfd < 0) {
        error = errno ? errno : EMFILE;
        ::close(gate[1]);
        ::kill(pid, SIGKILL);
        return nullptr;
    }
    child->m_gate = gate[1];
    return child;
}

bool ChildProcess::Resume() {
    std::lock_guard<std::mutex> g(m_gateLock);
    if (m_gate < 0) return false;
    const char go = 1;
    ssize_t n;
    while ((n = ::write(m_gate, &go, 1)) < 0 && errno == EINTR) {
    }
    ::close(m_gate);
    m_gate = -1;
    return n == 1;
}

}  // namespace zuvo::process
