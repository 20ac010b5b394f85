// The machine's processes as the installer sees them: children of this test
// binary found by name and parent, ended across processes, and the modules
// of a process.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "HostProcesses.h"
#include "MachineRootFixture.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/ToolHelp.h"
#include "platform/WinError.h"

namespace {

ZUVO_CHILD_ROLE(wait_to_be_ended) {
    for (;;) pause();
}

// Runs as the user `nobody` (the test runs it only as root).
ZUVO_CHILD_ROLE(wait_as_nobody) {
    passwd* nobody = getpwnam("nobody");
    if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) return 3;
    for (;;) pause();
}

std::string OwnProgramName() { return std::filesystem::read_symlink("/proc/self/exe").filename().string(); }

std::vector<PROCESSENTRY32W> TakeSnapshot() {
    std::vector<PROCESSENTRY32W> out;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snap, INVALID_HANDLE_VALUE);
    if (snap == INVALID_HANDLE_VALUE) return out;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) out.push_back(entry);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    CloseHandle(snap);
    return out;
}

const PROCESSENTRY32W* Find(const std::vector<PROCESSENTRY32W>& list, pid_t pid) {
    for (auto& e : list)
        if (e.th32ProcessID == static_cast<DWORD>(pid)) return &e;
    return nullptr;
}

