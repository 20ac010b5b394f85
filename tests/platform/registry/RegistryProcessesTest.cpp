#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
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

// Runs as another user, who may read the database but not write it.
ZUVO_CHILD_ROLE(registry_reader_without_rights) {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 10;
    HKEY key = nullptr;
    // Opening for writing is refused; opening for reading works and reads.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_ACCESS_DENIED)
        return 11;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 12;
    DWORD v = 0, size = sizeof v;
    if (RegQueryValueExW(key, u"Diag Mode", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
        v != 1)
        return 13;
    if (RegSetValueExW(key, u"Diag Mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) !=
        ERROR_ACCESS_DENIED)
        return 14;
    RegCloseKey(key);
    return 0;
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

TEST_F(RegistryProcesses, AUserWhoMayNotWriteStillReads) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAppKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Diag Mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
              ERROR_SUCCESS);
    RegCloseKey(key);
    chmod(m_root.Path().c_str(), 0755);
    zuvo::test::ChildProcess reader("registry_reader_without_rights");
    EXPECT_EQ(reader.Wait(), 0);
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
