#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Eventually.h"
#include "MachineRootFixture.h"
#include "ScopedEnv.h"
#include "platform/Registry.h"
#include "platform/Text.h"

extern char** environ;

namespace {

constexpr const char16_t* kAppKey = u"Software\\Telvora\\Zuvo";
constexpr int kValuesPerWriter = 1000;

// Each value is its own open, write and close, as the settings classes do.
ZUVO_CHILD_ROLE(registry_writer) {
    std::u16string prefix = zuvo::text::FromUtf8(args.at(0));
    for (int i = 0; i < kValuesPerWriter; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return 2;
        std::u16string name = prefix + zuvo::text::Widen(std::to_string(i));
        DWORD v = static_cast<DWORD>(i);
        LONG err = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(key);
        if (err != ERROR_SUCCESS) return 3;
    }
    return 0;
}

// Runs as another user: `member` makes it a member of the group that owns
// the machine root (the product's group), otherwise a stranger.
bool BecomeOtherUser(bool member, gid_t group) {
    gid_t groups[1] = {group};
    return setgroups(member ? 1 : 0, groups) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// A member of the product's group reads the machine's values but may not
// write them.
ZUVO_CHILD_ROLE(registry_reader_without_rights) {
    if (!BecomeOtherUser(true, static_cast<gid_t>(std::stoul(args.at(0))))) return 10;
    HKEY key = nullptr;
    // Opening for writing is refused; opening for reading works and reads.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_ACCESS_DENIED)
        return 11;
    // Members read the machine through the writers' view, which the last
    // writes of a burst reach a little later: wait for the value to be in it.
    bool visible = zuvo::test::Eventually([&] {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        DWORD seen = 0, seenSize = sizeof seen;
        bool there = RegQueryValueExW(key, u"Diag Mode", nullptr, nullptr, reinterpret_cast<BYTE*>(&seen), &seenSize) ==
                     ERROR_SUCCESS;
        RegCloseKey(key);
        key = nullptr;
        return there;
    });
    if (!visible || RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 12;
    DWORD v = 0, size = sizeof v;
    if (RegQueryValueExW(key, u"Diag Mode", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
        v != 1)
        return 13;
    if (RegSetValueExW(key, u"Diag Mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) !=
        ERROR_ACCESS_DENIED)
        return 14;
    RegCloseKey(key);
    // Its own hive is its own: it writes it, and never sees another user's.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 15;
    v = 0;
    size = sizeof v;
    if (RegQueryValueExW(key, u"Owner", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != ERROR_FILE_NOT_FOUND)
        return 16;
    v = 65534;
    if (RegSetValueExW(key, u"Owner", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) != ERROR_SUCCESS)
        return 17;
    RegCloseKey(key);
    // The other user's hive file is closed to it.
    if (open(args.at(1).c_str(), O_RDONLY) >= 0 || errno != EACCES) return 18;
    return 0;
}

// A user outside the product's group can open none of the registry's files,
// so it can neither read them nor lock them to stall a writer.
ZUVO_CHILD_ROLE(registry_stranger) {
    if (!BecomeOtherUser(false, 0)) return 10;
    int n = 11;
    for (size_t i = 0; i < args.size(); ++i, ++n) {
        int fd = open(args[i].c_str(), O_RDONLY);
        if (fd >= 0 || errno != EACCES) return n;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key) == ERROR_SUCCESS) return 30;
    return 0;
}

// Writes values and exits: its use of the registry ends with the process.
ZUVO_CHILD_ROLE(registry_writer_then_exit) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 2;
    for (DWORD i = 0; i < 300; ++i) {
        std::u16string name = u"v" + zuvo::text::Widen(std::to_string(i));
        if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i) !=
            ERROR_SUCCESS)
            return 3;
    }
    RegCloseKey(key);
    // Leaves as a program does (child roles otherwise end without running
    // the process's exit handlers).
    std::exit(0);
}

// Opens the machine hive as a writer and reads one value, writing nothing.
ZUVO_CHILD_ROLE(registry_opener) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 2;
    RegCloseKey(key);
    std::exit(0);
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

void SetMachineValue(const char16_t* name, DWORD v) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
    RegCloseKey(key);
}

class RegistryProcesses : public zuvo::test::MachineRootTest {};

TEST_F(RegistryProcesses, TwoProcessesWritingAtOnceLoseNoValue) {
    zuvo::test::ChildProcess a("registry_writer", {"a"});
    zuvo::test::ChildProcess b("registry_writer", {"b"});
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 2u * kValuesPerWriter);
    for (const char16_t* name : {u"a0", u"a999", u"b0", u"b999"}) {
        DWORD v = 0, size = sizeof v;
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

TEST_F(RegistryProcesses, AMemberOfTheGroupReadsTheMachineAndKeepsItsOwnHive) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    SetMachineValue(u"Diag Mode", 1);
    HKEY mine = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &mine, nullptr),
              ERROR_SUCCESS);
    DWORD me = 7;
    ASSERT_EQ(RegSetValueExW(mine, u"Owner", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&me), sizeof me),
              ERROR_SUCCESS);
    chmod(m_root.Path().c_str(), 0750);
    struct stat st {};
    ASSERT_EQ(stat(m_root.Path().c_str(), &st), 0);
    const std::string myHive = m_root.Path() + "/users/" + std::to_string(getuid()) + "/registry.db";
    zuvo::test::ChildProcess reader("registry_reader_without_rights", {std::to_string(st.st_gid), myHive});
    EXPECT_EQ(reader.Wait(), 0);
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegQueryValueExW(mine, u"Owner", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
    RegCloseKey(mine);
}

