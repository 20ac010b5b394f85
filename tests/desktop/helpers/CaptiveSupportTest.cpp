// The captive-portal support: the list of the data store held for the run,
// the pictures' folder in the user's own folder, and the list written back
// at the end only where the process may write the data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>

#include "CCaptiveConnectFile.h"
#include "CCaptiveConnectSupport.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "SHotspotGate.h"
#include "SecondUsersFixture.h"
#include "platform/MachineRoot.h"

namespace {

namespace fs = std::filesystem;

fs::path CaptiveDataFolder() { return fs::path(zuvo::machine::RootPath()) / "c" / "ProgramData" / "Zuvo"; }

std::string CaptiveFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DesktopCaptiveSupport : public zuvo::test::MachineRootTest {};

TEST_F(DesktopCaptiveSupport, LeavesAnEmptyListBehindWhenNoneWasThereAndKeepsAnExistingOne) {
    const fs::path list = CaptiveDataFolder() / "ZuvoCaptive.inf";
    {
        CCaptiveConnectSupport support;
        EXPECT_EQ(support.GetUrlCount(), 0u);
        const fs::path pictures = fs::path(zuvo::machine::UserFolder()) / "HotspotGate";
        EXPECT_TRUE(fs::is_directory(pictures));
        EXPECT_FALSE(support.HasThreadEnded());
        support.Terminate();
        EXPECT_TRUE(support.HasThreadEnded());
        support.Terminate();  // harmless
        EXPECT_TRUE(support.HasThreadEnded());
    }
    ASSERT_TRUE(fs::exists(list));

    // A list that is there: loaded, and left as it was.
    {
        std::list<SHotspotGate> gates(1);
        gates.front().m_name = u"001122334455";
        gates.front().m_url = u"https://portal.example/login";
        CCaptiveConnectFile().Save(gates);
    }
    const std::string before = CaptiveFileBytes(list);
    {
        CCaptiveConnectSupport support;
        EXPECT_EQ(support.GetUrl(u"001122334455"), u"https://portal.example/login");
        EXPECT_EQ(support.GetUrlCount(), 1u);
    }  // the destructor terminates it
    EXPECT_EQ(CaptiveFileBytes(list), before);

    // A damaged list: an empty map, and the run goes on.
    std::ofstream(list, std::ios::binary | std::ios::trunc) << "\x01\x02 not a list";
    {
        CCaptiveConnectSupport support;
        EXPECT_EQ(support.GetUrlCount(), 0u);
    }
}

// args: the member to become and the number of addresses the list should
// hold. Exit 0 when the support loaded that many, ran and terminated.
ZUVO_CHILD_ROLE(desktop_captive_as_member) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 10;
    CCaptiveConnectSupport support;
    if (support.GetUrlCount() != std::stoul(args.at(1))) return 12;
    support.Terminate();
    return support.HasThreadEnded() ? 0 : 11;
}

class DesktopCaptiveSupportOfMembers : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {};

TEST_F(DesktopCaptiveSupportOfMembers, AMembersProcessNeverWritesTheDataFolder) {
    // The data folder and the users' folders as the machine's first process makes them.
    ASSERT_NE(NFileOpers::GetInstallPath(), nullptr);
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    const std::string member = Members().front();
    EXPECT_EQ(zuvo::test::RunRoleBounded("desktop_captive_as_member", {member, "0"}), 0);
    EXPECT_FALSE(fs::exists(CaptiveDataFolder() / "ZuvoCaptive.inf"));
    const fs::path pictures = fs::path(zuvo::machine::RootPath()) / "users" /
                              std::to_string(zuvo::test::UidOf(member)) / "HotspotGate";
    EXPECT_TRUE(fs::is_directory(pictures));

    // A list the engine keeps: the member's run reads it and leaves it as
    // it was, neither rewritten nor touched.
    const fs::path list = CaptiveDataFolder() / "ZuvoCaptive.inf";
    {
        std::list<SHotspotGate> gates(2);
        gates.front().m_name = u"001122334455";
        gates.front().m_url = u"https://portal.example/login";
        gates.back().m_name = u"66778899aabb";
        gates.back().m_url = u"https://other.example/";
        CCaptiveConnectFile().Save(gates);
    }
    const std::string before = CaptiveFileBytes(list);
    const auto written = fs::last_write_time(list);
    EXPECT_EQ(zuvo::test::RunRoleBounded("desktop_captive_as_member", {member, "2"}), 0);
    EXPECT_EQ(CaptiveFileBytes(list), before);
    EXPECT_EQ(fs::last_write_time(list), written);
}

}  // namespace
