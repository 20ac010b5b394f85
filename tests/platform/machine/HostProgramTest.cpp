// CreateProcessW of host program files beside the simulated machine's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "MachineRootFixture.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/Threads.h"
#include "platform/WinError.h"

namespace {

class HostProgram : public zuvo::test::MachineRootTest {
protected:
    // A script that writes its arguments (one a line) and its folder, then
    // waits for `gate` to exist when asked, and ends with code 3.
    void MakeProgram(const std::u16string& name, mode_t mode = 0755) {
        std::string host;
        ASSERT_TRUE(zuvo::fs::ToHostPath(name.c_str(), host));
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out << ".tmp'\n"
                            << "ls /proc/self/fd | wc -l >> '" << out << ".tmp'\n"
                            << "mv '" << out << ".tmp' '" << out << "'\n"
                            << "[ \"$1\" = wait ] && while [ ! -e '" << gate << "' ]; do sleep 0.05; done\n"
                            << "exit 3\n";
        ::chmod(host.c_str(), mode);
    }
    std::string Written() {
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    BOOL Start(const char16_t* application, std::u16string line, DWORD flags, PROCESS_INFORMATION& pi) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        return CreateProcessW(application, line.empty() ? nullptr : line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                              nullptr, &si, &pi);
    }
    std::string out = m_root.Path() + "/args.txt";
    std::string gate = m_root.Path() + "/gate";
};

TEST_F(HostProgram, StartsWithItsArgumentsSplitAndNoInheritedDescriptor) {
    // The file's name in another case than the line's, as the package's
    // `zuvo` is started as "Zuvo.exe".
    MakeProgram(u"C:\\Program Files\\Zuvo\\adapctrlutil");
    // Unquoted with a space in the folder, as the installer writes it: with
    // arguments after the program, and the program alone (the whole line is
    // the last candidate, as the wizard starts the desktop program).
    const struct {
        const char16_t* line;
        const char* written;
    } cases[] = {
        {u"C:\\Program Files\\Zuvo\\AdapCtrlUtil.exe Indirect enable \"PCI\\VEN_1 x\"",
         "Indirect\nenable\nPCI\\VEN_1 x\n"},
        // printf prints its format once without arguments: an empty line.
        {u"C:\\Program Files\\Zuvo\\AdapCtrlUtil.exe", "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zuvo::text::ToUtf8(c.line));
        std::filesystem::remove(out);
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(Start(nullptr, c.line, CREATE_NO_WINDOW, pi)) << GetLastError();
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_EQ(code, 3u);
        EXPECT_NE(pi.dwProcessId, 0u);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        // The shell's own descriptors: 0, 1, 2 and the one `ls` opens.
        EXPECT_EQ(Written(), std::string(c.written) + "4\n");
    }
}

TEST_F(HostProgram, RunsUntilEndedAndTakesTheGivenExitCode) {
    MakeProgram(u"C:\\Zuvo\\Setup.exe");
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(Start(u"C:\\Zuvo\\Setup.exe", u"Setup.exe wait", CREATE_DEFAULT_ERROR_MODE, pi)) << GetLastError();
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 42));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST_F(HostProgram, BadCommandLinesAndProgramsStartNothing) {
    MakeProgram(u"C:\\Tools\\Good");
    MakeProgram(u"C:\\Tools\\NotRunnable", 0644);
    std::string other = m_root.Path() + "/other-user";
    std::filesystem::create_directories(other);
    std::ofstream(other + "/Run") << "#!/bin/sh\ntouch '" << out << "'\n";
    ::chmod((other + "/Run").c_str(), 0755);
    const bool canChown = ::chown(other.c_str(), 65534, 65534) == 0;
    std::string tools;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Tools", tools));
    std::filesystem::create_symlink(other, tools + "/Linked");
    struct {
        const char16_t* application;
        const char16_t* line;
        DWORD flags;
        DWORD error;
    } const cases[] = {
        {nullptr, u"\"C:\\Tools\\Good x", 0, ERROR_INVALID_PARAMETER},
        {nullptr, u"C:\\Tools\\Good \"x", 0, ERROR_INVALID_PARAMETER},
        {nullptr, u"\"\" x", 0, ERROR_INVALID_PARAMETER},
        {nullptr, u"   ", 0, ERROR_INVALID_PARAMETER},
        {nullptr, u"C:\\Tools\\Missing.exe", 0, ERROR_FILE_NOT_FOUND},
        {nullptr, u"C:\\Tools\\NotRunnable", 0, ERROR_ACCESS_DENIED},
        {nullptr, u"C:\\Tools", 0, ERROR_ACCESS_DENIED},
        {u"C:\\Tools\\Linked\\Run", u"Run", 0, ERROR_ACCESS_DENIED},
        {nullptr, u"C:\\Tools\\Good", 0x10u /* CREATE_NEW_CONSOLE */, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        if (!canChown && c.application) continue;
        PROCESS_INFORMATION pi{};
        SetLastError(0);
        EXPECT_FALSE(Start(c.application, c.line, c.flags, pi)) << zuvo::text::ToUtf8(c.line);
        EXPECT_EQ(GetLastError(), c.error) << zuvo::text::ToUtf8(c.line);
        EXPECT_EQ(pi.hProcess, nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing was started";
}

}  // namespace

namespace {

TEST_F(HostProgram, ASuspendedProgramRunsNothingBeforeItsResumeAndEndsWithoutOne) {
    MakeProgram(u"C:\\Zuvo\\Setup.exe");
    PROCESS_INFORMATION pi{};
    // The escaped final quote of the wizard's package line ends its last argument.
    ASSERT_TRUE(Start(nullptr, u"\"C:\\Zuvo\\Setup.exe\" /S /P=\"C:\\Program Files\\Zuvo\\\"", CREATE_SUSPENDED, pi))
        << GetLastError();
    EXPECT_NE(pi.dwProcessId, 0u);
    // It exists but has run nothing of its program: a wait on it times out
    // and it has written nothing.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 200), WAIT_TIMEOUT);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(ResumeThread(pi.hThread), 1u);
    EXPECT_EQ(ResumeThread(pi.hThread), 0u);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(Written(), "/S\n/P=C:\\Program Files\\Zuvo\"\n4\n");
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);

    // Never resumed: closing its handles ends it without running the program.
    std::filesystem::remove(out);
    ASSERT_TRUE(Start(nullptr, u"C:\\Zuvo\\Setup.exe x", CREATE_SUSPENDED, pi)) << GetLastError();
    const std::string proc = "/proc/" + std::to_string(pi.dwProcessId);
    EXPECT_TRUE(std::filesystem::exists(proc));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    bool gone = false;
    for (int i = 0; i < 3000 && !gone; ++i) {
        // A line read, not a stream iterator: when the process is reaped between
        // the open and the read, the read fails (ESRCH), which the iterator
        // throws and a line read reports as nothing read.
        std::ifstream stat(proc + "/stat");
        std::string text;
        std::getline(stat, text);
        gone = text.empty() || text.find(") Z ") != std::string::npos;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
    EXPECT_FALSE(std::filesystem::exists(out));
    // A program of the simulated machine cannot wait to be resumed.
    EXPECT_FALSE(Start(nullptr, u"ipconfig /all", CREATE_SUSPENDED, pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
