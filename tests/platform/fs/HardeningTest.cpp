// Who may reach the machine root, waits on files that always end, and what a
// killed writer leaves behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "ScopedEnv.h"
#include "platform/FileApi.h"
#include "platform/MachineRoot.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"
#include "platform/Shell.h"
#include "platform/Sync.h"
#include "platform/Text.h"

namespace {

namespace fsys = std::filesystem;

constexpr uid_t kNobody = 65534;

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Waits (bounded) until a file exists.
bool AppearsSoon(const std::string& path) {
    for (int i = 0; i < 2000 && access(path.c_str(), F_OK) != 0; ++i) usleep(10000);
    return access(path.c_str(), F_OK) == 0;
}

// Runs a child role and gives its exit code; a child that has not ended
// after a generous bound is killed and reported as hanging (-2).
int RunBounded(const std::string& role, const std::vector<std::string>& args = {},
               const std::vector<std::string>& env = {}) {
    zuvo::test::ChildProcess child(role, args, env);
    for (int i = 0; i < 3000; ++i) {
        if (child.HasExited()) return child.Wait();
        usleep(10000);
    }
    child.Kill(SIGKILL);
    child.Wait();
    return -2;
}

class Hardening : public zuvo::test::MachineRootTest {};

// A user outside the product's group: opens each path it is given for
// reading (enough to lock a file); the number of the first that opened.
ZUVO_CHILD_ROLE(stranger_opens) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return 100;
    for (size_t i = 0; i < args.size(); ++i) {
        int fd = open(args[i].c_str(), O_RDONLY);
        if (fd >= 0 || errno != EACCES) return static_cast<int>(i) + 1;
    }
    return 0;
}

TEST_F(Hardening, TheRootAndWhatIsMadeInItAreForTheProductsGroupOnly) {
    struct Case {
        mode_t umask;
        unsigned root, folder, file, secret, ini, iniLock, run, rewritten;
    } cases[] = {
        // The usual umask: the group reads; it writes only where every member must.
        {022, 02750, 02750, 0640, 0600, 0640, 0660, 03770, 0640},
        // A stricter umask is respected: nothing for the group.
        {077, 02700, 02700, 0600, 0600, 0600, 0600, 03700, 0640},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const std::string root = m_root.Path() + "/fresh" + std::to_string(n++);
        zuvo::test::ScopedEnv env("ZUVO_ROOT", root.c_str());
        mode_t previous = umask(c.umask);
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
        HANDLE f = CreateFileW(u"C:\\Data\\plain.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        HANDLE s = CreateFileW(u"C:\\Data\\secret.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_ENCRYPTED,
                               nullptr);
        ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"v", u"C:\\Data\\set.ini"));
        // A file an earlier version made for everyone to read loses that right
        // when the product rewrites it.
        std::ofstream(root + "/c/Data/old.txt") << "old";
        chmod((root + "/c/Data/old.txt").c_str(), 0644);
        HANDLE r = CreateFileW(u"C:\\Data\\old.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        umask(previous);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        ASSERT_NE(s, INVALID_HANDLE_VALUE);
        ASSERT_NE(r, INVALID_HANDLE_VALUE);
        for (HANDLE h : {f, s, r}) CloseHandle(h);
        std::string lock = zuvo::machine::RunObjectPath("ini", zuvo::text::FromUtf8(root + "/c/Data/set.ini").c_str());
        EXPECT_EQ(ModeOf(root), c.root);
        EXPECT_EQ(ModeOf(root + "/c"), c.folder);
        EXPECT_EQ(ModeOf(root + "/c/Data"), c.folder);
        EXPECT_EQ(ModeOf(root + "/c/Data/plain.txt"), c.file);
        EXPECT_EQ(ModeOf(root + "/c/Data/secret.txt"), c.secret);
        EXPECT_EQ(ModeOf(root + "/c/Data/set.ini"), c.ini);
        EXPECT_EQ(ModeOf(lock), c.iniLock);
        EXPECT_EQ(ModeOf(root + "/run"), c.run);
        EXPECT_EQ(ModeOf(root + "/c/Data/old.txt"), c.rewritten);
        if (geteuid() == 0) {
            // Even where it may pass the folder above the root, a stranger
            // reaches none of it.
            chmod(m_root.Path().c_str(), 0755);
            EXPECT_EQ(RunBounded("stranger_opens", {root + "/c/Data/plain.txt", root + "/c/Data/set.ini", lock}), 0);
        }
    }
}

