// Starting and ending the real web-host program. It gets its end of the
// socket pair as descriptor 3 and nothing else of ours (every other
// descriptor is close-on-exec or closed by the spawn).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/web/WebBrowser.h"

extern char** environ;

namespace zuvo::web {

namespace {

// The host's descriptor of its socket.
constexpr int kHostFd = 3;
// How long a host may take to quit before it is killed.
constexpr int kQuitLimitMs = 1500;

std::string OwnFolder() {
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string p(path, static_cast<size_t>(n));
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

// The environment WebKitGTK needs here, on top of ours: no sandbox for the
// web process when running as root (its namespaces need an unprivileged
// user), and no GPU compositing (a virtual display has no GPU; software
// drawing is the same on every display).
std::vector<std::string> HostEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    auto set = [&env](const std::string& name, const std::string& value) {
        for (std::string& entry : env)
            if (entry.compare(0, name.size() + 1, name + "=") == 0) return;
        env.push_back(name + "=" + value);
    };
    if (::geteuid() == 0) set("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1");
    set("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    set("LIBGL_ALWAYS_SOFTWARE", "1");
    return env;
}

}  // namespace

std::string HostProgramPath() {
    if (const char* own = std::getenv("ZUVO_WEBHOST"); own && *own) return own;
    return OwnFolder() + "/zuvo-webhost";
}

std::optional<HostChannel> StartHostProgram(const HostLaunch& launch) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
    std::string program = HostProgramPath();
    std::vector<std::string> args = {program, "--fd", std::to_string(kHostFd)};
    if (!launch.dataFolder.empty()) {
        args.push_back("--data");
        args.push_back(launch.dataFolder);
    }
    if (!launch.embed) args.push_back("--offscreen");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = HostEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kHostFd);  // dup2 clears close-on-exec
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    return HostChannel{fds[0], static_cast<int>(pid)};
}

void EndHostProcess(int pid) {
    if (pid <= 0) return;
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int rc;
        do rc = ::poll(&p, 1, kQuitLimitMs);
        while (rc < 0 && errno == EINTR);
        ended = rc > 0;
        ::close(pidfd);
    }
    if (!ended) ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace zuvo::web