// A snapshot that lists the child, taken once the child can be listed: a
// process has no environment (so no machine root) from the moment its
// parent's spawn returns until the kernel has laid out its new image's
// environment, and a snapshot leaves out a process whose root it cannot
// read. On a loaded machine the child can stay in that window a while.
std::vector<PROCESSENTRY32W> SnapshotListing(pid_t child) {
    std::vector<PROCESSENTRY32W> list;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        list = TakeSnapshot();
        if (Find(list, child)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return list;
}

class HostProcesses : public zuvo::test::MachineRootTest {};

TEST_F(HostProcesses, TheSnapshotListsThisRootsProcessesByNameAndParent) {
    zuvo::test::ChildProcess ours("wait_to_be_ended");
    std::string otherRoot = m_root.Path() + "-other";
    zuvo::test::ChildProcess theirs("wait_to_be_ended", {}, {"ZUVO_ROOT=" + otherRoot});
    ASSERT_GT(ours.Pid(), 0);
    auto list = SnapshotListing(ours.Pid());
    const PROCESSENTRY32W* child = Find(list, ours.Pid());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(zuvo::text::ToUtf8(child->szExeFile), OwnProgramName());
    EXPECT_EQ(child->th32ParentProcessID, static_cast<DWORD>(getpid()));
    EXPECT_GE(child->cntThreads, 1u);
    const PROCESSENTRY32W* self = Find(list, getpid());
    ASSERT_NE(self, nullptr);
    EXPECT_GE(self->cntThreads, 1u);
    // Another root's program is neither listed nor opened.
    EXPECT_EQ(Find(list, theirs.Pid()), nullptr);
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(theirs.Pid())), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    std::filesystem::remove_all(otherRoot);

    PROCESSENTRY32W small{};
    small.dwSize = 8;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_FALSE(Process32FirstW(snap, &small));
    EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
    CloseHandle(snap);
    EXPECT_EQ(CreateToolhelp32Snapshot(0x8 /* modules */, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(HostProcesses, AProgramFoundByNameIsEndedWithTheGivenCode) {
    zuvo::test::ChildProcess child("wait_to_be_ended");
    std::u16string wanted = zuvo::text::FromUtf8(OwnProgramName());
    DWORD pid = 0;
    for (auto& e : SnapshotListing(child.Pid()))
        if (e.th32ProcessID != GetCurrentProcessId() && zuvo::text::EqualsNoCase(e.szExeFile, wanted) &&
            e.th32ProcessID == static_cast<DWORD>(child.Pid()))
            pid = e.th32ProcessID;
    ASSERT_EQ(pid, static_cast<DWORD>(child.Pid()));
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(h, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    ASSERT_TRUE(TerminateProcess(h, 0));
    EXPECT_EQ(WaitForSingleObject(h, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(child.Wait(), -1);  // ended by the host's kill
    CloseHandle(h);

    struct Row {
        DWORD pid;
        DWORD access;
        DWORD error;
    } rows[] = {
        {0, PROCESS_TERMINATE, ERROR_INVALID_PARAMETER},
        {0x7ffffff0, PROCESS_TERMINATE, ERROR_INVALID_PARAMETER},  // no such process
        {1, PROCESS_TERMINATE, ERROR_ACCESS_DENIED},               // not this machine's (nor, usually, ours)
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pid);
        EXPECT_EQ(OpenProcess(row.access, FALSE, row.pid), nullptr);
        EXPECT_EQ(GetLastError(), row.error);
    }
    // A handle without the right is refused.
    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_FALSE(TerminateProcess(self, 1));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(self);
}

TEST_F(HostProcesses, OurModulesListTheProgramAndThePlatformLibraries) {
    HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    DWORD needed = 0;
    HMODULE first = nullptr;
    // The help view's probe: room for one module.
    ASSERT_TRUE(EnumProcessModules(self, &first, sizeof first, &needed));
    EXPECT_GT(needed, sizeof(HMODULE) * 3);
    WCHAR name[MAX_PATH];
    ASSERT_GT(GetModuleBaseNameW(self, first, name, MAX_PATH), 0u);
    EXPECT_EQ(zuvo::text::ToUtf8(name), OwnProgramName());
    std::vector<HMODULE> all(needed / sizeof(HMODULE));
    ASSERT_TRUE(EnumProcessModules(self, all.data(), needed, &needed));
    std::vector<std::string> names;
    for (HMODULE m : all) {
        ASSERT_GT(GetModuleBaseNameW(self, m, name, MAX_PATH), 0u);
        names.push_back(zuvo::text::ToUtf8(name));
    }
    for (const char* library : {"libzuvo_platform_core.so", "libzuvo_platform_machine.so"})
        EXPECT_NE(std::find(names.begin(), names.end(), library), names.end()) << library;
    // The full path is the host's, in its Windows form.
    ASSERT_GT(GetModuleFileNameExW(self, all[0], name, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(name).rfind(u"Z:\\", 0), 0u);
    EXPECT_EQ(GetModuleBaseNameW(self, reinterpret_cast<HMODULE>(0x10), name, MAX_PATH), 0u);
    CloseHandle(self);
}

TEST_F(HostProcesses, AnotherUsersProcessGivesNoModules) {
    if (geteuid() != 0) {
        // Without root another user's process does not even open.
        EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, 1), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        return;
    }
    zuvo::test::ChildProcess child("wait_as_nobody");
    // Open once it runs as nobody (the snapshot reads its user as root may).
    HANDLE h = nullptr;
    for (int i = 0; i < 3000 && !h; ++i) {
        HANDLE candidate = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                       static_cast<DWORD>(child.Pid()));
        DWORD needed = 0;
        HMODULE m = nullptr;
        if (candidate && !EnumProcessModules(candidate, &m, sizeof m, &needed) && GetLastError() == ERROR_ACCESS_DENIED)
            h = candidate;
        else if (candidate) CloseHandle(candidate);
        if (!h) Sleep(10);
    }
    ASSERT_NE(h, nullptr) << "the nobody process was never refused";
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetModuleBaseNameW(h, reinterpret_cast<HMODULE>(0x400000), name, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(h);
}

TEST_F(HostProcesses, ASnapshotWhileProcessesComeAndGoListsEachOnce) {
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            zuvo::test::ChildProcess brief("wait_to_be_ended");
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 20; ++round) {
        std::map<DWORD, int> seen;
        for (auto& e : TakeSnapshot()) ++seen[e.th32ProcessID];
        for (auto& [pid, count] : seen) EXPECT_EQ(count, 1) << pid;
        EXPECT_EQ(seen.count(GetCurrentProcessId()), 1u);
    }
    stop = true;
    churn.join();
}

}  // namespace

namespace host_processes_stat_test {

// A process's stat text gives its parent and thread count; the name may hold
// blanks and parentheses, and a text that ends early (right after the name,
// or within the fields) has too few fields: nothing past its end is read,
// whatever lies there.
TEST(HostProcessStat, ParentAndThreadsAreReadWithinTheTextAlone) {
    const std::string fields = " S 77 1 1 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 9 0 100 2000000 300";
    struct SCase {
        std::string text;
        size_t viewed;  // the characters the reader is given (npos: all)
        bool ok;
        DWORD parent, threads;
    };
    const std::string tail = "12 (a) (b)" + fields;
    const std::vector<SCase> cases{
        {"12 (bash)" + fields, std::string::npos, true, 77, 9},
        {tail, std::string::npos, true, 77, 9},   // the last ')' closes the name
        {"12 (bash)" + fields, 9, false, 0, 0},   // ends right after the name
        {"12 (bash)" + fields, 10, false, 0, 0},  // ... and a blank
        {"12 (bash)" + fields, 11, false, 0, 0},  // ... and the state
        {"12 (bash)" + fields, 40, false, 0, 0},  // within the fields
        {"12 bash" + fields, std::string::npos, false, 0, 0},
        {"", std::string::npos, false, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, c.viewed));
        // The text lies in a larger buffer that goes on with more fields, as
        // a reader that runs past its end would find them.
        const std::string buffer = c.text + fields + fields;
        DWORD parent = 0, threads = 0;
        const std::string_view view(buffer.data(), std::min(c.viewed, c.text.size()));
        EXPECT_EQ(zuvo::hostproc::ParseStat(view, parent, threads), c.ok);
        if (c.ok) {
            EXPECT_EQ(parent, c.parent);
            EXPECT_EQ(threads, c.threads);
        }
    }
}

}  // namespace host_processes_stat_test
