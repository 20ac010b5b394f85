// Members of the product's group against one another and against root: a
// name a member puts in `users/` under another user's uid captures nothing
// and is moved aside by root, and nothing a member locks in the machine hive
// stalls or fails root's writes. Run as root with two members (by primary and
// by supplementary group); skipped with a message otherwise.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "SecondUsersFixture.h"
#include "platform/MachineRoot.h"
#include "platform/SharedMemory.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/WinError.h"

namespace {

namespace sepfs = std::filesystem;

// A registry text value as the hive stores it (UTF-16).
std::string SepStored(const std::string& text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

std::string SepReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// As user args[0]: runs the program args[2..] with its output and errors in
// the file args[1], and exits with its code.
ZUVO_CHILD_ROLE(separation_user_runs) {
    int out = open(args.at(1).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || !zuvo::test::BecomeUser(args.at(0))) return 100;
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (size_t i = 2; i < args.size(); ++i) argv.push_back(const_cast<char*>(args[i].c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    return 101;
}

// As user args[0], in the users' folder args[1], before the user of uid
// args[3] first uses the machine: plants, as args[2] says, "link" a link
// named by that uid to the users' folder itself beside a hive file every user
// may write, or "folder" a folder of its own by that name with such a file.
ZUVO_CHILD_ROLE(member_plants_user_folder) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::string& users = args.at(1);
    const std::string victim = users + "/" + args.at(3);
    std::string hive;
    if (args.at(2) == "link") {
        if (symlink(users.c_str(), victim.c_str()) != 0) return 1;
        hive = users + "/registry.db";
    } else {
        if (mkdir(victim.c_str(), 0777) != 0 || chmod(victim.c_str(), 0777) != 0) return 2;
        hive = victim + "/registry.db";
    }
    int fd = open(hive.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0 || fchmod(fd, 0666) != 0) return 3;
    close(fd);
    return 0;
}

// As user args[0]: takes every lock it can on each file args[3..] (a read
// lock over the whole file, an open-file read lock and a shared whole-file
// lock), writes how many files it holds to args[1], and keeps them until the
// file args[2] appears.
ZUVO_CHILD_ROLE(member_holds_hive_locks) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    std::vector<int> held;
    for (size_t i = 3; i < args.size(); ++i) {
        int fd = open(args[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        (void)fcntl(fd, F_SETLK, &whole);
        int ofd = open(args[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (ofd >= 0) {
            struct flock own {};
            own.l_type = F_RDLCK;
            own.l_whence = SEEK_SET;
            (void)fcntl(ofd, F_OFD_SETLK, &own);
            (void)flock(ofd, LOCK_SH | LOCK_NB);
            held.push_back(ofd);
        }
        held.push_back(fd);
    }
    std::ofstream(args.at(1)) << held.size();
    for (int i = 0; i < 12000 && access(args.at(2).c_str(), F_OK) != 0; ++i) usleep(10000);
    return 0;
}

// As user args[0]: makes the named object args[1] ("mutex:<name>", held, or
// "section:<name>") first, writes args[2], and keeps it until args[3] appears.
ZUVO_CHILD_ROLE(member_squats_object) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::string& what = args.at(1);
    const std::u16string name = zuvo::text::FromUtf8(what.substr(what.find(':') + 1));
    HANDLE h = nullptr;
    if (what.rfind("mutex:", 0) == 0) h = CreateMutexW(nullptr, TRUE, name.c_str());
    else h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name.c_str());
    if (!h) return 1;
    std::ofstream(args.at(2)) << "made";
    for (int i = 0; i < 12000 && access(args.at(3).c_str(), F_OK) != 0; ++i) usleep(10000);
    CloseHandle(h);
    return 0;
}

// As user args[0]: tries to cut the section file args[1] to nothing and to
// open the section args[2] for writing; exits with a bit for each that
// worked (8 when a read-only view does not see "root" at its start).
ZUVO_CHILD_ROLE(member_cuts_section) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    int worked = 0;
    if (truncate(args.at(1).c_str(), 0) == 0) worked |= 1;
    if (int fd = open(args.at(1).c_str(), O_RDWR); fd >= 0) worked |= 2, close(fd);
    const std::u16string name = zuvo::text::FromUtf8(args.at(2));
    if (HANDLE w = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.c_str()); w) worked |= 4, CloseHandle(w);
    HANDLE r = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    const char* view = r ? static_cast<const char*>(MapViewOfFile(r, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    if (!view || std::strncmp(view, "root", 4) != 0) worked |= 8;
    if (view) UnmapViewOfFile(view);
    if (r) CloseHandle(r);
    return worked;
}

// Polls (bounded) until `done` holds.
template <typename F>
bool SepEventually(F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

class SecondUsersSeparation : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {
protected:
    std::string Users() const { return m_root.Path() + "/users"; }

    // Runs a tool as `user` (root: "root"); its exit code, with its output in `out`.
    int RunAs(const std::string& user, const std::vector<std::string>& command, std::string& out) {
        const std::string file = m_root.Path() + "/tool-output";
        unlink(file.c_str());
        int rc;
        if (user == "root") {
            zuvo::test::ProgramResult r = zuvo::test::RunProgram(command);
            out = r.output;
            return r.exitCode;
        }
        std::vector<std::string> args{user, file};
        args.insert(args.end(), command.begin(), command.end());
        rc = zuvo::test::RunRoleBounded("separation_user_runs", args);
        out = SepReadAll(file);
        return rc;
    }
};

TEST_F(SecondUsersSeparation, ANameAMemberPlantsForAnotherUsersFolderCapturesNothingAndRootMovesItAside) {
    const std::string attacker = s_primary, victim = s_supplementary;
    const uid_t victimUid = zuvo::test::UidOf(victim);
    // Root's own first use makes the users' folder.
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    const std::string victimFolder = Users() + "/" + std::to_string(victimUid);
    for (const std::string kind : {"link", "folder"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(zuvo::test::RunRoleBounded("member_plants_user_folder",
                                             {attacker, Users(), kind, std::to_string(victimUid)}),
                  0);
        const std::string planted = kind == "link" ? Users() + "/registry.db" : victimFolder + "/registry.db";
        // The victim's first write of its own hive is refused, and says who
        // put the name there and what to remove.
        std::string out;
        EXPECT_EQ(RunAs(victim, {ZUVO_REG_TOOL, "set", "HKCU\\Software\\Mine", "Password", "REG_SZ", "s3cret"}, out),
                  3);
        EXPECT_NE(out.find("made by " + attacker), std::string::npos) << out;
        EXPECT_NE(out.find("rm -r " + victimFolder), std::string::npos) << out;
        // Nothing of the victim's reached the attacker's file.
        EXPECT_EQ(SepReadAll(planted).find(SepStored("s3cret")), std::string::npos);
        EXPECT_EQ(sepfs::file_size(planted), 0u);
        // Root's next use of the machine moves the name aside.
        EXPECT_EQ(RunAs("root", {ZUVO_REG_TOOL, "set", "HKCU\\Software\\Root", "Seen", "REG_DWORD", "1"}, out), 0)
            << out;
        struct stat st {};
        EXPECT_NE(lstat(victimFolder.c_str(), &st), 0);
        // Then the victim gets a folder of its own, private, and its hive in it.
        EXPECT_EQ(RunAs(victim, {ZUVO_REG_TOOL, "set", "HKCU\\Software\\Mine", "Password", "REG_SZ", "s3cret"}, out), 0)
            << out;
        ASSERT_EQ(lstat(victimFolder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, victimUid);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_NE(SepReadAll(victimFolder + "/registry.db").find(SepStored("s3cret")), std::string::npos);
        // What was planted stays, aside, under a name that says whose it is.
        bool aside = false;
        for (const auto& e : sepfs::directory_iterator(Users())) {
            std::string name = e.path().filename().string();
            if (name.rfind(".moved-" + std::to_string(victimUid) + "-by-" + std::to_string(zuvo::test::UidOf(attacker)),
                           0) == 0)
                aside = true;
        }
        EXPECT_TRUE(aside);
        // For the next kind: the victim's folder and what was moved aside go.
        sepfs::remove_all(victimFolder);
        for (const auto& e : sepfs::directory_iterator(Users()))
            if (e.path().filename().string().rfind(".moved-", 0) == 0) sepfs::remove_all(e.path());
    }
}

// An installer's shared root belongs to the service's system user and the
// product's group: root, that user and the group's members use it, nobody
// else does.
TEST_F(SecondUsersSeparation, ARootASystemUserOwnsAdmitsRootTheOwnerAndTheMembersOfItsGroup) {
    GiveRootToSystemOwner();
    if (HasFatalFailure()) return;
    // The machine hive that root makes there is the owner's: both write it.
    std::string out;
    const std::string machineKey = "HKLM\\Software\\Telvora\\Zuvo";
    ASSERT_EQ(RunAs("root", {ZUVO_REG_TOOL, "set", machineKey, "By root", "REG_DWORD", "1"}, out), 0) << out;
    EXPECT_EQ(RunAs(s_systemOwner, {ZUVO_REG_TOOL, "set", machineKey, "By owner", "REG_DWORD", "2"}, out), 0) << out;
    struct stat st {};
    ASSERT_EQ(lstat((m_root.Path() + "/registry.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, zuvo::test::UidOf(s_systemOwner));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The owner sets the machine up; that makes the users' folder, so the
    // members need nobody else to have used the machine first.
    const std::string scenario = m_root.Path() + "/scenario.json";
    std::ofstream(scenario) << "{}";
    ASSERT_EQ(chmod(scenario.c_str(), 0644), 0);
    ASSERT_EQ(RunAs(s_systemOwner, {ZUVO_MACHINE_TOOL, "load", scenario}, out), 0) << out;
    ASSERT_EQ(lstat(Users().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 03770u);
    EXPECT_EQ(st.st_uid, zuvo::test::UidOf(s_systemOwner));
    struct {
        std::string user;
        int code;  // of writing a value of the user's own hive
    } cases[] = {
        {s_primary, 0}, {s_supplementary, 0}, {"root", 0}, {s_systemOwner, 0}, {"nobody", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(RunAs(c.user, {ZUVO_REG_TOOL, "set", "HKCU\\Software\\Mine", "Seen", "REG_DWORD", "1"}, out), c.code)
            << out;
        if (c.code == 0) {
            EXPECT_EQ(RunAs(c.user, {ZUVO_REG_TOOL, "get", "HKCU\\Software\\Mine", "Seen"}, out), 0) << out;
            EXPECT_EQ(out, "1\n");
        } else {
            EXPECT_NE(out.find("refusing the folder " + m_root.Path()), std::string::npos) << out;
        }
    }
}

// The names the sweep moves a planted name to are its own, at random: a
// member that took the names it could guess keeps nothing refused.
TEST_F(SecondUsersSeparation, NamesAMemberTakesBeforeTheSweepDoNotKeepItsPlantRefused) {
    const std::string attacker = s_primary, victim = s_supplementary;
    const uid_t victimUid = zuvo::test::UidOf(victim), attackerUid = zuvo::test::UidOf(attacker);
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    const std::string victimFolder = Users() + "/" + std::to_string(victimUid);
    const std::string guessed = Users() + "/.moved-" + std::to_string(victimUid) + "-by-" + std::to_string(attackerUid);
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ(mkdir((n == 0 ? guessed : guessed + "-" + std::to_string(n)).c_str(), 0700), 0);
    ASSERT_EQ(zuvo::test::RunRoleBounded("member_plants_user_folder",
                                         {attacker, Users(), "folder", std::to_string(victimUid)}),
              0);
    std::string out;
    EXPECT_EQ(RunAs("root", {ZUVO_REG_TOOL, "set", "HKCU\\Software\\Root", "Seen", "REG_DWORD", "1"}, out), 0) << out;
    EXPECT_EQ(RunAs(victim, {ZUVO_REG_TOOL, "set", "HKCU\\Software\\Mine", "Seen", "REG_DWORD", "1"}, out), 0) << out;
    struct stat st {};
    ASSERT_EQ(lstat(victimFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, victimUid);
    int aside = 0;
    for (const auto& e : sepfs::directory_iterator(Users()))
        if (e.path().string().rfind(guessed + "-", 0) == 0 && e.path().string().size() > guessed.size() + 3) ++aside;
    EXPECT_EQ(aside, 1);
}

TEST_F(SecondUsersSeparation, AHiveFileInTheUsersFolderThatIsNotTheUsersOwnIsRefused) {
    const std::string victim = s_supplementary;
    const uid_t victimUid = zuvo::test::UidOf(victim), otherUid = zuvo::test::UidOf(s_primary);
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    // The victim's real folder, holding a hive file of another user (as a
    // hard link or an older copy might leave it).
    const std::string folder = Users() + "/" + std::to_string(victimUid);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), victimUid, static_cast<gid_t>(-1)), 0);
    const std::string hive = folder + "/registry.db";
    std::ofstream(hive).close();
    ASSERT_EQ(chown(hive.c_str(), otherUid, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(hive.c_str(), 0666), 0);
    std::string out;
    EXPECT_EQ(RunAs(victim, {ZUVO_REG_TOOL, "set", "HKCU\\Software\\Mine", "Password", "REG_SZ", "s3cret"}, out), 3);
    EXPECT_NE(out.find("not this user's own file"), std::string::npos) << out;
    EXPECT_EQ(sepfs::file_size(hive), 0u);
}

TEST_F(SecondUsersSeparation, AMemberHoldingEveryLockOnTheMachineHiveStallsNoWriteOfRoot) {
    std::string out;
    ASSERT_EQ(RunAs("root", {ZUVO_REG_TOOL, "set", "HKLM\\Software\\Held", "Before", "REG_DWORD", "1"}, out), 0) << out;
    const std::string hive = m_root.Path() + "/registry.db";
    // The log and its index are the writers' alone.
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(stat((hive + suffix).c_str(), &st), 0) << suffix;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        // A folder the member may write its signs in.
        const std::string signs = m_root.Path() + "/signs";
        mkdir(signs.c_str(), 0777);
        chmod(signs.c_str(), 0777);
        const std::string ready = signs + "/ready", done = signs + "/done";
        unlink(ready.c_str());
        unlink(done.c_str());
        std::vector<std::string> files{hive, hive + "-wal", hive + "-shm", m_root.Path() + "/registry-view.db"};
        std::vector<std::string> args{member, ready, done};
        args.insert(args.end(), files.begin(), files.end());
        zuvo::test::ChildProcess holder("member_holds_hive_locks", args);
        ASSERT_TRUE(SepEventually([&] { return access(ready.c_str(), F_OK) == 0 && !SepReadAll(ready).empty(); }));
        // Root's writes, each by a process of its own (opening the hive
        // afresh), all succeed at once.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(
                RunAs("root",
                      {ZUVO_REG_TOOL, "set", "HKLM\\Software\\Held", "Value", "REG_DWORD", std::to_string(i + 10)},
                      out),
                0)
                << out;
        }
        // The member still reads the machine: the last value, soon.
        EXPECT_TRUE(SepEventually([&] {
            std::string got;
            return RunAs(member, {ZUVO_REG_TOOL, "get", "HKLM\\Software\\Held", "Value"}, got) == 0 &&
                   got.find("12") != std::string::npos;
        }));
        std::ofstream(done) << "done";
        EXPECT_EQ(holder.Wait(), 0);
    }
}

TEST_F(SecondUsersSeparation, AMembersChangeOfTheMachineIsRefusedAsAccessDenied) {
    std::string out;
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(RunAs(member, {ZUVO_MACHINE_TOOL, "ap-range", "02:00:00:00:00:01", "out"}, out), 3);
        EXPECT_NE(out.find("access denied (error 5)"), std::string::npos) << out;
        EXPECT_EQ(out.find("not found"), std::string::npos) << out;
        // Reading stays open to members.
        EXPECT_EQ(RunAs(member, {ZUVO_MACHINE_TOOL, "show"}, out), 0) << out;
    }
    // Root's look-up of an access point that is not there still says so.
    EXPECT_EQ(RunAs("root", {ZUVO_MACHINE_TOOL, "ap-range", "02:00:00:00:00:01", "out"}, out), 1);
}

TEST_F(SecondUsersSeparation, NoMemberCutsASectionUnderRootsViewOrSquatsANameRootUses) {
    const std::string signs = m_root.Path() + "/signs";
    mkdir(signs.c_str(), 0777);
    chmod(signs.c_str(), 0777);
    // Root's section, written through its view while members try to cut it.
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, u"Global\\RootsMap");
    ASSERT_NE(section, nullptr) << GetLastError();
    char* view = static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "root", 4);
    const std::string file = m_root.Path() + "/run/section.RootsMap";
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        EXPECT_EQ(zuvo::test::RunRoleBounded("member_cuts_section", {member, file, "Global\\RootsMap"}), 0);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 65536);
        std::memset(view + 4096, 'x', 65536 - 4096);  // a cut file would end the process here
    }
    UnmapViewOfFile(view);
    CloseHandle(section);
    // Names a member made first: root refuses them instead of waiting on a
    // member's mutex or mapping a member's memory.
    for (const std::string kind : {"mutex", "section"}) {
        SCOPED_TRACE(kind);
        const std::string made = signs + "/made-" + kind, done = signs + "/done-" + kind;
        zuvo::test::ChildProcess squatter("member_squats_object",
                                          {s_primary, kind + ":Global\\Squatted" + kind, made, done});
        ASSERT_TRUE(SepEventually([&] { return access(made.c_str(), F_OK) == 0; }));
        const std::u16string name = u"Global\\Squatted" + zuvo::text::FromUtf8(kind);
        SetLastError(0);
        HANDLE h = kind == "mutex"
                       ? CreateMutexW(nullptr, FALSE, name.c_str())
                       : CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name.c_str());
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        if (h) CloseHandle(h);
        std::ofstream(done) << "done";
        EXPECT_EQ(squatter.Wait(), 0);
    }
}

// As user args[0] ("root" stays root): makes the named object args[1]
// ("mutex:<name>", held, "event:<name>" or "section:<name>"), writes into
// args[2] whether it existed before ("new" or "existed") or was refused,
// and keeps it until args[3] appears.
ZUVO_CHILD_ROLE(user_holds_named_object) {
    if (args.at(0) != "root" && !zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::string& what = args.at(1);
    const std::u16string name = zuvo::text::FromUtf8(what.substr(what.find(':') + 1));
    HANDLE h = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (what.rfind("mutex:", 0) == 0) h = CreateMutexW(nullptr, TRUE, name.c_str());
    else if (what.rfind("event:", 0) == 0) h = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    else h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    if (!h) {
        const bool refused = GetLastError() == ERROR_ACCESS_DENIED;
        std::ofstream(args.at(2)) << (refused ? "refused" : "failed");
        return 0;
    }
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    std::ofstream(args.at(2)) << (existed ? "existed" : "new");
    for (int i = 0; i < 12000 && access(args.at(3).c_str(), F_OK) != 0; ++i) usleep(10000);
    CloseHandle(h);
    return 0;
}

// A logon session's names: each user's names without "Global\\" are its
// own (so each user runs its own single-instance desktop), and "Global\\"
// names are shared by all. The three users make
// the same name in turn while the others hold it.
TEST_F(SecondUsersSeparation, EachMembersNamesAreItsSessionsAndGlobalNamesAreTheMachines) {
    // Root's first use makes the users' folder, where each member's session is.
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    const std::string signs = m_root.Path() + "/signs";
    ASSERT_EQ(mkdir(signs.c_str(), 0777), 0);
    ASSERT_EQ(chmod(signs.c_str(), 0777), 0);
    struct Case {
        const char* what;
        std::string object;
        std::vector<std::string> found;  // as the primary member, the other member, root find it
    };
    const Case cases[] = {
        {"a plain mutex name", "mutex:Zuvo Running", {"new", "new", "new"}},
        {"a local event name", "event:Local\\Session Event", {"new", "new", "new"}},
        {"a plain section name", "section:Session Map", {"new", "new", "new"}},
        // Root takes no mutex a member made first.
        {"a global mutex name", "mutex:Global\\Machine Lock", {"new", "existed", "refused"}},
        {"a global event name", "event:Global\\Machine Event", {"new", "existed", "existed"}},
    };
    const std::vector<std::string> users = {s_primary, s_supplementary, "root"};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string done = signs + "/done-" + std::to_string(round);
        std::vector<std::unique_ptr<zuvo::test::ChildProcess>> holders;
        for (size_t i = 0; i < users.size(); ++i) {
            const std::string made = signs + "/made-" + std::to_string(round) + "-" + std::to_string(i);
            holders.push_back(std::make_unique<zuvo::test::ChildProcess>(
                "user_holds_named_object", std::vector<std::string>{users[i], c.object, made, done}));
            ASSERT_TRUE(SepEventually([&] {
                struct stat st {};
                return (stat(made.c_str(), &st) == 0 && st.st_size > 0) || holders.back()->HasExited();
            }));
            std::ifstream in(made);
            std::string found;
            in >> found;
            EXPECT_EQ(found, c.found[i]) << users[i];
        }
        std::ofstream(done) << "done";
        for (auto& holder : holders) EXPECT_EQ(holder->Wait(), 0);
        ++round;
    }
    // Root's plain names are its session's, not the machine's.
    EXPECT_NE(zuvo::machine::NamedObjectPath("mutex", u"Zuvo Running"),
              zuvo::machine::NamedObjectPath("mutex", u"Global\\Zuvo Running"));
}

// As user args[0]: makes each of args[2..] (a folder when it ends in '/', else
// an empty file) and writes one line per name into args[1]: "made" or "refused".
ZUVO_CHILD_ROLE(member_plants_names) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    std::ofstream out(args.at(1));
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& path = args[i];
        bool made = false;
        if (!path.empty() && path.back() == '/') {
            made = mkdir(path.c_str(), 0777) == 0;
        } else {
            const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
            made = fd >= 0;
            if (fd >= 0) close(fd);
        }
        out << (made ? "made" : "refused") << '\n';
    }
    return 0;
}

