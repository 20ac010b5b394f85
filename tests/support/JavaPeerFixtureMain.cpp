// zuvo-java-peer-fixture start DIR | stop DIR
// The Java peer that plays the service's servers (127.0.0.2) for the tests
// of one binary, as CTest's fixture setup and cleanup: "start" starts the
// peer in a JVM of its own session, left running, describes it in
// DIR/peer.txt ("<pid> <port> <address>") and prints "READY <port>"; "stop"
// removes that file (the peer leaves by itself once it is gone, so a peer
// whose cleanup never ran does not outlive its build folder), ends the JVM
// named there and removes what "start" made. The tests reach it through
// SharedServerPeer.h.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kAddress = "127.0.0.2";
// A cold JVM on a loaded machine can take a while.
constexpr int kStartTimeoutMs = 60000;

using Clock = std::chrono::steady_clock;

bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Whether the process is the peer this fixture started for DIR: a pid of
// the file may by now be another program's.
bool IsOurPeer(pid_t pid, const std::string& file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return cmdline.find(std::string("HessianTestServer") + '\0') != std::string::npos &&
           cmdline.find(file + '\0') != std::string::npos;
}

int Stop(const std::string& dir) {
    const std::string file = dir + "/peer.txt";
    pid_t pid = -1;
    {
        std::ifstream in(file);
        in >> pid;
    }
    const bool ours = pid > 0 && IsOurPeer(pid, file);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ours) {
        kill(pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Alive(pid) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (Alive(pid)) kill(pid, SIGKILL);
    }
    std::filesystem::remove(dir + "/peer.txt.new", ec);
    std::filesystem::remove(dir + "/peer.log", ec);
    std::filesystem::remove(dir, ec);
    std::printf("STOPPED\n");
    return 0;
}

// The first line the JVM writes, without its end; false when none came.
bool ReadFirstLine(int fd, std::string& line) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    std::string data;
    for (;;) {
        const size_t nl = data.find('\n');
        if (nl != std::string::npos) {
            line = data.substr(0, nl);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
    }
}

int Start(const std::string& dir) {
    Stop(dir);  // a peer a broken run left behind
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/peer.txt";
    // The peer runs while this file is there: it must be before the peer starts.
    std::ofstream(file) << "starting\n";

    std::vector<std::string> argv = {ZUVO_JAVA, "-Xmx256m", "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-Xss512k",
                                     // The library reads and writes private fields of the JDK's classes.
                                     "--add-opens", "java.base/java.lang=ALL-UNNAMED", "--add-opens",
                                     "java.base/java.util=ALL-UNNAMED", "-cp", ZUVO_HESSIAN_PEER_CLASSPATH,
                                     "HessianTestServer", kAddress, "0", file};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    const std::string log = dir + "/peer.log";
    // Its own session and none of this process's descriptors beyond its
    // first line's pipe: CTest does not wait for it.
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
    const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    const bool listening = spawned == 0 && ReadFirstLine(out[0], line) && line.rfind("LISTENING ", 0) == 0;
    close(out[0]);
    const int port = listening ? std::atoi(line.c_str() + 10) : 0;
    if (port <= 0) {
        if (spawned == 0) kill(pid, SIGKILL);
        std::error_code ec;
        std::filesystem::remove(file, ec);
        std::fprintf(stderr, "zuvo-java-peer-fixture: the peer did not start (%s; see %s)\n",
                     spawned != 0 ? std::strerror(spawned) : line.c_str(), log.c_str());
        return 1;
    }
    // Replaced in one step: the file never vanishes under the running peer.
    {
        std::ofstream next(file + ".new");
        next << pid << ' ' << port << ' ' << kAddress << '\n';
    }
    std::filesystem::rename(file + ".new", file);
    std::printf("READY %d\n", port);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: zuvo-java-peer-fixture start|stop [--] DIR\n";
    std::vector<std::string> args;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-h" || a == "--help")) {
            std::printf("%s", usage);
            return 0;
        } else if (options && !a.empty() && a[0] == '-') {
            std::fprintf(stderr, "zuvo-java-peer-fixture: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2 || (args[0] != "start" && args[0] != "stop") || args[1].empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    try {
        const std::string dir = std::filesystem::absolute(args[1]).lexically_normal().string();
        return args[0] == "start" ? Start(dir) : Stop(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zuvo-java-peer-fixture: %s\n", e.what());
        return 1;
    }
}
