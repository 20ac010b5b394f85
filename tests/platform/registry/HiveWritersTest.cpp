// Several writers of the machine hive at once, as a machine runs them: root's
// service and tools, the root's owner and a member reading through the view,
// while the tool opens and closes the hive again and again. Each writer keeps
// SQLite's locks for as long as its connection lives, so none of them takes
// itself for the hive's only user and cuts the index under the others. Run
// as root with the suite's users; skipped with a message otherwise.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Eventually.h"
#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "SecondUsersFixture.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace {

constexpr const char16_t* kWritersKey = u"Software\\Telvora\\Zuvo\\Writers";
constexpr const char* kWritersKeyText = "HKLM\\Software\\Telvora\\Zuvo\\Writers";
constexpr int kHiveRounds = 1000;

std::u16string HiveValueName(const std::string& prefix, int i) {
    return zuvo::text::FromUtf8(prefix + std::to_string(i));
}

// The value `name` of the writers' key, or -1 when it cannot be read.
long long HiveReadValue(const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWritersKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD v = 0, size = sizeof v;
    LONG err = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(key);
    return err == ERROR_SUCCESS ? static_cast<long long>(v) : -1;
}

// Whether every value of the writers named by `prefixes` reads as written.
bool HiveAllValuesRead(const std::vector<std::string>& prefixes) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWritersKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    bool all = true;
    for (const auto& prefix : prefixes) {
        for (int i = 0; i < kHiveRounds && all; ++i) {
            DWORD v = 0, size = sizeof v;
            all = RegQueryValueExW(key, HiveValueName(prefix, i).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v),
                                   &size) == ERROR_SUCCESS &&
                  v == static_cast<DWORD>(i);
        }
    }
    RegCloseKey(key);
    return all;
}

// As user args[0] ("root": stays root): writes <args[1]><i> = i in rounds,
// each its own open, write, read back and close, as the settings classes do;
// then reads back every value it wrote.
ZUVO_CHILD_ROLE(hive_writer) {
    if (args.at(0) != "root" && !zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::string& prefix = args.at(1);
    for (int i = 0; i < kHiveRounds; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kWritersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return 2;
        const std::u16string name = HiveValueName(prefix, i);
        DWORD v = static_cast<DWORD>(i), seen = 0, size = sizeof seen;
        LONG err = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        if (err == ERROR_SUCCESS)
            err = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&seen), &size);
        RegCloseKey(key);
        if (err != ERROR_SUCCESS) return 3;
        if (seen != v) return 4;
    }
    return HiveAllValuesRead({prefix}) ? 0 : 5;
}