// The root and a drive folder, once checked, are not made again while they
// stay; removed while the process runs, the next use makes them again with
// the group's rights.
TEST_F(Hardening, ARootOrDriveRemovedWhileInUseIsMadeAgainForTheGroup) {
    const std::string root = m_root.Path() + "/again";
    zuvo::test::ScopedEnv env("ZUVO_ROOT", root.c_str());
    mode_t previous = umask(022);
    auto create = [](const char16_t* name) {
        HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        CloseHandle(h);
        return true;
    };
    ASSERT_TRUE(create(u"C:\\first.txt"));
    const std::string removed[] = {root, root + "/c"};
    for (const std::string& folder : removed) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(create(u"C:\\kept.txt"));
        fsys::remove_all(folder);
        EXPECT_TRUE(create(u"C:\\after.txt"));
        EXPECT_EQ(ModeOf(root), 02750u);
        EXPECT_EQ(ModeOf(root + "/c"), 02750u);
        EXPECT_EQ(ModeOf(root + "/c/after.txt"), 0640u);
    }
    umask(previous);
}

TEST_F(Hardening, ARootOfAnotherUserOrOpenToEveryoneIsRefused) {
    const bool asRoot = geteuid() == 0;
    struct Case {
        const char* name;
        uid_t owner;  // 0: this user
        mode_t mode;
        bool accepted;
    } cases[] = {
        {"mine", 0, 0750, true},
        {"everyones", 0, 0777, false},
        {"group-writable", 0, 0770, true},
        {"strangers", kNobody, 0750, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != 0 && !asRoot) continue;  // making another user's folder needs root
        const std::string root = m_root.Path() + "/" + c.name;
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        ASSERT_EQ(chmod(root.c_str(), c.mode), 0);
        if (c.owner != 0) {
            ASSERT_EQ(chown(root.c_str(), c.owner, c.owner), 0);
        }
        zuvo::test::ScopedEnv env("ZUVO_ROOT", root.c_str());
        EXPECT_EQ(zuvo::machine::RootPath().empty(), !c.accepted);
        EXPECT_EQ(zuvo::machine::RootError().empty(), c.accepted);
        HANDLE h = CreateFileW(u"C:\\planted.txt", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.accepted);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        else EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        // Nor does a relative path fall back to the working folder, nor a
        // known folder give a path.
        std::string host;
        EXPECT_EQ(zuvo::fs::ToHostPath(u"Zuvo\\Planted.inf", host), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        }
        WCHAR known[MAX_PATH] = u"unchanged";
        EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, known) == S_OK, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(known[0], 0);
        }
        HANDLE e = CreateEventW(nullptr, FALSE, FALSE, u"Refused");
        EXPECT_EQ(e != nullptr, c.accepted);
        if (e) CloseHandle(e);
        else EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        // Nothing is made inside a refused root.
        if (!c.accepted) {
            EXPECT_TRUE(fsys::is_empty(root));
        }
    }
    // A folder inside a good root that a stranger planted is refused too.
    if (asRoot) {
        const std::string run = m_root.Path() + "/planted";
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((run + "/run").c_str(), 0770), 0);
        ASSERT_EQ(chown((run + "/run").c_str(), kNobody, kNobody), 0);
        zuvo::test::ScopedEnv env("ZUVO_ROOT", run.c_str());
        EXPECT_FALSE(zuvo::machine::RootPath().empty());
        EXPECT_TRUE(zuvo::machine::RunPath().empty());
        EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\Refused"), nullptr);
    }
}

ZUVO_CHILD_ROLE(root_without_settings) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return 10;
    // Its home folder does not exist: there is no root, rather than one in a
    // folder every user shares.
    std::string root = zuvo::machine::RootPath();
    if (!root.empty() && root.rfind("/tmp", 0) == 0) return 11;
    if (!root.empty()) return 12;
    return zuvo::machine::RootError().empty() ? 13 : 0;
}

TEST_F(Hardening, WithNoRootSettingAndNoHomeThereIsNoRootInASharedFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    EXPECT_EQ(RunBounded("root_without_settings", {}, {"ZUVO_ROOT=", "XDG_STATE_HOME=", "HOME="}), 0);
}

// Holds a whole-file lock on a host file, as anyone who can open a file can,
// until the release file appears.
ZUVO_CHILD_ROLE(hold_whole_file_lock) {
    int fd = open(args.at(0).c_str(), O_RDONLY);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) return 2;
    std::ofstream(args.at(1)) << "held";
    for (int i = 0; i < 6000 && access(args.at(2).c_str(), F_OK) != 0; ++i) usleep(10000);
    return 0;
}