// A member that makes files first under the names other users' single-instance
// mutexes and log lock would have in the shared run folder (a plain touch is
// enough) keeps nobody from taking them: root's and the other member's names
// without "Global\\" are in folders of their own, which no member can write.
TEST_F(SecondUsersSeparation, NoMemberTakesAnotherUsersSessionNamesFirst) {
    const std::string root = m_root.Path();
    // The root's set-up makes the users' folder, as Warden's start does.
    ASSERT_FALSE(zuvo::machine::UserFolder().empty());
    const std::string other = std::to_string(zuvo::test::UidOf(s_supplementary));
    const std::string signs = root + "/signs";
    ASSERT_EQ(mkdir(signs.c_str(), 0777), 0);
    ASSERT_EQ(chmod(signs.c_str(), 0777), 0);
    const std::string planted = signs + "/planted";
    const std::vector<std::string> names{
        root + "/run/mutex.Zuvo%20Running",
        root + "/run/mutex.ZuvoLogFileSync",
        root + "/run/mutex.~" + other + ".Zuvo%20Running",
        root + "/run/section.~" + other + ".Session%20Map",
        root + "/session/",
        root + "/session/mutex.Zuvo%20Running",
    };
    std::vector<std::string> args{s_primary, planted};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(zuvo::test::RunRoleBounded("member_plants_names", args), 0);
    std::ifstream in(planted);
    std::vector<std::string> outcomes;
    for (std::string line; std::getline(in, line);) outcomes.push_back(line);
    ASSERT_EQ(outcomes.size(), names.size());
    // The run folder is every member's to write; the root itself is not.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(outcomes[i], names[i].find("/run/") != std::string::npos ? "made" : "refused") << names[i];

    struct Case {
        const char* what;
        std::string user;
        std::string object;
    };
    const Case cases[] = {
        {"root's desktop", "root", "mutex:Zuvo Running"},
        {"root's log lock", "root", "mutex:ZuvoLogFileSync"},
        {"root's local name", "root", "mutex:Local\\Zuvo Running"},
        {"the other member's desktop", s_supplementary, "mutex:Zuvo Running"},
        {"the other member's section", s_supplementary, "section:Session Map"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string made = signs + "/made-" + std::to_string(round);
        const std::string done = signs + "/done-" + std::to_string(round++);
        std::ofstream(done) << "done";  // made, told, let go
        ASSERT_EQ(zuvo::test::RunRoleBounded("user_holds_named_object", {c.user, c.object, made, done}), 0);
        std::ifstream result(made);
        std::string found;
        result >> found;
        EXPECT_EQ(found, "new");
    }
    // The planted files are the member's own and stay; nobody used them.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(access(names[i].c_str(), F_OK), 0) << names[i];
}

}  // namespace
