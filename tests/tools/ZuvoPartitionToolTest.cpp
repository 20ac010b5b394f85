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

}  // namespace
