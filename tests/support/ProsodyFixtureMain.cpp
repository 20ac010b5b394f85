// zuvo-prosody-fixture start DIR | stop DIR | register DIR USER
// The shared prosody of one test binary, as CTest's fixture setup and
// cleanup: "start" makes a test CA and a server in DIR, leaves the server
// running detached, describes it in DIR/server.txt and prints "READY <port>";
// "stop" stops the server named there by its pid and removes what "start"
// made. "register" creates an account on that server (for the demo's chat
// user), its password the first line of the standard input.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "FixtureProgram.h"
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

int Register(const std::string& dir, const std::string& user) {
    std::unique_ptr<zuvo::test::ProsodyServer> server = zuvo::test::ProsodyServer::Attach(dir + "/server.txt");
    if (!server) {
        std::fprintf(stderr, "zuvo-prosody-fixture: no server runs in %s\n", dir.c_str());
        return 1;
    }
    std::string password;
    if (!std::getline(std::cin, password) || password.empty()) {
        std::fprintf(stderr, "zuvo-prosody-fixture: the password is the first line of the standard input\n");
        return 2;
    }
    server->Register(user, password);
    std::printf("REGISTERED %s@%s\n", user.c_str(), zuvo::test::ProsodyServer::kDomain);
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
    return zuvo::test::RunFixtureProgram(
        "zuvo-prosody-fixture", "usage: zuvo-prosody-fixture start|stop [--] DIR | register [--] DIR USER < password\n",
        argc, argv,
        [](const std::vector<std::string>& args) {
            return (args.size() == 3 && args[0] == "register" && !args[2].empty()) ||
                   (args.size() == 2 && (args[0] == "start" || args[0] == "stop"));
        },
        [](const std::vector<std::string>& args, const std::string& dir) {
            if (args[0] == "register") return Register(dir, args[2]);
            return args[0] == "start" ? Start(dir) : Stop(dir);
        });
}
