// Closing the product's programs before their files change: the desktop
// program gracefully through its window, then every program of the list
// ended, in this machine root only.
#include <csignal>
#include <memory>

#include "ChildProcess.h"
#include "HelperLoader.h"
#include "RunProgram.h"
#include "SetupChildren.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/ui/Window.h"

namespace zuvo::test {
namespace {

class ClosingPrograms : public HelperLibraryTest {
protected:
    void SetUp() override {
        HelperLibraryTest::SetUp();
        m_programs = std::filesystem::path(m_root.Path()) / "programs";
        std::filesystem::create_directories(m_programs);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // This binary as a program file of that name, running a role; `env`
    // entries are added to its environment.
    std::unique_ptr<ChildProcess> Start(const std::string& file, const std::string& role, std::vector<std::string> args,
                                        std::vector<std::string> env = {}) {
        const auto program = m_programs / file;
        if (!FileExists(program)) {
            std::error_code linkError;
            std::filesystem::create_hard_link(SelfProgram(), program, linkError);
            if (linkError) std::filesystem::copy_file(SelfProgram(), program);
        }
        // The copy finds the build's libraries where the binary does.
        env.push_back("LD_LIBRARY_PATH=" + std::filesystem::path(SelfProgram()).parent_path().string());
        return std::make_unique<ChildProcess>(role, args, env, program.string());
    }
    std::unique_ptr<ChildProcess> StartLingering(const std::string& file, std::vector<std::string> env = {}) {
        const auto ready = m_work / (file + "." + std::to_string(++m_started) + ".ready");
        auto child = Start(file, "setup_linger", {ready.string()}, std::move(env));
        EXPECT_TRUE(PollUntil([&] { return FileExists(ready); })) << file;
        return child;
    }
    static DWORD RemovalStatus() {
        DWORD value = 0, size = sizeof value, type = 0;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Telvora\\Zuvo", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        if (RegQueryValueExW(key, u"RemovalStatus", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            value = 0;
        RegCloseKey(key);
        return value;
    }
    static bool Ends(ChildProcess& child) {
        return PollUntil([&] { return child.HasExited(); });
    }

    std::filesystem::path m_programs;
    int m_started = 0;
};

// Every program of the list is ended, named with or without ".exe"; a
// program whose name only begins like one (zuvo-sc) and the same program
// in another machine root keep running.
TEST_F(ClosingPrograms, BrutalCloseEndsEveryListedProgramOfThisRootOnly) {
    const auto log = MakeWizardLog();
    MachineRoot otherRoot;  // sets ZUVO_ROOT: put this test's back
    ScopedEnv ours("ZUVO_ROOT", m_root.Path());
    std::vector<std::unique_ptr<ChildProcess>> listed;
    for (const char* file : {"zuvo", "warden", "CrashReport", "SendReport.exe", "ZuvoSdkTester"})
        listed.push_back(StartLingering(file));
    auto tool = StartLingering("zuvo-sc");
    auto elsewhere = StartLingering("zuvo.exe", {"ZUVO_ROOT=" + otherRoot.Path()});

    EXPECT_EQ(CallInt("CloseZuvoBrutally"), 1);
    for (auto& child : listed) EXPECT_TRUE(Ends(*child));
    EXPECT_FALSE(tool->HasExited());
    EXPECT_FALSE(elsewhere->HasExited());
    EXPECT_EQ(RemovalStatus(), 1u);

    const std::vector<std::string> lines = LogLines(log);
    EXPECT_EQ(lines.front(), "Attempting to close Zuvo processes brutally");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Zuvo process has terminated successfully"), 5);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TerminateZuvoProcesses() started"), 1);
    EXPECT_TRUE(HasLine(
        log, "Found a Zuvo process. Process name [warden]. Process id [" + std::to_string(listed[1]->Pid()) + "]"));
    EXPECT_EQ(lines.back(), "Checking if Zuvo tray manager is running");
}

TEST_F(ClosingPrograms, AProgramThatCannotBeEndedFailsBothPasses) {
    const auto log = MakeWizardLog();
    auto desktop = StartLingering("Zuvo");
    // Both passes' attempts are refused with "access denied".
    ProgramResult fault = RunProgram({ZUVO_MACHINE_PROGRAM, "fault", "TerminateProcess", "5", "2"}, true);
    ASSERT_EQ(fault.exitCode, 0) << fault.output;

    EXPECT_EQ(CallInt("CloseZuvoBrutally"), 2);
    EXPECT_FALSE(desktop->HasExited());
    EXPECT_EQ(RemovalStatus(), 2u);
    const std::vector<std::string> lines = LogLines(log);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Terminate process failed with error code [0x5]"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TerminateZuvoProcesses() started"), 2);
    EXPECT_TRUE(HasLine(log, "The function TerminateZuvoProcesses() has failed retrying again"));
}

// The tray manager's mutex is waited for while it is held.
TEST_F(ClosingPrograms, BrutalCloseWaitsForARunningTrayManager) {
    const auto log = MakeWizardLog();
    const auto ready = m_work / "tray.ready";
    auto tray = Start("ZuvoTray", "setup_window", {"Tray", ready.string(), "ZuvoSysTrayManMutex"});
    ASSERT_TRUE(PollUntil([&] { return FileExists(ready); }));
    EXPECT_EQ(CallInt("CloseZuvoBrutally"), 1);
    EXPECT_EQ(LogLines(log).back(), "Zuvo Tray manager is running, waiting 5000 mSec for termination");
    PostMessageW(FindWindowW(nullptr, u"Tray"), WM_QUIT, 0, 0);
    EXPECT_EQ(tray->Wait(), 0);
}

// The desktop program's first titled window gets WM_QUIT and the close
// waits for the process; a program whose name only begins with "zuvo"
// hears nothing.
TEST_F(ClosingPrograms, GracefulCloseQuitsTheDesktopProgramByItsWindow) {
    const auto log = MakeWizardLog();
    const auto toolReady = m_work / "tool.ready";
    auto tool = Start("zuvo-webhost", "setup_window", {"Web host", toolReady.string()});
    ASSERT_TRUE(PollUntil([&] { return FileExists(toolReady); }));
    const auto ready = m_work / "desktop.ready";
    auto desktop = Start("zuvo", "setup_window", {"Zuvo", ready.string(), "Zuvo Running"});
    ASSERT_TRUE(PollUntil([&] { return FileExists(ready); }));

    CallInt("CloseZuvoGracefully");
    // Returned only once the program has ended.
    EXPECT_TRUE(desktop->HasExited());
    EXPECT_EQ(desktop->Wait(), 0);
    EXPECT_FALSE(tool->HasExited());
    const std::vector<std::string> expected = {
        "Attempting to close Zuvo.exe process gracefully",
        "Zuvo.exe is running",
        "TerminateProcessGracefully() started. Process [Zuvo.exe]",
        "TerminateProcessGracefully() started. Process [Zuvo .exe]",
        "Attempting to stop Zuvo service gracefully",
        "OpenService failed (1060)",
    };
    EXPECT_EQ(LogLines(log), expected);
}

}  // namespace
}  // namespace zuvo::test
