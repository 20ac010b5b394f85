// zuvo-webhost: the web host of one browser control. The control starts it
// with its end of a socket pair; it shows the control's pages with WebKitGTK
// in a plug the control embeds (or, without a display of the control's, on a
// private virtual display, sending snapshots of the page) and ends when the
// control quits or goes away.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WebHost.h"

// Sanitizer builds: GTK, GLib, WebKit and the font library keep process-wide
// caches to the end; their allocations are not ours to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\nleak:libwebkit2gtk-4.1.so\nleak:libjavascriptcoregtk-4.1.so\n"
           "leak:libfontconfig.so\nleak:libsoup-3.0.so\n";
}

namespace {

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: zuvo-webhost --fd N [--data FOLDER] [--offscreen]\n"
                 "  The web host of one browser control, started by the control.\n"
                 "  --fd N         the control's socket (a descriptor of this process)\n"
                 "  --data FOLDER  where cookies and the cache persist (none: nothing is kept)\n"
                 "  --offscreen    no plug: the page is drawn offscreen and sent as snapshots\n"
                 "  Without a display (DISPLAY unset) it starts a private Xvfb and draws offscreen.\n"
                 "  The page process runs in WebKit's sandbox (bwrap). Started by root, it first becomes\n"
                 "  ZUVO_WEBHOST_USER (default nobody) and keeps nothing.\n"
                 "exit codes: 0 done, 2 usage, 3 no display, no socket, no sandbox or no user to become\n");
}

// A virtual display of this process alone; it ends with the process.
pid_t StartPrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Xvfb writes its display number once it accepts connections.
    while (poll(&p, 1, 10000) > 0) {
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

// A private folder of this user: made 0700, or refused (false) when what is
// there is a link or someone else's.
bool PrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    return (st.st_mode & 0777) == 0700 || chmod(path.c_str(), 0700) == 0;
}

// Whether a program is on the search path.
bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path && *path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// The scratch folders of hosts run as this user, "/tmp/zuvo-webhost-<pid>-"
// and six more characters, carry their host's process id: a host that was
// killed leaves its folder, and the next host of the user removes those
// whose host is gone. A folder of a live host (or of any process with that
// id), of another user, or not named so, is left alone.
constexpr const char* kScratchPrefix = "zuvo-webhost-";

void SweepDeadScratch() {
    DIR* tmp = opendir("/tmp");
    if (!tmp) return;
    const std::string prefix = kScratchPrefix;
    while (dirent* entry = readdir(tmp)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const size_t dash = name.find('-', prefix.size());
        const std::string digits = name.substr(prefix.size(), dash == std::string::npos ? 0 : dash - prefix.size());
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
            name.size() != dash + 7)
            continue;
        const pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
        if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        const std::string path = "/tmp/" + name;
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
        // Links inside are removed, never followed.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    closedir(tmp);
}

// Makes the host's scratch folder, removed as it ends; false, with the
// reason on standard error, when it cannot.
bool MakeScratch(std::string& scratch) {
    SweepDeadScratch();
    std::string pattern = std::string("/tmp/") + kScratchPrefix + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "zuvo-webhost: no folder of its own: %s\n", std::strerror(errno));
        return false;
    }
    scratch = folder.data();
    return true;
}

// What GLib, GTK, the fonts, the graphics library and WebKit keep beside the
// browser data (caches, settings and data under the home folder and the XDG
// folders) goes into the host's own folder, never into the user's home: the
// data folder's "home" when it keeps data, else the scratch folder. False,
// with the reason on standard error, when there is none.
bool KeepOutOfTheHome(const std::string& data, std::string& scratch) {
    std::string home;
    if (!data.empty()) home = data + "/home";
    else if (MakeScratch(scratch)) home = scratch;
    if (home.empty() || !PrivateFolder(home)) {
        std::fprintf(stderr, "zuvo-webhost: no folder of its own for its caches\n");
        return false;
    }
    // The display's key stays where the X library would look for it.
    const char* oldHome = std::getenv("HOME");
    const char* xauth = std::getenv("XAUTHORITY");
    if ((!xauth || !*xauth) && oldHome && *oldHome) {
        const std::string key = std::string(oldHome) + "/.Xauthority";
        if (access(key.c_str(), R_OK) == 0) setenv("XAUTHORITY", key.c_str(), 1);
    }
    setenv("HOME", home.c_str(), 1);
    for (const auto& [name, sub] : {std::pair{"XDG_CACHE_HOME", "/cache"}, std::pair{"XDG_CONFIG_HOME", "/config"},
                                    std::pair{"XDG_DATA_HOME", "/data"}}) {
        const std::string folder = home + sub;
        if (!PrivateFolder(folder)) return false;
        setenv(name, folder.c_str(), 1);
    }
    return true;
}

