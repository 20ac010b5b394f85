// A desktop process keeps its users' profiles in its own folder of the
// machine: a member's save lands there (owner-only) and leaves the data
// folder as it was; that member reads it back, another member finds nothing.
// Run as root with two members of the product's group; skipped otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "CUserPrefs.h"
#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "SecondUsersFixture.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"

namespace {

namespace pffs = std::filesystem;

std::u16string PfWide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// As user args[0]: saves the profile of user name args[1] with nick name
// args[2], then loads it again in a fresh object; 0 when it reads back.
ZUVO_CHILD_ROLE(profile_member_saves) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    umask(022);
    const std::u16string name = PfWide(args.at(1)), nick = PfWide(args.at(2));
    {
        CUserPrefs prefs;
        prefs.SetUserName(name.c_str());
        prefs.SetNickName(nick.c_str());
        prefs.SetPassword(u"s3cret-pw");
        prefs.Save(nullptr);
    }
    CUserPrefs again;
    if (!again.Load(name.c_str(), false)) return 1;
    return again.GetNickName() == CZuvoString(nick.c_str()) && again.GetPassword() == CZuvoString(u"s3cret-pw") ? 0 : 2;
}

// As user args[0]: 0 when no profile of user name args[1] is found.
ZUVO_CHILD_ROLE(profile_member_looks) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    CUserPrefs prefs;
    return prefs.Load(PfWide(args.at(1)).c_str(), false) ? 1 : 0;
}

// As user args[0], with its own folder made: makes a folder every user may
// write at users/<args[1]>, where another user's own folder belongs.
ZUVO_CHILD_ROLE(profile_member_plants) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::string mine = zuvo::machine::UserFolder();
    if (mine.empty()) return 1;
    const std::string victim = pffs::path(mine).parent_path().string() + "/" + args.at(1);
    return mkdir(victim.c_str(), 0777) == 0 && chmod(victim.c_str(), 0777) == 0 ? 0 : 2;
}

// Every name under a folder, with its size.
std::set<std::string> PfTree(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = pffs::recursive_directory_iterator(folder, ec); !ec && it != pffs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code sizeError;
        auto size = it->is_regular_file() ? it->file_size(sizeError) : 0;
        names.insert(it->path().string() + " " + std::to_string(size));
    }
    return names;
}

}  // namespace

class UserProfileFolder : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {
protected:
    void SetUp() override {
        SecondUsersOf::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The service's first use makes the data folder and the users' folder.
        std::string host;
        ASSERT_TRUE(zuvo::fs::ToHostPath(NFileOpers::GetInstallPath(), host));
        m_data = host;
        ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    }
    std::string m_data;
};

TEST_F(UserProfileFolder, AMembersProfileIsItsOwnAndTheDataFolderStaysUnchanged) {
    const std::set<std::string> dataBefore = PfTree(m_data);
    ASSERT_EQ(zuvo::test::RunRoleBounded("profile_member_saves", {s_primary, "ann@mail.example", "Ann"}), 0);

    const std::string file = m_root.Path() + "/users/" + std::to_string(zuvo::test::UidOf(s_primary)) + "/Users/" +
                             "ann@mail.example.inf";
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0) << file;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, zuvo::test::UidOf(s_primary));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(PfTree(m_data), dataBefore);

    // Another member's process has profiles of its own, and not this one.
    ASSERT_EQ(zuvo::test::RunRoleBounded("profile_member_saves", {s_supplementary, "bob@mail.example", "Bob"}), 0);
    EXPECT_EQ(zuvo::test::RunRoleBounded("profile_member_looks", {s_supplementary, "ann@mail.example"}), 0);
    EXPECT_EQ(zuvo::test::RunRoleBounded("profile_member_looks", {s_primary, "bob@mail.example"}), 0);
    EXPECT_EQ(PfTree(m_data), dataBefore);
}

TEST_F(UserProfileFolder, WithItsFolderRefusedAMembersSaveWritesNothingAnywhere) {
    const std::string victimUid = std::to_string(zuvo::test::UidOf(s_supplementary));
    ASSERT_EQ(zuvo::test::RunRoleBounded("profile_member_plants", {s_primary, victimUid}), 0);
    const std::set<std::string> dataBefore = PfTree(m_data);
    const std::string planted = m_root.Path() + "/users/" + victimUid;
    const std::set<std::string> plantedBefore = PfTree(planted);
    // The save fails and the load finds nothing; neither falls back elsewhere.
    EXPECT_EQ(zuvo::test::RunRoleBounded("profile_member_saves", {s_supplementary, "bob@mail.example", "Bob"}), 1);
    EXPECT_EQ(PfTree(planted), plantedBefore);
    EXPECT_EQ(PfTree(m_data), dataBefore);
}
