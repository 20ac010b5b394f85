// The desktop's own files go to the user's folder of the machine,
// <root>/users/<uid>: made on first use, private, this user's alone, and
// never reached through a link or another user's folder put at that name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CClassFactory.h"
#include "ChildProcess.h"
#include "IBinaryFile.h"
#include "MachineRootFixture.h"
#include "NFileOpers.h"
#include "SecondUsersFixture.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"

namespace {

namespace upfs = std::filesystem;

// Writes text through the platform's file object; false when it cannot.
bool UpWriteFile(const WCHAR* path, const std::string& text) {
    std::unique_ptr<IBaseInt> object(CClassFactory::GetInterface(EInterfaceType::BinaryFile));
    auto* file = static_cast<IBinaryFile*>(object.get());
    if (!file || !path || !*path || !file->Create(path, EAccessWrite, EOpenCreate, false)) return false;
    file->Write(text.data(), static_cast<DWORD>(text.size()));
    file->Close();
    return true;
}

std::string UpHostPath(const WCHAR* path) {
    std::string host;
    return zuvo::fs::ToHostPath(path, host) ? host : std::string();
}

unsigned UpModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// As user args[0]: writes "mine" to the user's file args[1]; 10 when the
// folder was refused, 11 when the write failed.
ZUVO_CHILD_ROLE(user_path_writes) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    umask(022);
    std::u16string name(args.at(1).begin(), args.at(1).end());
    const WCHAR* path = NFileOpers::GetUserFullPath(name.c_str());
    if (!*path) return 10;
    return UpWriteFile(path, "mine") ? 0 : 11;
}

// As user args[0], with its own folder made: puts at users/<args[2]> either
// ("link") a link to the folder args[3], which every user may write, or
// ("folder") a folder of its own every user may write.
ZUVO_CHILD_ROLE(user_path_plants) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::string mine = zuvo::machine::UserFolder();
    if (mine.empty()) return 1;
    const std::string victim = upfs::path(mine).parent_path().string() + "/" + args.at(2);
    if (args.at(1) == "link") return symlink(args.at(3).c_str(), victim.c_str()) == 0 ? 0 : 2;
    return mkdir(victim.c_str(), 0777) == 0 && chmod(victim.c_str(), 0777) == 0 ? 0 : 3;
}

}  // namespace

class UserFullPath : public zuvo::test::MachineRootTest {};

TEST_F(UserFullPath, JoinsNamesInsideTheUsersOwnFolderMadeOnFirstUse) {
    const std::string mine = m_root.Path() + "/users/" + std::to_string(geteuid());
    ASSERT_FALSE(upfs::exists(mine));
    const std::u16string path = NFileOpers::GetUserFullPath(u"Pics\\1_Icon.gif");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(UpHostPath(path.c_str()), mine + "/Pics/1_Icon.gif");
    EXPECT_EQ(UpModeOf(mine), 0700u);
    EXPECT_EQ(UpHostPath(NFileOpers::GetUserFullPath(u"")), mine);
    EXPECT_EQ(UpHostPath(NFileOpers::GetUserFullPath(nullptr)), mine);

    ASSERT_TRUE(UpWriteFile(NFileOpers::GetUserFullPath(u"SysEvents.inf"), "events"));
    EXPECT_TRUE(upfs::is_regular_file(mine + "/SysEvents.inf"));
    // Nothing went to the data folder.
    EXPECT_FALSE(upfs::exists(UpHostPath(NFileOpers::GetFullPath(u"SysEvents.inf"))));
}

TEST_F(UserFullPath, RefusesNamesThatLeaveTheFolder) {
    for (const char16_t* name : {u"..\\registry.db", u"a\\..\\..\\x", u"../x", u"..", u"\\x", u"/etc/passwd",
                                 u"C:\\ProgramData\\Zuvo\\x", u"Z:x"}) {
        std::u16string shown(name);
        SCOPED_TRACE(std::string(shown.begin(), shown.end()));
        EXPECT_EQ(std::u16string(NFileOpers::GetUserFullPath(name)), u"");
    }
    // A name with dots that stays inside is kept.
    EXPECT_NE(std::u16string(NFileOpers::GetUserFullPath(u"a..b\\.c")), u"");
}

class UserFullPathMembers : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {
protected:
    void SetUp() override {
        SecondUsersOf::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Root's own first use makes the users' folder, as the service does.
        ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    }
    std::string Users() const { return m_root.Path() + "/users"; }
};

TEST_F(UserFullPathMembers, AMembersFilesGoToItsOwnPrivateFolder) {
    const uid_t uid = zuvo::test::UidOf(s_primary);
    ASSERT_EQ(zuvo::test::RunRoleBounded("user_path_writes", {s_primary, "TxUserMessages.inf"}), 0);
    const std::string folder = Users() + "/" + std::to_string(uid);
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(upfs::is_regular_file(folder + "/TxUserMessages.inf"));
    EXPECT_EQ(UpModeOf(Users()), 03770u);
}

TEST_F(UserFullPathMembers, ALinkOrAnotherUsersFolderAtTheNameIsRefusedAndNothingIsWrittenThroughIt) {
    const std::string attacker = s_primary, victim = s_supplementary;
    const std::string victimUid = std::to_string(zuvo::test::UidOf(victim));
    // A folder every user may write, where a link would lead the victim.
    const std::string trap = Users() + "/.trap";
    ASSERT_EQ(mkdir(trap.c_str(), 0777), 0);
    ASSERT_EQ(chmod(trap.c_str(), 0777), 0);
    for (const std::string kind : {"link", "folder"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(zuvo::test::RunRoleBounded("user_path_plants", {attacker, kind, victimUid, trap}), 0);
        EXPECT_EQ(zuvo::test::RunRoleBounded("user_path_writes", {victim, "SysEvents.inf"}), 10);
        EXPECT_FALSE(upfs::exists(trap + "/SysEvents.inf"));
        EXPECT_FALSE(upfs::exists(Users() + "/" + victimUid + "/SysEvents.inf"));
        upfs::remove_all(Users() + "/" + victimUid);
    }
}
