#include "JavaPeerHost.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ServerProcess.h"

extern char** environ;

namespace zuvo::test {

namespace {

using Clock = std::chrono::steady_clock;

// A cold JVM, or a peer's classes loaded on a loaded machine, can take a while.
constexpr int kStartTimeoutMs = 60000;
constexpr int kAttempts = 4;

std::vector<std::string> JavaCommand(const std::string& java, const std::string& classpath) {
    return {java, "-Xmx256m", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-Xss512k",
            // The library reads and writes private fields of the JDK's classes.
            "--add-opens", "java.base/java.lang=ALL-UNNAMED", "--add-opens", "java.base/java.util=ALL-UNNAMED", "-cp",
            classpath};
}

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The next line from fd (kept in pending between calls), without its end.
bool ReadLineFrom(int fd, std::string& pending, std::string& line, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        if (fd < 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, MsLeft(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

uint64_t Fnv1a(const std::string& text, uint64_t hash = 14695981039346656037ull) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Where the hosts of this user live: a folder no one else may enter, since
// whoever reaches a host's socket makes it listen.
bool HostFolder(std::string& folder) {
    const char* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zuvo-java-peer-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Starts a host on the socket, detached from this process (its own session,
// none of this process's descriptors, so that the test's runner does not wait
// for it), and waits for its "READY".
bool StartHost(const std::string& java, const std::string& hostClasspath, const std::string& socket,
               const std::string& lock, const std::string& peerClasses, const std::string& log) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    std::vector<std::string> argv = JavaCommand(java, hostClasspath);
    argv.insert(argv.end(), {"PeerHost", socket, lock, peerClasses});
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
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string pending, line;
    const bool ready = spawned && ReadLineFrom(out[0], pending, line, kStartTimeoutMs) && line == "READY";
    close(out[0]);
    if (spawned && !ready) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return ready;
}

}  // namespace

JavaPeerSession::JavaPeerSession(const std::string& java, const std::string& classpath, const std::string& address,
                                 int port) {
    const char* mode = std::getenv("ZUVO_JAVA_PEER");
    if (mode && std::strcmp(mode, "private") == 0) {
        OpenPrivate(java, classpath, address, port);
        return;
    }
    if (!OpenHosted(java, classpath, address, port)) {
        std::fprintf(stderr, "the shared Java peer host could not be used: this test starts a JVM of its own\n");
        OpenPrivate(java, classpath, address, port);
    }
}

JavaPeerSession::~JavaPeerSession() {
    if (m_fd >= 0) close(m_fd);
}

bool JavaPeerSession::OpenHosted(const std::string& java, const std::string& classpath, const std::string& address,
                                 int port) {
    const size_t colon = classpath.find(':');
    const std::string peerClasses = classpath.substr(0, colon);
    const std::string jar = colon == std::string::npos ? std::string() : classpath.substr(colon + 1);
    const size_t slash = peerClasses.rfind('/');
    if (slash == std::string::npos || jar.empty()) return false;
    const std::string hostClasses = peerClasses.substr(0, slash) + "/peer-host-classes";
    struct stat hostClass {};
    if (stat((hostClasses + "/PeerHost.class").c_str(), &hostClass) != 0) return false;

    std::string folder;
    if (!HostFolder(folder)) return false;
    // One host per build and per version of the host itself.
    uint64_t key = Fnv1a(java + '\n' + classpath + '\n');
    key = Fnv1a(std::to_string(hostClass.st_mtim.tv_sec) + "." + std::to_string(hostClass.st_mtim.tv_nsec), key);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(key));
    const std::string socketPath = folder + "/" + name + ".sock";
    const std::string lockPath = folder + "/" + name + ".lock";

    const std::string open = "OPEN " + address + " " + std::to_string(port) + "\n";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int fd = ConnectTo(socketPath);
        if (fd < 0) {
            // No host: start one, unless another test is doing so.
            const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (lockFd < 0) return false;
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            while (fcntl(lockFd, F_SETLKW, &whole) != 0 && errno == EINTR) {
            }
            fd = ConnectTo(socketPath);
            if (fd < 0) {
                unlink(socketPath.c_str());
                if (StartHost(java, hostClasses + ":" + jar, socketPath, lockPath, peerClasses,
                              folder + "/" + name + ".log"))
                    fd = ConnectTo(socketPath);
            }
            close(lockFd);
            if (fd < 0) continue;
        }
        std::string line;
        m_pending.clear();
        if (send(fd, open.data(), open.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(open.size()) &&
            ReadLineFrom(fd, m_pending, line, kStartTimeoutMs)) {
            if (line.rfind("LISTENING ", 0) == 0) {
                m_fd = fd;
                m_port = std::atoi(line.c_str() + 10);
                return m_port > 0;
            }
            std::fprintf(stderr, "the Java peer host: %s\n", line.c_str());
        }
        // A host that was leaving as this test came: the next attempt starts another.
        close(fd);
    }
    return false;
}

void JavaPeerSession::OpenPrivate(const std::string& java, const std::string& classpath, const std::string& address,
                                  int port) {
    std::vector<std::string> argv = JavaCommand(java, classpath);
    argv.insert(argv.end(), {"HessianTestServer", address, std::to_string(port)});
    m_private = std::make_unique<ServerProcess>(argv);
    std::string line;
    if (m_private->Started() && m_private->ReadLine(line, kStartTimeoutMs) && line.rfind("LISTENING ", 0) == 0)
        m_port = std::atoi(line.c_str() + 10);
}

bool JavaPeerSession::ReadLine(std::string& line, int timeoutMs) {
    if (m_private) return m_private->ReadLine(line, timeoutMs);
    return ReadLineFrom(m_fd, m_pending, line, timeoutMs);
}

}  // namespace zuvo::test