TEST_F(RegistryProcesses, ItsFilesAreClosedToUsersOutsideTheGroup) {
    // The root is made by the product, in a folder every user may enter.
    chmod(m_root.Path().c_str(), 0755);
    const std::string root = m_root.Path() + "/machine";
    zuvo::test::ScopedEnv env("ZUVO_ROOT", root);
    mode_t previous = umask(022);
    SetMachineValue(u"FTP Password Set", 1);
    HKEY mine = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &mine, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(mine);
    umask(previous);
    const std::string users = root + "/users", hive = users + "/" + std::to_string(getuid());
    struct {
        std::string path;
        unsigned mode;
    } cases[] = {
        {root, 02750},
        {root + "/registry.db", 0600},
        {root + "/registry.db-wal", 0600},
        {root + "/registry.db-shm", 0600},
        {root + "/registry-view.db", 0640},
        {users, 03770},
        {hive, 0700},
        {hive + "/registry.db", 0600},
        {hive + "/registry.db-wal", 0600},
        {hive + "/registry.db-shm", 0600},
    };
    std::vector<std::string> files;
    for (const auto& c : cases) {
        EXPECT_EQ(ModeOf(c.path), c.mode) << c.path;
        files.push_back(c.path);
    }
    files.erase(files.begin());      // the root itself may be looked at, not entered
    files.erase(files.begin() + 4);  // nor the users' folder
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    zuvo::test::ChildProcess stranger("registry_stranger", files);
    EXPECT_EQ(stranger.Wait(), 0);
    SetMachineValue(u"After", 2);  // nothing stalls a writer
}

TEST_F(RegistryProcesses, TheDatabaseFileAloneHoldsWhatAnExitedWriterCommitted) {
    zuvo::test::ChildProcess writer("registry_writer_then_exit");
    ASSERT_EQ(writer.Wait(), 0);
    // Copied alone (as a person copies the file) to another machine root.
    const std::string copy = m_root.Path() + "/copy";
    ASSERT_EQ(mkdir(copy.c_str(), 0750), 0);
    {
        std::ifstream in(m_root.Path() + "/registry.db", std::ios::binary);
        std::ofstream out(copy + "/registry.db", std::ios::binary);
        out << in.rdbuf();
    }
    zuvo::test::ScopedEnv env("ZUVO_ROOT", copy);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 300u);
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegQueryValueExW(key, u"v299", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 299u);
    RegCloseKey(key);
}

