#include "JavaPeerHost.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DetachedProcess.h"
#include "ServerProcess.h"

namespace zuvo::test {

namespace {

// A cold JVM, or a peer's classes loaded on a loaded machine, can take a while.
constexpr int kStartTimeoutMs = 60000;
constexpr int kAttempts = 4;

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
    std::vector<std::string> argv = JavaCommand(java, hostClasspath);
    argv.insert(argv.end(), {"PeerHost", socket, lock, peerClasses});
    const DetachedStart started = StartDetached(argv, log);
    if (started.error != 0) return false;
    std::string pending, line;
    const bool ready = ReadLineFrom(started.out, pending, line, kStartTimeoutMs) && line == "READY";
    close(started.out);
    if (!ready) {
        kill(started.pid, SIGKILL);
        waitpid(started.pid, nullptr, 0);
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
