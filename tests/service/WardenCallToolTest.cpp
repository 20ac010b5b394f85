// The service's small client as a person uses it: on a registered, stopped
// Warden its first call starts the service, says so and waits for the
// engine inside; it prints every status field's value; it lists, joins and
// leaves networks through the public SDK; a network the engine does not see
// is refused in words; a wrong key is told as such, at the association, and
// only the outcome of the call's own request is taken as its answer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "EngineScenario.h"
#include "Eventually.h"
#include "RunProgram.h"
#include "ServiceScenario.h"

namespace warden_call_tool_test {

// Runs the built programs as child processes and judges them by exit code and printed text alone.
// The tests that use a running service share one order: describe the machine, enter the scenario's
// body, register with "warden -Service", let the first client call start the service, and stop it
// with zuvo-sc at the end. The client's exit codes checked here are 0 for success, 2 for a refused
// command line, 3 when the service or the network is not there, and 4 for a join that failed.
zuvo::test::ProgramResult Tool(const char* tool, std::vector<std::string> args) {
    args.insert(args.begin(), std::string(ZUVO_BIN_DIR) + "/" + tool);
    return zuvo::test::RunProgram(args, true);
}

TEST(WardenCallTool, StartsAStoppedServiceThenListsJoinsAndLeavesThroughThePublicSdk) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(service_scenario::kOneOpenNetwork);
    // The machine is described before the body runs; a false result ends the test here, with
    // nothing below executed.
    if (!scenario.RunBody()) return;
    // This registers the service and exits without running it, so the status call below is the one
    // that has to start it.
    ASSERT_EQ(Tool("warden", {"-Service"}).exitCode, 0);

    {
        SCOPED_TRACE("the first call starts the service, says so and waits for the engine inside");
        const auto status = Tool("zuvo-warden-call", {"status"});
        EXPECT_EQ(status.exitCode, 0) << status.output;
        EXPECT_NE(status.output.find("started the service Warden"), std::string::npos) << status.output;
        // Every field prints its value, the one masked in traces too.
        EXPECT_NE(status.output.find("adapter_enabled 1\n"), std::string::npos) << status.output;
        // The search covers the whole output, so a mask on any field's value fails the test.
        EXPECT_EQ(status.output.find("****"), std::string::npos) << status.output;
        // Matched only up to the space: the field must be printed, and either value passes.
        EXPECT_NE(status.output.find("dhcp_service_started "), std::string::npos) << status.output;
        const auto again = Tool("zuvo-warden-call", {"version"});
        EXPECT_EQ(again.output, "3.9.3.0 3930\n") << "a running service is not said to be started again";
        EXPECT_EQ(again.exitCode, 0);
    }
    {
        SCOPED_TRACE("list: the open network, its security and BSSID, no key");
        std::string listed;
        // The service may answer before the network has been scanned, so the list is asked for
        // repeatedly; the last answer is kept for the failure message.
        EXPECT_TRUE(zuvo::test::Eventually([&] {
            listed = Tool("zuvo-warden-call", {"list"}).output;
            return listed.find("CoffeeShop\t02:00:00:00:01:01\topen\t") != std::string::npos;
        })) << listed;
    }
    {
        SCOPED_TRACE("connect by name with the key from a file (empty: an open network), then disconnect");
        const auto joined = Tool("zuvo-warden-call", {"connect", "--key-file", "/dev/null", "CoffeeShop"});
        EXPECT_EQ(joined.exitCode, 0) << joined.output;
        EXPECT_NE(joined.output.find("joined CoffeeShop 02:00:00:00:01:01"), std::string::npos) << joined.output;
        EXPECT_NE(Tool("zuvo-warden-call", {"list"}).output.find("\tjoined"), std::string::npos);
        const auto left = Tool("zuvo-warden-call", {"disconnect"});
        EXPECT_EQ(left.exitCode, 0) << left.output;
        EXPECT_NE(left.output.find("left CoffeeShop"), std::string::npos) << left.output;
    }
    {
        SCOPED_TRACE("a network the engine does not see, and a key on the command line");
        const auto absent = Tool("zuvo-warden-call", {"connect", "--key-file", "/dev/null", "Nowhere"});
        EXPECT_EQ(absent.exitCode, 3) << absent.output;
        EXPECT_NE(absent.output.find("sees no network named \"Nowhere\""), std::string::npos) << absent.output;
        // CoffeeShop is a network the engine sees, so exit 2 can only come from the extra argument
        // and not from the lookup, which would give 3.
        EXPECT_EQ(Tool("zuvo-warden-call", {"connect", "CoffeeShop", "secret-key"}).exitCode, 2);
    }
    EXPECT_EQ(Tool("zuvo-sc", {"stop", "Warden"}).exitCode, 0);
}

// A file that cannot be opened leaves the stream failed, so the write does nothing and the result
// is false. The stream closes on return, which completes the file before a tool reads it.
bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out << text);
}