// What the members' view holds, read as members read it: the values named
// v<n> of the writers' key, or -1 when the view cannot be read at all.
int ValuesInTheView(const std::string& view, DWORD& last) {
    sqlite3* db = nullptr;
    int count = -1;
    last = 0;
    if (sqlite3_open_v2(("file:" + view + "?mode=ro&immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT count(*), max(CAST(substr(name, 2) AS INTEGER)) FROM vals "
                               "WHERE name GLOB 'v[0-9]*'",
                               -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            count = sqlite3_column_int(s, 0);
            last = static_cast<DWORD>(sqlite3_column_int(s, 1));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return count;
}

// The view is a whole plain database with every commit of an exited writer;
// one that a crash left empty, zeroed or cut short is made again by the
// next writer that opens the hive.
TEST_F(RegistryProcesses, TheMembersViewHoldsTheLastCommitAndABrokenOneIsMadeAgain) {
    // Each commit of a running writer reaches the view (at once or within
    // the burst's delay), one after the other.
    const std::string view = m_root.Path() + "/registry-view.db";
    DWORD last = 0;
    for (DWORD i = 0; i < 6; ++i) {
        SetMachineValue(zuvo::text::FromUtf8("v" + std::to_string(i)).c_str(), i);
        EXPECT_TRUE(zuvo::test::Eventually([&] { return ValuesInTheView(view, last) == static_cast<int>(i) + 1; }))
            << i;
        EXPECT_EQ(last, i);
    }
    zuvo::test::ChildProcess writer("registry_writer_then_exit");
    ASSERT_EQ(writer.Wait(), 0);
    ASSERT_EQ(ValuesInTheView(view, last), 300);
    EXPECT_EQ(last, 299u);
    std::string whole;
    {
        std::ifstream in(view, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(whole.size(), 5000u);
    // Its readers look for no log.
    EXPECT_EQ(whole[18], 1);
    EXPECT_EQ(whole[19], 1);

    struct Broken {
        const char* name;
        std::string bytes;
    };
    const Broken broken[] = {
        {"empty", ""},
        {"zeroed", std::string(whole.size(), '\0')},
        {"cut short", whole.substr(0, 5000)},
    };
    for (const Broken& b : broken) {
        {
            std::ofstream out(view + ".broken", std::ios::binary | std::ios::trunc);
            out << b.bytes;
        }
        ASSERT_EQ(rename((view + ".broken").c_str(), view.c_str()), 0) << b.name;
        ASSERT_NE(ValuesInTheView(view, last), 300) << b.name;
        zuvo::test::ChildProcess opener("registry_opener");
        ASSERT_EQ(opener.Wait(), 0) << b.name;
        EXPECT_EQ(ValuesInTheView(view, last), 300) << b.name;
        EXPECT_EQ(last, 299u) << b.name;
    }
}

// Runs the registry tool and returns its exit code and output.
int RunTool(const std::vector<std::string>& args, std::string& out) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> store{ZUVO_REG_TOOL};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, ZUVO_REG_TOOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out.clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RegistryProcesses, TheToolSetsGetsListsAndDeletes) {
    std::string out;
    const std::string key = "HKLM\\Software\\Telvora\\Zuvo";
    EXPECT_EQ(RunTool({"set", key, "Client ID", "REG_DWORD", "0x2a"}, out), 0);
    EXPECT_EQ(RunTool({"set", key, "Download Date", "REG_SZ", "5.3.2010"}, out), 0);
    EXPECT_EQ(RunTool({"set", key, "Pending Version", "REG_QWORD", "3000900030000"}, out), 0);
    EXPECT_EQ(RunTool({"get", key, "client id"}, out), 0);
    EXPECT_EQ(out, "42\n");
    EXPECT_EQ(RunTool({"list", key}, out), 0);
    EXPECT_EQ(out,
              "Client ID\tREG_DWORD\t42\nDownload Date\tREG_SZ\t5.3.2010\nPending Version\tREG_QWORD\t3000900030000\n");

    // What the tool wrote, the product reads.
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &h), ERROR_SUCCESS);
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegQueryValueExW(h, u"Client ID", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 42u);
    RegCloseKey(h);

    EXPECT_EQ(RunTool({"delete", key, "Client ID"}, out), 0);
    EXPECT_EQ(RunTool({"get", key, "Client ID"}, out), 1);
    EXPECT_EQ(RunTool({"set", key, "x", "REG_DWORD", "4294967296"}, out), 2);
    EXPECT_EQ(RunTool({"delete", "HKLM\\Software\\Telvora"}, out), 0);
    EXPECT_EQ(RunTool({"list", key}, out), 1);
}

}  // namespace

namespace {

// This process remembers the keys it has opened; another process deleting
// one must still leave the create-then-read-or-write pattern working.
TEST_F(RegistryProcesses, AViewCopyAKilledWriterLeftIsSweptAndALiveWritersIsNot) {
    // A writer gone (a child that has ended and been reaped) and one alive
    // (this process's parent), each with a copy under way.
    pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string deadCopy = m_root.Path() + "/registry-view.db.tmp." + std::to_string(gone);
    const std::string liveCopy = m_root.Path() + "/registry-view.db.tmp." + std::to_string(getppid());
    for (const std::string& path : {deadCopy, liveCopy}) std::ofstream(path) << "half a copy";
    // The next writer to open the hive for its copies sweeps.
    std::string out;
    EXPECT_EQ(RunTool({"set", "HKLM\\Software\\Telvora\\Zuvo", "Swept", "REG_DWORD", "1"}, out), 0);
    EXPECT_NE(access(deadCopy.c_str(), F_OK), 0);
    EXPECT_EQ(access(liveCopy.c_str(), F_OK), 0);
    unlink(liveCopy.c_str());
}

TEST_F(RegistryProcesses, AKeyDeletedByAnotherProcessIsMadeAgainByTheNextWrite) {
    const char16_t* kChild = u"Software\\Telvora\\Zuvo\\Child";
    auto create = [](const char16_t* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    };
    auto set = [](HKEY key, const char16_t* name, DWORD v) {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    };
    auto query = [](HKEY key, const char16_t* name, DWORD& v) {
        DWORD size = sizeof v;
        return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    };
    HKEY key = create(kAppKey);
    ASSERT_EQ(set(key, u"Before", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(create(kChild));
    std::string out;
    ASSERT_EQ(RunTool({"delete", "HKLM\\Software\\Telvora"}, out), 0);

    // Reads find nothing, as in a key made just now.
    key = create(kAppKey);
    DWORD v = 0;
    EXPECT_EQ(query(key, u"Before", v), ERROR_FILE_NOT_FOUND);
    // A subkey made under it hangs in the tree where it belongs.
    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(set(child, u"Inner", 3), ERROR_SUCCESS);
    RegCloseKey(child);
    // The write makes the key again, and everyone sees it.
    EXPECT_EQ(set(key, u"After", 2), ERROR_SUCCESS);
    EXPECT_EQ(query(key, u"After", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
    RegCloseKey(key);
    EXPECT_EQ(RunTool({"get", "HKLM\\Software\\Telvora\\Zuvo", "After"}, out), 0);
    EXPECT_EQ(out, "2\n");
    EXPECT_EQ(RunTool({"get", "HKLM\\Software\\Telvora\\Zuvo\\Child", "Inner"}, out), 0);
    EXPECT_EQ(out, "3\n");
    EXPECT_EQ(RunTool({"list", "HKLM\\Software\\Telvora\\Zuvo"}, out), 0);
    EXPECT_EQ(out, "Child\\\nAfter\tREG_DWORD\t2\n");
}

TEST_F(RegistryProcesses, ReadsTogetherShareOneSnapshotThatAWriteOrTheScopesEndRenews) {
    struct Row {
        HKEY hive;
        const char* key;
    };
    for (const Row& row : {Row{HKEY_CURRENT_USER, "HKCU\\Software\\Telvora\\Zuvo"},
                           Row{HKEY_LOCAL_MACHINE, "HKLM\\Software\\Telvora\\Zuvo"}}) {
        SCOPED_TRACE(row.key);
        auto set = [](HKEY key, const char16_t* name, DWORD v) {
            return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        };
        auto get = [](HKEY key, const char16_t* name) {
            DWORD v = 0, size = sizeof v;
            return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS
                       ? static_cast<int>(v)
                       : -1;
        };
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(row.hive, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(set(key, u"Theirs", 1), ERROR_SUCCESS);
        std::string out;
        {
            const zuvo::registry::ReadingTogether outer;
            EXPECT_EQ(get(key, u"Theirs"), 1);
            ASSERT_EQ(RunTool({"set", row.key, "Theirs", "REG_DWORD", "2"}, out), 0);
            {
                const zuvo::registry::ReadingTogether inner;
                EXPECT_EQ(get(key, u"Theirs"), 1) << "one snapshot for the reads together";
            }
            EXPECT_EQ(get(key, u"Theirs"), 1) << "an inner scope's end keeps the outer's reads together";
            // This process's write: it sees their commit, and reads after it see both.
            ASSERT_EQ(set(key, u"Ours", 5), ERROR_SUCCESS);
            EXPECT_EQ(get(key, u"Ours"), 5);
            EXPECT_EQ(get(key, u"Theirs"), 2);
            HKEY made = nullptr;
            ASSERT_EQ(RegCreateKeyExW(key, u"Made", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
                      ERROR_SUCCESS);
            EXPECT_EQ(set(made, u"Inner", 7), ERROR_SUCCESS);
            EXPECT_EQ(get(made, u"Inner"), 7);
            RegCloseKey(made);
            ASSERT_EQ(RunTool({"set", row.key, "Theirs", "REG_DWORD", "3"}, out), 0);
            EXPECT_EQ(get(key, u"Theirs"), 2);
        }
        EXPECT_EQ(get(key, u"Theirs"), 3) << "seen once the reads together end";
        ASSERT_EQ(RunTool({"get", row.key, "Ours"}, out), 0);
        EXPECT_EQ(out, "5\n");
        RegCloseKey(key);
    }
}

// Keys looked up while reading together (found, or found missing) follow the
// snapshot, and this process's own key writes and deletes at once.
TEST_F(RegistryProcesses, KeysOpenedWhileReadingTogetherFollowTheSnapshotAndThisProcesssWrites) {
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const std::string name = hive == HKEY_CURRENT_USER ? "HKCU\\Software\\Telvora\\Zuvo"
                                                           : "HKLM\\Software\\Telvora\\Zuvo";
        SCOPED_TRACE(name);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(hive, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        auto opens = [&](const char16_t* sub) {
            HKEY found = nullptr;
            const LONG err = RegOpenKeyExW(key, sub, 0, KEY_READ, &found);
            if (err == ERROR_SUCCESS) RegCloseKey(found);
            return err == ERROR_SUCCESS;
        };
        std::string out;
        {
            const zuvo::registry::ReadingTogether together;
            EXPECT_FALSE(opens(u"Theirs"));
            ASSERT_EQ(RunTool({"set", name + "\\Theirs", "V", "REG_DWORD", "1"}, out), 0);
            EXPECT_FALSE(opens(u"Theirs")) << "their key is not in the snapshot";
            EXPECT_FALSE(opens(u"Ours"));
            HKEY made = nullptr;
            ASSERT_EQ(RegCreateKeyExW(key, u"Ours", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(made);
            EXPECT_TRUE(opens(u"Ours")) << "made by this process";
            EXPECT_TRUE(opens(u"Theirs")) << "seen after this process's write";
            ASSERT_EQ(zuvo::registry::DeleteKeyTree(key, u"Ours"), ERROR_SUCCESS);
            EXPECT_FALSE(opens(u"Ours")) << "deleted by this process";
            EXPECT_TRUE(opens(u"Theirs"));
            ASSERT_EQ(RunTool({"delete", name + "\\Theirs"}, out), 0);
            EXPECT_TRUE(opens(u"Theirs")) << "their delete is not in the snapshot";
        }
        EXPECT_FALSE(opens(u"Theirs")) << "their delete seen once the reads together end";
        RegCloseKey(key);
    }
}

}  // namespace

namespace {

// A machine database as an earlier version left it: this user's hive inside.
void WriteEarlierLayout(const std::string& path, const std::string& userRoot) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, path TEXT NOT NULL UNIQUE,"
        " name TEXT NOT NULL, written INTEGER NOT NULL);"
        "CREATE TABLE vals(key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE, fold TEXT NOT NULL,"
        " name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold));"
        "INSERT INTO keys VALUES(1, 0, 'hklm', 'HKEY_LOCAL_MACHINE', 0);"
        "INSERT INTO keys VALUES(2, 0, '" +
        userRoot +
        "', 'HKEY_CURRENT_USER', 0);"
        "INSERT INTO keys VALUES(3, 2, '" +
        userRoot +
        "\\software', 'Software', 0);"
        "INSERT INTO keys VALUES(4, 1, 'hklm\\software', 'Software', 0);"
        "INSERT INTO vals VALUES(3, 'theme', 'Theme', 4, x'05000000');"
        "INSERT INTO vals VALUES(4, 'shared', 'Shared', 4, x'06000000');"
        "INSERT INTO vals VALUES(4, 'after', 'After', 4, x'07000000');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

int CountRows(const std::string& path, const std::string& where) {
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        std::string sql = "SELECT count(*) FROM keys WHERE " + where;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

TEST_F(RegistryProcesses, AUsersHiveAnEarlierVersionKeptWithTheMachinesMovesToItsOwnDatabase) {
    const std::string userRoot = "hkcu:" + std::to_string(getuid());
    const std::string machineDb = m_root.Path() + "/registry.db";
    WriteEarlierLayout(machineDb, userRoot);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegQueryValueExW(key, u"Theme", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 5u);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"Shared", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
    EXPECT_EQ(v, 6u);
    // Its values enumerate in the order they were set, not by name.
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[16];
        DWORD chars = 16;
        LONG err = RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (err != ERROR_SUCCESS) {
            EXPECT_EQ(err, ERROR_NO_MORE_ITEMS);
            break;
        }
        names.emplace_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Shared", u"After"}));
    RegCloseKey(key);
    // The machine's database, which the group reads, keeps nothing of it.
    EXPECT_EQ(CountRows(machineDb, "path LIKE 'hkcu:%'"), 0);
    EXPECT_EQ(CountRows(m_root.Path() + "/users/" + std::to_string(getuid()) + "/registry.db", "path LIKE 'hkcu:%'"),
              2);
}

}  // namespace
