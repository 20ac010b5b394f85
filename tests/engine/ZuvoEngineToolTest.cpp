// The zuvo-engine program on a prepared machine root.
#include <gtest/gtest.h>

#include "EngineMachines.h"
#include "EngineScenario.h"
#include "RunProgram.h"
#include "ScopedEnv.h"
#include "ServerProcess.h"

namespace {

TEST(ZuvoEngineTool, RunsForTheGivenSecondsPrintsItsEventsAndStopsCleanly) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    ASSERT_TRUE(scenario.Prepare());
    // The root is this test's already (ZUVO_ROOT); the program runs scaled as a body would.
    zuvo::test::ScopedEnv scale("ZUVO_TIME_SCALE", "20");
    zuvo::test::ProgramResult run = zuvo::test::RunProgram(
        {std::string(ZUVO_BIN_DIR) + "/zuvo-engine", "--seconds", "2"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("engine started: 0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("engine stopped"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("startup mode: idle"), std::string::npos) << run.output;
    EXPECT_TRUE(scenario.WaitForWebRequest("sid=517"));
}

TEST(ZuvoEngineTool, StartsInIdleModeWhenTheStartupModeSaysSo) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    scenario.StartupMode(1);
    ASSERT_TRUE(scenario.Prepare());
    zuvo::test::ScopedEnv scale("ZUVO_TIME_SCALE", "20");
    zuvo::test::ProgramResult run = zuvo::test::RunProgram(
        {std::string(ZUVO_BIN_DIR) + "/zuvo-engine", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Idle before the first scan.
    EXPECT_NE(run.output.find("startup mode: idle"), std::string::npos) << run.output;
    EXPECT_LT(run.output.find("startup mode: idle"), run.output.find("stopping")) << run.output;
}

TEST(ZuvoEngineTool, EachLineBeginsWithTheTimeAndASecondEngineOnTheRootIsRefusedNamingTheFirst) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(zuvo::test::machines::kOneWifiAdapter);
    ASSERT_TRUE(scenario.Prepare());
    zuvo::test::ScopedEnv scale("ZUVO_TIME_SCALE", "20");
    zuvo::test::ServerProcess first({std::string(ZUVO_BIN_DIR) + "/zuvo-engine", "--seconds", "120"});
    ASSERT_TRUE(first.Started());
    std::string line;
    ASSERT_TRUE(first.ReadLine(line, 60000));
    // "HH:MM:SS.mmm engine started: 0"
    ASSERT_GE(line.size(), 13u) << line;
    EXPECT_EQ(line[2], ':') << line;
    EXPECT_EQ(line[8], '.') << line;
    EXPECT_EQ(line.substr(13), "engine started: 0") << line;

    zuvo::test::ProgramResult second = zuvo::test::RunProgram(
        {std::string(ZUVO_BIN_DIR) + "/zuvo-engine", "--seconds", "1"}, true);
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_NE(second.output.find("an engine already runs on this machine root: zuvo-engine (process "),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("engine started"), std::string::npos) << second.output;
}

TEST(ZuvoEngineTool, AMachineWithoutAdaptersIsRefusedWithHowToLoadOne) {
    zuvo::test::EngineScenario scenario;
    scenario.Machine(R"({"adapters": []})");
    ASSERT_TRUE(scenario.Prepare());
    zuvo::test::ProgramResult run = zuvo::test::RunProgram(
        {std::string(ZUVO_BIN_DIR) + "/zuvo-engine", "--seconds", "1"}, true);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("has no adapter"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("zuvo-machine load"), std::string::npos) << run.output;
}

TEST(ZuvoEngineTool, HelpPrintsTheUsageAndBadArgumentsAreBadUsage) {
    zuvo::test::ProgramResult help = zuvo::test::RunProgram({std::string(ZUVO_BIN_DIR) + "/zuvo-engine", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage: zuvo-engine", 0), 0u) << help.output;

    const char* cases[][2] = {{"--seconds", "abc"}, {"--seconds", "-1"}, {"--frobnicate", "1"}};
    for (const auto& c : cases) {
        zuvo::test::ProgramResult run = zuvo::test::RunProgram(
            {std::string(ZUVO_BIN_DIR) + "/zuvo-engine", c[0], c[1]});
        EXPECT_EQ(run.exitCode, 2) << c[0] << " " << c[1];
    }
}

}  // namespace