// One Wi-Fi adapter and one WPA2 network with the key "correct horse".
constexpr const char* kOneSecuredNetwork = R"({
  "delays": {"scanMs": 20, "associationMs": 20, "dhcpMs": 20},
  "adapters": [
    {"guid": "{6F1C2A3B-1D2E-4F50-8A9B-0C1D2E3F4A5B}", "kind": "wifi",
     "description": "Simulated 802.11n Wireless Adapter", "mac": "00:1b:77:10:20:30"}
  ],
  "accessPoints": [
    {"ssid": "Office", "bssid": "02:00:00:00:02:01", "rssi": -48, "auth": "wpa2-psk", "cipher": "ccmp",
     "key": "correct horse", "world": "internet"}
  ],
  "services": [{"name": "Dhcp", "display": "DHCP Client"}, {"name": "Wlansvc", "display": "WLAN AutoConfig"}]
})";

TEST(WardenCallTool, AWrongKeyFailsAtTheAssociationAndTheRightKeyThenJoins) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(kOneSecuredNetwork);
    if (!scenario.RunBody()) return;
    ASSERT_EQ(Tool("warden", {"-Service"}).exitCode, 0);
    std::string listed;
    // An assertion, because connecting to a network not yet seen would exit with 3 and hide the 4
    // expected for a wrong key.
    ASSERT_TRUE(zuvo::test::Eventually([&] {
        listed = Tool("zuvo-warden-call", {"list"}).output;
        return listed.find("Office\t02:00:00:00:02:01\tWPA2") != std::string::npos;
    })) << listed;
    const std::string wrong = scenario.Root() + "/wrong.key";
    const std::string right = scenario.Root() + "/right.key";
    // Both files end in a newline that is not part of the key: the access point has "correct
    // horse" without it, and the right file must still join. Both keys are within WPA2's 8 to 63
    // characters, so length does not give the wrong one away.
    ASSERT_TRUE(WriteText(wrong, "wrong horse\n"));
    ASSERT_TRUE(WriteText(right, "correct horse\n"));
    // Round 0 goes straight from the failed join to the right key, with the engine possibly still
    // trying the wrong one; round 1 disconnects in between. The right key must join either way.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            SCOPED_TRACE("the wrong key: the engine gives up at the association, within the call's wait");
            const auto failed = Tool("zuvo-warden-call", {"connect", "--key-file", wrong, "Office"});
            EXPECT_EQ(failed.exitCode, 4) << failed.output;
            EXPECT_NE(failed.output.find("could not join \"Office\": no association"), std::string::npos)
                << failed.output;
        }
        if (round == 1) {
            SCOPED_TRACE("the engine repeats the attempt in manual mode; disconnect stops it");
            const auto stopped = Tool("zuvo-warden-call", {"disconnect"});
            EXPECT_EQ(stopped.exitCode, 0) << stopped.output;
            // Nothing was joined, so the wording differs from the "left" that a disconnect prints
            // after a successful join.
            EXPECT_NE(stopped.output.find("stopped joining Office"), std::string::npos) << stopped.output;
        }
        {
            SCOPED_TRACE("right after it the right key joins, and the list says so at once");
            const auto joined = Tool("zuvo-warden-call", {"connect", "--key-file", right, "Office"});
            EXPECT_EQ(joined.exitCode, 0) << joined.output;
            EXPECT_NE(joined.output.find("joined Office 02:00:00:00:02:01"), std::string::npos) << joined.output;
            // Asked once, without polling: the joined state must already show when connect
            // returns.
            const auto list = Tool("zuvo-warden-call", {"list"});
            const size_t line = list.output.find("Office\t02:00:00:00:02:01\tWPA2\t");
            // Must hold before the next check, since substr throws when it starts at npos.
            ASSERT_NE(line, std::string::npos) << list.output;
            // Cuts out Office's own line, up to its newline, so that "joined" on another network's
            // line would not count.
            EXPECT_NE(list.output.substr(line, list.output.find('\n', line) - line).find("\tjoined"), std::string::npos)
                << list.output;
        }
        // Leaves the network so that the next round's wrong key is tried from an unjoined state.
        const auto left = Tool("zuvo-warden-call", {"disconnect"});
        EXPECT_EQ(left.exitCode, 0) << left.output;
    }
    EXPECT_EQ(Tool("zuvo-sc", {"stop", "Warden"}).exitCode, 0);
}

TEST(WardenCallTool, WithoutARegisteredServiceTheCallSaysWhatToDo) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(service_scenario::kOneOpenNetwork);
    ASSERT_TRUE(scenario.Prepare());
    // No "-Service" call comes before this one, so the client finds no service to start.
    const auto call = Tool("zuvo-warden-call", {"version"});
    // The same code as for an unseen network; the text checked next tells the two apart.
    EXPECT_EQ(call.exitCode, 3) << call.output;
    EXPECT_NE(call.output.find("not registered"), std::string::npos) << call.output;
    EXPECT_NE(call.output.find("warden -Service"), std::string::npos) << call.output;
    const auto help = Tool("warden", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so nothing may be
    // printed before the usage.
    EXPECT_EQ(help.output.rfind("usage: warden", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("-Service"), std::string::npos) << help.output;
}

}  // namespace warden_call_tool_test
