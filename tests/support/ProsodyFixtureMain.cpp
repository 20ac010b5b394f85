// zuvo-prosody-fixture start DIR | stop DIR
// The shared prosody of one test binary, as CTest's fixture setup and
// cleanup: "start" makes a test CA and a server in DIR, leaves the server
// running detached, describes it in DIR/server.txt and prints "READY <port>";
// "stop" stops the server named there by its pid and removes DIR.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "ProsodyServer.h"
#include "TestCa.h"

namespace {

int Stop(const std::string& dir) {
    std::unique_ptr<zuvo::test::ProsodyServer> server = zuvo::test::ProsodyServer::Attach(dir + "/server.txt");
    if (server) server->Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::printf("STOPPED\n");
    return 0;
}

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
    // Left running for the tests; the cleanup stops it.
    server.release();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "start") != 0 && std::strcmp(argv[1], "stop") != 0)) {
        std::fprintf(stderr, "usage: zuvo-prosody-fixture start|stop DIR\n");
        return 2;
    }
    try {
        std::string dir = std::filesystem::absolute(argv[2]).lexically_normal().string();
        return std::strcmp(argv[1], "start") == 0 ? Start(dir) : Stop(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zuvo-prosody-fixture: %s\n", e.what());
        return 1;
    }
}
