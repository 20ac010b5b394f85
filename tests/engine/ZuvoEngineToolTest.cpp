// The zuvo-engine program on a prepared machine root.
#include <gtest/gtest.h>

#include "EngineMachines.h"
#include "EngineScenario.h"
#include "RunProgram.h"
#include "ScopedEnv.h"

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
