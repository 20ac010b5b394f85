// zuvo-cap-peer [--ids CLIENT USER SESSION]
// The community's application server of the tests (CapPeer) as a program of
// its own, for the demo and for tests that need it in another process: it
// listens on 127.0.0.3 at a free port, prints "READY <port>", answers from
// the default script and takes the control lines of CapPeer.h as a POST to
// "/control". Without --ids it learns the ids from each connect request
// (the ids its client got from a login it does not see). It runs until
// SIGTERM or SIGINT, or until its standard input ends when that is a pipe
// (a test's child that stops with its test); it then prints each request it
// received ("REQUEST " and the request's Describe() line) and "STOPPED".
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CapPeer.h"

namespace {

bool ParseId(const char* text, uint32_t& out) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (!*text || *end || value > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: zuvo-cap-peer [--ids CLIENT USER SESSION]\n";
    bool fixedIds = false;
    uint32_t ids[3] = {};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::printf("%s", usage);
            return 0;
        }
        if (a == "--ids" && i + 3 < argc && ParseId(argv[i + 1], ids[0]) && ParseId(argv[i + 2], ids[1]) &&
            ParseId(argv[i + 3], ids[2])) {
            fixedIds = true;
            i += 3;
            continue;
        }
        std::fprintf(stderr, "zuvo-cap-peer: bad argument %s\n%s", a.c_str(), usage);
        return 2;
    }

    // The signals that end it are taken by this thread alone (sigwait); the
    // peer's threads, started after, inherit the mask.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    zuvo::test::CapPeer peer;
    if (!peer.Ready()) {
        std::fprintf(stderr, "zuvo-cap-peer: cannot listen on %s\n", zuvo::test::CapPeer::kAddress);
        return 1;
    }
    if (fixedIds) peer.SetIds(ids[0], ids[1], ids[2]);
    else peer.LearnIds();
    std::printf("READY %u\n", static_cast<unsigned>(peer.Port()));
    std::fflush(stdout);

    struct stat input {};
    if (fstat(STDIN_FILENO, &input) == 0 && S_ISFIFO(input.st_mode)) {
        std::thread([] {
            char buffer[256];
            while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            }
            kill(getpid(), SIGTERM);
        }).detach();
    }
    int signal = 0;
    sigwait(&stops, &signal);

    for (const zuvo::test::SCapPeerRequest& request : peer.Requests())
        std::printf("REQUEST %s\n", request.Describe().c_str());
    std::printf("STOPPED\n");
    std::fflush(stdout);
    return 0;
}
