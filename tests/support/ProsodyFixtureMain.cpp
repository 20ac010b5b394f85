// zuvo-prosody-fixture start DIR | stop DIR
// The shared prosody of one test binary, as CTest's fixture setup and
// cleanup: "start" makes a test CA and a server in DIR, leaves the server
// running detached, describes it in DIR/server.txt and prints "READY <port>";
// "stop" stops the server named there by its pid and removes what "start"
// made.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProsodyServer.h"
#include "TestCa.h"

namespace {

int Stop(const std::string& dir) {
    std::unique_ptr<zuvo::test::ProsodyServer> server = zuvo::test::ProsodyServer::Attach(dir + "/server.txt");
    if (server) server->Stop();
    // Only what "start" made goes, then the folder when nothing else is left.
    std::error_code ec;
    std::filesystem::remove(dir + "/server.txt", ec);
    std::filesystem::remove_all(dir + "/ca", ec);
    std::filesystem::remove_all(dir + "/server", ec);
    std::filesystem::remove(dir, ec);
    std::printf("STOPPED\n");
    return 0;
}

zuvo::test::ProsodyServer* g_leftRunning = nullptr;

int Start(const std::string& dir) {
    Stop(dir);  // a server a broken run left behind
    std::filesystem::create_directories(dir + "/ca");
    zuvo::test::TestCa ca(dir + "/ca");
    zuvo::test::ProsodyOptions options;
    options.ca = &ca;
    options.detached = true;
    auto server = std::make_unique<zuvo::test::ProsodyServer>(dir + "/server", options);
    server->WriteState(dir + "/server.txt");
    std::printf("READY %u\n", static_cast<unsigned>(server->Port()));
    std::fflush(stdout);
    // Left running for the tests; the cleanup stops it. The object stays
    // reachable (not destroyed, which would stop the server, nor leaked).
    g_leftRunning = server.release();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: zuvo-prosody-fixture start|stop [--] DIR\n";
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
            std::fprintf(stderr, "zuvo-prosody-fixture: unknown option %s\n%s", a.c_str(), usage);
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
        std::string dir = std::filesystem::absolute(args[1]).lexically_normal().string();
        return args[0] == "start" ? Start(dir) : Stop(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zuvo-prosody-fixture: %s\n", e.what());
        return 1;
    }
}
