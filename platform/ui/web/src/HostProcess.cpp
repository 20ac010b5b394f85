// Starting and ending the real web-host program. It gets its end of the
// socket pair as descriptor 3 and nothing else of ours (every descriptor
// above it is closed by the spawn), and only the environment it needs.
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

// The host gets only what it needs of our environment (the display, the
// search path, the user's folders and language, the sanitizers' options),
// never the rest: a page's process has no business with our settings. On top:
// no GPU compositing (a virtual display has no GPU; software drawing is the
// same on every display). The page process's sandbox is the host's own
// decision, never switched off from here.
bool Passed(const std::string& entry) {
    static const char* const kNames[] = {"DISPLAY",
                                         "XAUTHORITY",
                                         "PATH",
                                         "HOME",
                                         "LANG",
                                         "LANGUAGE",
                                         "TZ",
                                         "XDG_RUNTIME_DIR",
                                         "XDG_DATA_DIRS",
                                         "XDG_CONFIG_DIRS",
                                         "XDG_DATA_HOME",
                                         "XDG_CONFIG_HOME",
                                         "XDG_CACHE_HOME",
                                         "ASAN_OPTIONS",
                                         "LSAN_OPTIONS",
                                         "UBSAN_OPTIONS",
                                         "ZUVO_WEBHOST_USER"};
    size_t eq = entry.find('=');
    if (eq == std::string::npos) return false;
    std::string name = entry.substr(0, eq);
    if (name.rfind("LC_", 0) == 0) return true;
    for (const char* n : kNames)
        if (name == n) return true;
    return false;
}

std::vector<std::string> HostEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (Passed(*e)) env.emplace_back(*e);
    env.emplace_back("WEBKIT_DISABLE_COMPOSITING_MODE=1");
    env.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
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
    // Nothing else of ours, also what another part of the process opened
    // without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, kHostFd + 1);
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
