// zuvo-partition as a user runs it: the number of hash functions of a Bloom
// partition, where none would make a filter that claims every access point.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MachineRootFixture.h"
#include "ToolRun.h"

namespace {

using zuvo::test::RunTool;
using zuvo::test::ToolResult;

class ZuvoPartitionTool : public zuvo::test::MachineRootTest {};

TEST_F(ZuvoPartitionTool, HashCountsOutsideOneToSixtyFourAreRefusedInWords) {
    const std::string macs = m_root.Path() + "/macs.txt", output = m_root.Path() + "/P_out";
    std::ofstream(macs) << "00:11:22:33:44:55\n";
    struct Case {
        const char* hashes;
        int exitCode;
        const char* said;  // on standard error; empty: nothing
    };
    const Case cases[] = {
        {"0", 2, "0 hash functions would make a filter that matches every access point; give 1 to 64"},
        {"00", 2, "matches every access point"},
        {"65", 2, "option --hashes: '65' is not a number in range"},
        {"-1", 2, "option --hashes: '-1' is not a number in range"},
        {"1", 0, ""},
        {"64", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hashes);
        std::filesystem::remove(output);
        ToolResult r = RunTool(ZUVO_PARTITION_PROGRAM,
                               {"bloom", output, macs, "--exponent", "10", "--hashes", c.hashes});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        if (*c.said) {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(std::filesystem::exists(output), c.exitCode == 0);
    }
}

// A category partition takes only its header's options, and a file that
// cannot be read or written is named with the reason.
TEST_F(ZuvoPartitionTool, CategoryRefusesTheFilterOptionsAndFailuresSayWhy) {
    const std::string entries = m_root.Path() + "/entries.txt", output = m_root.Path() + "/P_out";
    std::ofstream(entries) << "00:11:22:33:44:55 3 1 0 1\n";
    for (const char* option : {"--exponent", "--hashes", "--size", "--version"}) {
        SCOPED_TRACE(option);
        ToolResult r = RunTool(ZUVO_PARTITION_PROGRAM, {"category", output, entries, option, "4"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(std::string("option ") + option + " is for bloom partitions only"), std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    ToolResult ok = RunTool(ZUVO_PARTITION_PROGRAM, {"category", output, entries, "--pid", "7"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;

    const std::string missing = m_root.Path() + "/none.txt";
    ToolResult unread = RunTool(ZUVO_PARTITION_PROGRAM, {"category", output, missing});
    EXPECT_EQ(unread.exitCode, 3);
    EXPECT_NE(unread.err.find("cannot read " + missing + ": No such file or directory"), std::string::npos)
        << unread.err;
    const std::string nowhere = m_root.Path() + "/no-folder/P_out";
    ToolResult unwritten = RunTool(ZUVO_PARTITION_PROGRAM, {"category", nowhere, entries});
    EXPECT_EQ(unwritten.exitCode, 3);
    EXPECT_NE(unwritten.err.find("cannot write " + nowhere + ": "), std::string::npos) << unwritten.err;
}

}  // namespace
