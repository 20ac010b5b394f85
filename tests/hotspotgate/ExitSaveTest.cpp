// A process that classified a portal and never made a credential store ends
// cleanly, its list of dumped access points saved on disk: the collector's
// save at exit still has the crypto library that libcurl brought up first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>

#include "CCaptiveDump.h"
#include "CHotspotGateClient.h"
#include "CSendCaptiveInfo.h"
#include "ChildProcess.h"
#include "HotspotGatewayFixture.h"
#include "HotspotTestBase.h"
#include "NFileOpers.h"
#include "platform/Paths.h"

namespace zuvo::test {
namespace {

ZUVO_CHILD_ROLE(classify_then_exit) {
    CHotspotGateClient client;
    SCaptiveInfo info = client.GetCaptiveInfo(args.at(0).c_str(), "Spot");
    // exit, not return: the process-wide objects' exit steps run as in any
    // program that ends normally.
    std::exit(info.m_bWISPr ? 0 : 3);
}

class ExitSave : public HotspotTest {};

TEST_F(ExitSave, ClassifyingProcessEndsCleanlyWithItsDumpList) {
    struct Case {
        const char* name;
        bool dumpFileFull;  // the page is not dumped: the list is first written at exit
        size_t listed;
    } cases[] = {{"page dumped", false, 1}, {"dump file full", true, 0}};
    HotspotGatewayFixture gw({.page = "wispr200"});
    std::string dumpFile;
    ASSERT_TRUE(zuvo::fs::ToHostPath(CSendCaptiveInfo::GetCaptiveDumpFile(), dumpFile));
    std::string listFile;
    ASSERT_TRUE(zuvo::fs::ToHostPath(NFileOpers::GetFullPath(CCaptiveDump::FILE_NAME), listFile));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove(listFile, ec);
        std::filesystem::remove(dumpFile, ec);
        if (c.dumpFileFull) {
            std::filesystem::create_directories(std::filesystem::path(dumpFile).parent_path());
            std::ofstream(dumpFile) << std::string(CPortalDumpCollector::MAX_DUMP_FILE_BYTES + 1, ';');
        }
        ChildProcess child("classify_then_exit", {"00:11:22:33:44:77"});
        EXPECT_EQ(child.Wait(), 0);
        EXPECT_TRUE(CCaptiveDump().IsFileExist());
        std::list<CZuvoString> names;
        CCaptiveDump().Load(&names);
        ASSERT_EQ(names.size(), c.listed);
        if (c.listed) {
            EXPECT_EQ(names.front(), CZuvoString(u"00:11:22:33:44:77"));
        }
    }
}

}  // namespace
}  // namespace zuvo::test
