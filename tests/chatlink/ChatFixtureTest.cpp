// The chat server fixture itself: an account's password reaches prosodyctl
// on its standard input, never among its arguments (which every user of the
// host reads in /proc while the command runs), and the account it makes
// logs in with that password; a party that says it is open is one the
// server routes a message to its bare address to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChatParty.h"
#include "ProsodyServer.h"

namespace {

TEST(ChatFixture, AnAccountsPasswordGoesToProsodyctlOnItsInputNotItsArguments) {
    zuvo::test::ProsodyServer& server = zuvo::test::SharedProsody();
    // prosodyctl as the fixture finds it on PATH, recording its arguments
    // before it runs the real one.
    const std::string folder = std::filesystem::temp_directory_path().string() + "/zuvo-prosodyctl-" +
                               std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string recorded = folder + "/arguments";
    {
        std::ofstream wrapper(folder + "/prosodyctl");
        wrapper << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << recorded << "'\nexec /usr/bin/prosodyctl \"$@\"\n";
    }
    ASSERT_EQ(chmod((folder + "/prosodyctl").c_str(), 0700), 0);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (folder + ":" + path).c_str(), 1);
    const std::string user = "fixture" + std::to_string(getpid());
    const std::string password = "pw-" + std::to_string(getpid()) + "-not-an-argument";
    bool registered = true;
    try {
        server.Register(user, password);
    } catch (const std::exception& e) {
        registered = false;
        ADD_FAILURE() << e.what();
    }
    setenv("PATH", path.c_str(), 1);
    std::ifstream in(recorded);
    const std::string arguments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    EXPECT_NE(arguments.find("register\n" + user + "\n"), std::string::npos) << arguments;
    EXPECT_EQ(arguments.find(password), std::string::npos) << arguments;
    if (!registered) return;
    zuvo::test::ChatParty party(server.Port(), server.CaFile(), user + "@" + zuvo::test::ProsodyServer::kDomain,
                                password);
    EXPECT_TRUE(party.WaitOpen());
}

// The server refuses a message to a bare address whose user has no available
// resource (it keeps none offline): a test whose party was open but not yet
// available lost its first line. Open means available.
TEST(ChatFixture, AnOpenPartyIsAvailableSoAMessageToItsBareAddressReachesIt) {
    zuvo::test::ProsodyServer& server = zuvo::test::SharedProsody();
    const std::string tag = std::to_string(getpid());
    const std::string receiver = "fixture-to" + tag, sender = "fixture-from" + tag;
    server.Register(receiver, "pw-to");
    server.Register(sender, "pw-from");
    const std::string domain = std::string("@") + zuvo::test::ProsodyServer::kDomain;
    zuvo::test::ChatParty from(server.Port(), server.CaFile(), sender + domain + "/from", "pw-from", false);
    ASSERT_TRUE(from.WaitOpen());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string resource = "/to" + std::to_string(round);
        zuvo::test::ChatParty to(server.Port(), server.CaFile(), receiver + domain + resource, "pw-to");
        ASSERT_TRUE(to.WaitOpen());
        // Its own presence has come back: the server holds it as available.
        const std::vector<zuvo::test::PartyStanza> received = to.Received();
        EXPECT_TRUE(std::any_of(received.begin(), received.end(), [&](const zuvo::test::PartyStanza& s) {
            return s.name == "presence" && s.from == to.Jid();
        }));
        const std::string body = "line " + std::to_string(round);
        from.SendMessage(receiver + domain, "chat", body.c_str());
        EXPECT_TRUE(
            to.WaitFor([&](const zuvo::test::PartyStanza& s) { return s.name == "message" && s.body == body; }));
    }
}

}  // namespace