// Each operation on a file someone else locks must end, failing as a sharing
// conflict does. Returns the number of the first that did not.
ZUVO_CHILD_ROLE(operate_on_locked_file) {
    HANDLE h = CreateFileW(u"C:\\Locked\\f.ini", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) return 2;
    h = CreateFileW(u"C:\\Locked\\f.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) return 3;
    if (DeleteFileW(u"C:\\Locked\\f.ini") || GetLastError() != ERROR_SHARING_VIOLATION) return 4;
    if (WritePrivateProfileStringW(u"S", u"K", u"new", u"C:\\Locked\\f.ini") ||
        GetLastError() != ERROR_SHARING_VIOLATION)
        return 5;
    return 0;
}

TEST_F(Hardening, AFileLockedByAnotherProcessFailsAtOnceAndNeverHangs) {
    fsys::create_directories(m_root.Path() + "/c/Locked");
    const std::string file = m_root.Path() + "/c/Locked/f.ini";
    std::ofstream(file) << "[S]\r\nK=old\r\n";
    const std::string held = m_root.Path() + "/held", release = m_root.Path() + "/release";
    zuvo::test::ChildProcess holder("hold_whole_file_lock", {file, held, release});
    ASSERT_TRUE(AppearsSoon(held));
    EXPECT_EQ(RunBounded("operate_on_locked_file"), 0);
    std::ofstream(release) << "go";
    EXPECT_EQ(holder.Wait(), 0);
    // Once let go, the same write works, and the content was never touched.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"new", u"C:\\Locked\\f.ini"));
    WCHAR buf[16];
    GetPrivateProfileStringW(u"S", u"K", u"", buf, 16, u"C:\\Locked\\f.ini");
    EXPECT_EQ(std::u16string(buf), u"new");
}

// Starts a rewrite of a big file and is killed in the middle of it.
ZUVO_CHILD_ROLE(rewrite_until_killed) {
    HANDLE h = CreateFileW(u"C:\\Saves\\data.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 2;
    std::string chunk(1 << 20, 'n');
    DWORD n = 0;
    WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr);
    std::ofstream(args.at(0)) << "writing";
    for (;;) pause();
}

std::set<std::string> Listed(const char16_t* pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAW d;
    HANDLE f = FindFirstFileW(pattern, &d);
    if (f == INVALID_HANDLE_VALUE) return names;
    do names.insert(zuvo::text::ToUtf8(d.cFileName));
    while (FindNextFileW(f, &d));
    FindClose(f);
    return names;
}

TEST_F(Hardening, TemporariesOfAKilledWriterAreListedAndSweptByTheNextWriter) {
    const std::string folder = m_root.Path() + "/c/Saves";
    fsys::create_directories(folder);
    std::ofstream(folder + "/data.bin") << "committed";
    const std::string writing = m_root.Path() + "/writing";
    {
        zuvo::test::ChildProcess writer("rewrite_until_killed", {writing});
        ASSERT_TRUE(AppearsSoon(writing));
        writer.Kill(SIGKILL);
        writer.Wait();
    }
    // Two temporaries of an earlier version (no writer's id): an old one is
    // a leftover, a recent one may still be written.
    std::ofstream(folder + "/.~zuvo-old.bin-AAAAAA") << "x";
    std::ofstream(folder + "/.~zuvo-new.bin-BBBBBB") << "x";
    struct timespec old[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    utimensat(AT_FDCWD, (folder + "/.~zuvo-old.bin-AAAAAA").c_str(), old, 0);

    std::string leftover;
    for (const auto& e : fsys::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        if (name.find("data.bin") != std::string::npos && name != "data.bin") leftover = name;
    }
    ASSERT_FALSE(leftover.empty());
    // The leftover is listed (so that it can be removed); so is the old one
    // without an id, while the recent one is not.
    std::set<std::string> listed = Listed(u"C:\\Saves\\*");
    EXPECT_TRUE(listed.count(leftover));
    EXPECT_TRUE(listed.count(".~zuvo-old.bin-AAAAAA"));
    EXPECT_FALSE(listed.count(".~zuvo-new.bin-BBBBBB"));

    // This process's first rewrite in the folder sweeps the leftovers; its
    // own temporary, being written, is not listed.
    HANDLE live = CreateFileW(u"C:\\Saves\\live.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Listed(u"C:\\Saves\\*"), (std::set<std::string>{".", "..", "data.bin"}));
    CloseHandle(live);
    std::set<std::string> after;
    for (const auto& e : fsys::directory_iterator(folder)) after.insert(e.path().filename().string());
    EXPECT_EQ(after, (std::set<std::string>{".~zuvo-new.bin-BBBBBB", "data.bin", "live.bin"}));
    std::ifstream in(folder + "/data.bin");
    std::string content;
    in >> content;
    EXPECT_EQ(content, "committed");
}

}  // namespace
