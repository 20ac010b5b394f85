// zuvo-java-peer-fixture start DIR | stop DIR
// The Java peer that plays the service's servers (127.0.0.2) for the tests
// of one binary, as CTest's fixture setup and cleanup: "start" starts the
// peer in a JVM of its own session, left running, describes it in
// DIR/peer.txt ("<pid> <port> <address>") and prints "READY <port>"; "stop"
// removes that file (the peer leaves by itself once it is gone, so a peer
// whose cleanup never ran does not outlive its build folder), ends the JVM
// named there and removes what "start" made. The tests reach it through
// SharedServerPeer.h.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DetachedProcess.h"
#include "FixtureProgram.h"
#include "JavaPeerHost.h"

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

int Start(const std::string& dir) {
    Stop(dir);  // a peer a broken run left behind
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/peer.txt";
    // The peer runs while this file is there: it must be before the peer starts.
    std::ofstream(file) << "starting\n";

    std::vector<std::string> argv = zuvo::test::JavaCommand(ZUVO_JAVA, ZUVO_HESSIAN_PEER_CLASSPATH);
    argv.insert(argv.end(), {"HessianTestServer", kAddress, "0", file});
    const std::string log = dir + "/peer.log";
    // Detached: CTest does not wait for it.
    const zuvo::test::DetachedStart started = zuvo::test::StartDetached(argv, log);
    const int spawned = started.error;
    const pid_t pid = started.pid;
    std::string pending, line;
    const bool listening = spawned == 0 && zuvo::test::ReadLineFrom(started.out, pending, line, kStartTimeoutMs) &&
                           line.rfind("LISTENING ", 0) == 0;
    if (started.out >= 0) close(started.out);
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
    return zuvo::test::RunFixtureProgram(
        "zuvo-java-peer-fixture", "usage: zuvo-java-peer-fixture start|stop [--] DIR\n", argc, argv,
        [](const std::vector<std::string>& args) {
            return args.size() == 2 && (args[0] == "start" || args[0] == "stop");
        },
        [](const std::vector<std::string>& args, const std::string& dir) {
            return args[0] == "start" ? Start(dir) : Stop(dir);
        });
}
