#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "ToolRun.h"

namespace {

using zuvo::test::RunTool;
using zuvo::test::ToolResult;

struct Tool {
    const char* name;
    const char* program;
};
const Tool kTools[] = {
    {"zuvo-reg", ZUVO_REG_PROGRAM},
    {"zuvo-cipher", ZUVO_CIPHER_PROGRAM},
    {"zuvo-demo", ZUVO_DEMO_PROGRAM},
    {"zuvo-sc", ZUVO_SC_PROGRAM},
    {"zuvo-machine", ZUVO_MACHINE_PROGRAM},
    {"zuvo-partition", ZUVO_PARTITION_PROGRAM},
    {"zuvo-wlan-demo", ZUVO_WLAN_DEMO_PROGRAM},
    {"zuvo-engine", ZUVO_ENGINE_PROGRAM},
    {"zuvo-rc", ZUVO_RC_PROGRAM},
    {"zuvo-skin", ZUVO_SKIN_PROGRAM},
};

bool IsEmptyFolder(const std::string& path) {
    return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
}

class ToolUsage : public zuvo::test::MachineRootTest {};

// Help goes to standard output and does nothing else: zuvo-demo in
// particular must not run its walk (which would write into the root).
TEST_F(ToolUsage, HelpPrintsTheUsageOnStandardOutputAndDoesNothingElse) {
    for (const auto& tool : kTools) {
        for (const char* flag : {"--help", "-h"}) {
            for (const std::vector<std::string>& args :
                 {std::vector<std::string>{flag}, std::vector<std::string>{"x", flag, "y"}}) {
                SCOPED_TRACE(std::string(tool.name) + " " + args[0]);
                ToolResult r = RunTool(tool.program, args);
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.out.rfind(std::string("usage: ") + tool.name, 0), 0u) << r.out;
                EXPECT_EQ(r.err, "");
                EXPECT_TRUE(IsEmptyFolder(m_root.Path()));
            }
        }
    }
}

TEST_F(ToolUsage, AnUnknownOptionIsBadUsageNamedOnStandardError) {
    for (const auto& tool : kTools) {
        SCOPED_TRACE(tool.name);
        ToolResult r = RunTool(tool.program, {"--frobnicate", "x", "y", "z"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("'--frobnicate'"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(IsEmptyFolder(m_root.Path()));
    }
}

TEST_F(ToolUsage, AHelpWordAfterDoubleDashIsAnOperand) {
    // zuvo-demo takes it as the hit log's name: one operand, so no usage error,
    // but it is no request for help either.
    ToolResult cipher = RunTool(ZUVO_CIPHER_PROGRAM, {"encrypt", "--", "--help", m_root.Path() + "/out"});
    EXPECT_EQ(cipher.exitCode, 3);
    EXPECT_NE(cipher.err.find("cannot read --help"), std::string::npos) << cipher.err;
    ToolResult demo = RunTool(ZUVO_DEMO_PROGRAM, {"--", "-h", "extra"});
    EXPECT_EQ(demo.exitCode, 2);
    EXPECT_EQ(demo.out, "");
}

}  // namespace