// As user args[0] ("root": stays root): writes one value and exits, as a
// machine's set-up leaves the hive for the processes that come later.
ZUVO_CHILD_ROLE(hive_first_writer) {
    if (args.at(0) != "root" && !zuvo::test::BecomeUser(args.at(0))) return 100;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kWritersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 2;
    DWORD v = 1;
    LONG err = RegSetValueExW(key, u"Set up", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(key);
    return err == ERROR_SUCCESS ? 0 : 3;
}

// As the member args[0], through the writers' view: reads the writers'
// values (args[1..] their prefixes) in rounds, each found one as written,
// and at the end finds every one of them.
ZUVO_CHILD_ROLE(hive_member_reader) {
    if (!zuvo::test::BecomeUser(args.at(0))) return 100;
    const std::vector<std::string> prefixes(args.begin() + 1, args.end());
    std::mt19937 pick(static_cast<unsigned>(getpid()));
    for (int round = 0; round < kHiveRounds; ++round) {
        const int i = static_cast<int>(pick() % kHiveRounds);
        for (const auto& prefix : prefixes) {
            long long v = HiveReadValue(HiveValueName(prefix, i));
            if (v != -1 && v != i) return 2;
        }
    }
    // The last commits of a burst reach the view a little later.
    return zuvo::test::Eventually([&] { return HiveAllValuesRead(prefixes); }, std::chrono::seconds(120)) ? 0 : 3;
}

// As root: opens the hive as a writer, writes a value, says so by making the
// file args[0], and keeps the hive open until the file args[1] exists.
ZUVO_CHILD_ROLE(hive_holder) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kWritersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 2;
    DWORD v = 1;
    if (RegSetValueExW(key, u"Held", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) != ERROR_SUCCESS)
        return 3;
    RegCloseKey(key);
    int fd = open(args.at(0).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 4;
    close(fd);
    struct stat st {};
    return zuvo::test::Eventually([&] { return stat(args.at(1).c_str(), &st) == 0; }, std::chrono::seconds(120)) ? 0
                                                                                                                 : 5;
}

// What `PRAGMA integrity_check` says of the database at `path`.
std::string HiveIntegrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        answer = "cannot check";
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
            answer.clear();
            while (sqlite3_step(s) == SQLITE_ROW) {
                const unsigned char* line = sqlite3_column_text(s, 0);
                answer += line ? reinterpret_cast<const char*>(line) : "";
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return answer;
}

// Whether another process holds a lock on the byte of the hive's index that
// every connection keeps a shared lock on while it is open (the index's
// "in use" mark: its first user alone may reset the index).
bool HiveIndexInUse(const std::string& shm) {
    int fd = open(shm.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 128;
    probe.l_len = 1;
    bool held = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    close(fd);
    return held;
}

// The machine root of a service's system user, whose set-up (by the owner,
// in a process that has ended) left the hive: every writer below opens a
// hive that is there already, as on a machine in use.
class HiveWriters : public zuvo::test::SecondUsersOf<zuvo::test::MachineRootTest> {
protected:
    void SetUp() override {
        SecondUsersOf::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        GiveRootToSystemOwner();
        if (HasFatalFailure()) return;
        ASSERT_EQ(zuvo::test::RunRoleBounded("hive_first_writer", {s_systemOwner}), 0);
    }
};

// The fault itself: a writer that has opened the hive still marks its index
// in use, so the next opener does not take itself for the first.
TEST_F(HiveWriters, AWriterKeepsTheIndexMarkedInUseWhileItHasTheHiveOpen) {
    const std::string ready = m_root.Path() + "/holder-ready", done = m_root.Path() + "/holder-done";
    zuvo::test::ChildProcess holder("hive_holder", {ready, done});
    struct stat st {};
    ASSERT_TRUE(zuvo::test::Eventually([&] { return stat(ready.c_str(), &st) == 0 || holder.HasExited(); }));
    EXPECT_TRUE(HiveIndexInUse(m_root.Path() + "/registry.db-shm"));
    // Another process opening and closing the hive leaves the mark too.
    EXPECT_EQ(zuvo::test::RunProgram({ZUVO_REG_TOOL, "get", kWritersKeyText, "Held"}).exitCode, 0);
    EXPECT_TRUE(HiveIndexInUse(m_root.Path() + "/registry.db-shm"));
    close(open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(HiveWriters, AMemberReadsOnlyTheSecretsItsOwnDesktopNeedsAndEverythingElse) {
    const std::string app = "HKLM\\Software\\Telvora\\Zuvo";
    struct SValue {
        const char* name;
        const char* data;
        bool membersRead;
    } const values[] = {
        {"PrefFilesPassPhrase", "files-secret-32", false},
        {"GuestPassword", "guest-secret-33", false},
        {"FreeWifiPassword", "wifi-secret-34", false},
        // Each member's desktop encrypts its own files with it.
        {"UserPrefsPassPhrase", "user-phrase-35", true},
        // Each member's desktop uploads its own help report and crash dump
        // with the FTP account, whose protocol sends the password itself.
        {"FTP Password", "ftp-secret-31", true},
        {"Diag Mode Note", "plain-36", true},
    };
    for (const SValue& v : values)
        ASSERT_EQ(zuvo::test::RunProgram({ZUVO_REG_TOOL, "set", app, v.name, "REG_SZ", v.data}).exitCode, 0);
    for (const std::string& member : Members()) {
        SCOPED_TRACE(member);
        for (const SValue& v : values) {
            SCOPED_TRACE(v.name);
            zuvo::test::ProgramResult got;
            // A member may read a burst's last value a little late.
            const bool asExpected = zuvo::test::Eventually([&] {
                got = zuvo::test::RunProgram({"/usr/bin/setpriv", "--reuid=" + member, "--regid=" + s_group,
                                              "--init-groups", "--", ZUVO_REG_TOOL, "get", app, v.name},
                                             true);
                return v.membersRead ? got.output == std::string(v.data) + "\n" : got.exitCode == 1;
            });
            EXPECT_TRUE(asExpected) << got.exitCode << " " << got.output;
        }
    }
    // Root reads them all, and the members' copy holds no byte of a secret.
    std::string view;
    {
        std::ifstream in(m_root.Path() + "/registry-view.db", std::ios::binary);
        view.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(view.empty());
    for (const SValue& v : values) {
        const auto got = zuvo::test::RunProgram({ZUVO_REG_TOOL, "get", app, v.name}, true);
        EXPECT_EQ(got.output, std::string(v.data) + "\n") << v.name;
        // A string value's data is UTF-16LE.
        std::string wide;
        for (const char* c = v.data; *c; ++c) wide += {*c, '\0'};
        EXPECT_EQ(view.find(wide) != std::string::npos, v.membersRead) << v.name;
    }
}

TEST_F(HiveWriters, RootTheOwnerAndAMemberLoseNothingWhileTheToolOpensTheHiveAHundredTimes) {
    const std::vector<std::string> prefixes{"rootA", "rootB", "owner"};
    zuvo::test::ChildProcess owner("hive_writer", {s_systemOwner, "owner"});
    zuvo::test::ChildProcess rootA("hive_writer", {"root", "rootA"});
    zuvo::test::ChildProcess rootB("hive_writer", {"root", "rootB"});
    zuvo::test::ChildProcess member("hive_member_reader", {s_supplementary, "rootA", "rootB", "owner"});
    // The fifth: the tool, each run its own process opening and closing the
    // hive (a write, then a read of it).
    int toolFailures = 0;
    for (int run = 0; run < 100; ++run) {
        const std::string name = "tool" + std::to_string(run / 2);
        auto result = run % 2 == 0 ? zuvo::test::RunProgram({ZUVO_REG_TOOL, "set", kWritersKeyText, name, "REG_DWORD",
                                                             std::to_string(run / 2)})
                                   : zuvo::test::RunProgram({ZUVO_REG_TOOL, "get", kWritersKeyText, name});
        if (result.exitCode != 0 || (run % 2 == 1 && result.output != std::to_string(run / 2) + "\n")) ++toolFailures;
    }
    EXPECT_EQ(toolFailures, 0);
    // No process died (a signal reads as -1) and each read back what it wrote.
    EXPECT_EQ(owner.Wait(), 0);
    EXPECT_EQ(rootA.Wait(), 0);
    EXPECT_EQ(rootB.Wait(), 0);
    EXPECT_EQ(member.Wait(), 0);
    EXPECT_EQ(HiveIntegrityOf(m_root.Path() + "/registry.db"), "ok");
    EXPECT_TRUE(HiveAllValuesRead(prefixes));
    for (int i = 0; i < 50; ++i) EXPECT_EQ(HiveReadValue(HiveValueName("tool", i)), i) << i;
    struct stat st {};
    ASSERT_EQ(stat((m_root.Path() + "/registry.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, zuvo::test::UidOf(s_systemOwner));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