// Pages from the network never run with root's rights: a host started by
// root becomes the unprivileged user ZUVO_WEBHOST_USER (default "nobody")
// before anything else. That user may not enter the machine root, so such a
// host keeps no browser data (`data` is cleared); its own folders are a
// temporary one, removed as it ends (`scratch`). The display's key
// (XAUTHORITY, root's alone) is handed on in memory. False, with the reason
// on standard error, when it cannot.
bool LeaveRoot(std::string& data, std::string& scratch) {
    const char* wanted = std::getenv("ZUVO_WEBHOST_USER");
    std::string name = wanted && *wanted ? wanted : "nobody";
    struct passwd* pw = getpwnam(name.c_str());
    if (!pw || pw->pw_uid == 0) {
        std::fprintf(stderr, "zuvo-webhost: started by root, and there is no unprivileged user \"%s\" to run as\n",
                     name.c_str());
        return false;
    }
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    data.clear();
    const char* xauth = std::getenv("XAUTHORITY");
    std::string key;
    if (xauth && *xauth) {
        std::ifstream in(xauth, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        key = bytes.str();
    }
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || setuid(0) == 0) {
        std::fprintf(stderr, "zuvo-webhost: cannot become the user \"%s\": %s\n", name.c_str(), std::strerror(errno));
        return false;
    }
    if (!MakeScratch(scratch)) return false;
    setenv("HOME", scratch.c_str(), 1);
    const std::string runtime = scratch + "/run";
    if (PrivateFolder(runtime)) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const char* n : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(n);
    unsetenv("XAUTHORITY");
    if (!key.empty()) {
        int fd = memfd_create("xauthority", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()))
            setenv("XAUTHORITY", ("/proc/self/fd/" + std::to_string(fd)).c_str(), 1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int fd = -1;
    std::string data;
    bool offscreen = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (a == "--fd" && i + 1 < argc) {
            char* end = nullptr;
            long v = std::strtol(argv[++i], &end, 10);
            if (!end || *end || v < 0 || v > 1 << 20) {
                std::fprintf(stderr, "zuvo-webhost: --fd '%s' is not a descriptor\n", argv[i]);
                return 2;
            }
            fd = static_cast<int>(v);
        } else if (a == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (a == "--offscreen") {
            offscreen = true;
        } else if (a == "--") {
            if (i + 1 < argc) {
                std::fprintf(stderr, "zuvo-webhost: unexpected argument '%s'\n", argv[i + 1]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "zuvo-webhost: unknown argument '%s' (zuvo-webhost --help)\n", a.c_str());
            return 2;
        }
    }
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
        std::fprintf(stderr, "zuvo-webhost: no socket given (--fd)\n");
        return fd < 0 ? 2 : 3;
    }
    // The control's end is a Unix stream socket; anything else (a terminal,
    // a pipe, a file) would be read for ever without a frame.
    {
        struct stat st {};
        int type = 0, domain = 0;
        socklen_t len = sizeof type, dlen = sizeof domain;
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 ||
            getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &dlen) != 0 || type != SOCK_STREAM || domain != AF_UNIX) {
            std::fprintf(stderr,
                         "zuvo-webhost: descriptor %d is not the control's socket (a Unix stream socket); the "
                         "control starts this program itself\n",
                         fd);
            return 3;
        }
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);  // not for the web processes WebKit starts
    signal(SIGPIPE, SIG_IGN);
    std::string scratch;
    if (geteuid() == 0 && !LeaveRoot(data, scratch)) return 3;
    // Cookies, cache and everything else the host or WebKit writes are the
    // user's alone.
    umask(077);
    if (!data.empty() && !PrivateFolder(data)) {
        std::fprintf(stderr, "zuvo-webhost: %s is not a private folder of this user: nothing is kept\n", data.c_str());
        data.clear();
    }
    if (scratch.empty() && !KeepOutOfTheHome(data, scratch)) return 3;
    // The page's process runs in WebKit's sandbox (its own namespaces and a
    // system-call filter), which needs bwrap: without it, no page is shown.
    if (!OnPath("bwrap")) {
        std::fprintf(stderr, "zuvo-webhost: bwrap is not installed: the page process cannot be sandboxed\n");
        return 3;
    }

    pid_t display = 0;
    const char* own = std::getenv("DISPLAY");
    if (!own || !*own) {
        display = StartPrivateDisplay();
        if (display < 0) {
            std::fprintf(stderr, "zuvo-webhost: no display, and no private Xvfb could be started\n");
            return 3;
        }
        offscreen = true;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "zuvo-webhost: the display cannot be opened\n");
        if (display > 0) kill(display, SIGTERM);
        return 3;
    }
    {
        WebHost host(fd, data, offscreen);
        host.Run();
    }
    close(fd);
    if (display > 0) {
        kill(display, SIGTERM);
        waitpid(display, nullptr, 0);
    }
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    return 0;
}
