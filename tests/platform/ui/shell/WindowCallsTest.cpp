// The shell's small window calls: joined thread input, attention asked for
// on the headless display, and opening addresses and files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Eventually.h"
#include "MachineRootFixture.h"
#include "ScopedEnv.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/Text.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ShellExecuteEx.h"
#include "platform/ui/Window.h"

namespace {

// The class registration result is ignored, so later calls, when the class is already registered,
// still go on to create a window. The window belongs to the calling thread, which must also
// destroy it.
HWND MakeTopWindowCallsTest() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ZuvoWindowCallsTest";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"ZuvoWindowCallsTest", u"", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
}

// A thread that owns two windows and serves its queue; it can be made busy
// (not taking messages) until released.
class WindowThreadWindowCallsTest {
public:
    WindowThreadWindowCallsTest() {
        // The thread starts in the constructor's body, after every member is initialised. Started
        // from the initialiser of m_thread, it could touch the atomic flags declared below it
        // before they are set up.
        m_thread = std::thread([this] {
            first = MakeTopWindowCallsTest();
            second = MakeTopWindowCallsTest();
            id = GetCurrentThreadId();
            // Set last: the constructor spins on this flag, so once it returns, the plain fields
            // first, second and id are written and can be read without a lock.
            m_ready = true;
            MSG msg;
            // GetMessageW gives 0 for WM_QUIT and -1 on an error; testing for more than 0 ends the
            // loop on both.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                if (msg.message == WM_USER + 1) {
                    m_busy = true;
                    while (!m_release) std::this_thread::yield();
                    m_busy = false;
                    // Taken back so that the next Busy holds the thread again; left true, the wait
                    // above would end at once.
                    m_release = false;
                    continue;
                }
                DispatchMessageW(&msg);
            }
            // A window can be destroyed only by the thread that created it, so this is done here
            // and not in the destructor.
            DestroyWindow(first);
            DestroyWindow(second);
        });
        while (!m_ready) std::this_thread::yield();
    }
    // A thread held by Busy must be released before this runs: it reads WM_QUIT only back in its
    // message loop, and until then the join waits.
    ~WindowThreadWindowCallsTest() {
        PostThreadMessageW(id, WM_QUIT, 0, 0);
        m_thread.join();
    }
    // Makes the thread stop taking messages until Release.
    void Busy() {
        // Posted, not sent: a send would wait for an answer from a thread that is about to stop
        // answering. The spin below then makes sure it has really left its queue.
        PostMessageW(first, WM_USER + 1, 0, 0);
        while (!m_busy) std::this_thread::yield();
    }
    // Returns without waiting for the thread to resume, so callers must poll for whatever the
    // thread does next.
    void Release() { m_release = true; }

    HWND first = nullptr;
    HWND second = nullptr;
    DWORD id = 0;

private:
    std::thread m_thread;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_release{false};
};

class WindowCalls : public zuvo::test::MachineRootTest {};

TEST_F(WindowCalls, AttachedThreadsSetTheForegroundBeforeTheCallReturns) {
    WindowThreadWindowCallsTest other;
    const DWORD me = GetCurrentThreadId();
    ASSERT_TRUE(AttachThreadInput(me, other.id, TRUE));
    ASSERT_TRUE(SetForegroundWindow(other.first));
    EXPECT_EQ(GetForegroundWindow(), other.first) << "in effect when the call returns";
    ASSERT_TRUE(AttachThreadInput(me, other.id, FALSE));

    // Parted again: the owner makes the change when it next takes its messages.
    other.Busy();
    // The call succeeds although the owner is held, but the foreground stays with the first window
    // until Release lets the owner reach its queue.
    ASSERT_TRUE(SetForegroundWindow(other.second));
    EXPECT_EQ(GetForegroundWindow(), other.first);
    other.Release();
    EXPECT_TRUE(zuvo::test::Eventually([&] { return GetForegroundWindow() == other.second; }));

    // Bad pairs.
    EXPECT_FALSE(AttachThreadInput(me, me, TRUE));
    EXPECT_FALSE(AttachThreadInput(0, other.id, TRUE));
    // The pair was parted above, so there is no join left to undo.
    EXPECT_FALSE(AttachThreadInput(me, other.id, FALSE)) << "not joined";
}

TEST_F(WindowCalls, FlashWindowExIsRecordedUntilStopped) {
    HWND dialog = MakeTopWindowCallsTest();
    HWND other = MakeTopWindowCallsTest();
    // Gives the foreground to the other window, so the FALSE expected below reports the flashed
    // window's earlier inactive state, not a failed call.
    ASSERT_TRUE(SetForegroundWindow(other));
    FLASHWINFO flash{sizeof(FLASHWINFO), dialog, FLASHW_TRAY, 5, 0};
    EXPECT_FALSE(FlashWindowEx(&flash)) << "the window was not the active one";
    EXPECT_TRUE(zuvo::ui::headless::IsFlashing(dialog));
    EXPECT_FALSE(zuvo::ui::headless::IsFlashing(other));
    flash.dwFlags = FLASHW_STOP;
    FlashWindowEx(&flash);
    EXPECT_FALSE(zuvo::ui::headless::IsFlashing(dialog));
    // Any size other than the structure's own must be refused; 3 is plainly too small.
    flash.cbSize = 3;
    EXPECT_FALSE(FlashWindowEx(&flash));
    DestroyWindow(dialog);
    DestroyWindow(other);
}

// The fixture puts a script in place of the real opener. SetUp names it in the environment, the
// call under test starts it, and Opened reads back the argument it received.
class ShellExecuteEx : public zuvo::test::MachineRootTest {
protected:
    void SetUp() override {
        // An opener that writes its argument where the test reads it.
        script = m_root.Path() + "/opener.sh";
        out = m_root.Path() + "/opened.txt";
        // The script writes to a temporary name and then renames it, so the result file appears
        // only when complete. It adds no newline, which lets the tests compare the text exactly.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << out << ".tmp'\nmv '" << out << ".tmp' '" << out
                              << "'\n";
        ::chmod(script.c_str(), 0755);
        env = std::make_unique<zuvo::test::ScopedEnv>("ZUVO_URL_OPENER", script);
    }
    // Gives an empty string when the result file does not exist.
    std::string Opened() {
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The structure holds the caller's pointers, so the strings must outlive the call. The mask
    // asks for the process handle back, and the caller must close it.
    SHELLEXECUTEINFOW Info(const char16_t* verb, const char16_t* file) {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = verb;
        info.lpFile = file;
        info.nShow = SW_SHOW;
        return info;
    }
    std::string script;
    std::string out;
    std::unique_ptr<zuvo::test::ScopedEnv> env;
};

TEST_F(ShellExecuteEx, OpensAddressesAndFilesAndReturnsTheProcess) {
    SHELLEXECUTEINFOW info = Info(nullptr, u"https://www.example/page?a=1&b=2");
    ASSERT_TRUE(ShellExecuteExW(&info));
    // hInstApp is a status here, not a usable handle: values above 32 mean success.
    EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
    ASSERT_NE(info.hProcess, nullptr);
    // The opener has renamed its file by the time it exits, so Opened may be read after this wait
    // without polling.
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    // The "&" must arrive intact; a shell reading the address as a command would cut it there.
    EXPECT_EQ(Opened(), "https://www.example/page?a=1&b=2");

    // A file, by a folder and a relative name.
    std::string host;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo\\license.rtf", host));
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host) << "{\\rtf1}";
    info = Info(u"open", u"license.rtf");
    info.lpDirectory = u"C:\\Program Files\\Zuvo";
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    // Both sides are resolved first, so different spellings of the same host path still compare
    // equal.
    EXPECT_EQ(std::filesystem::canonical(Opened()), std::filesystem::canonical(host));
}

TEST_F(ShellExecuteEx, RefusesWhatItCannotOpen) {
    struct {
        const char16_t* verb;
        const char16_t* file;
        DWORD error;
        intptr_t code;
    } const cases[] = {
        {u"open", u"C:\\ProgramData\\missing.txt", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {u"edit", u"https://www.example/", 1155, SE_ERR_NOASSOC},
        {nullptr, u"ftp://files.example/x", ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
        {nullptr, u"javascript://alert(1)", ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
        {nullptr, u"https://www.example/\"quoted\"", ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
    };
    for (const auto& c : cases) {
        SHELLEXECUTEINFOW info = Info(c.verb, c.file);
        // Cleared so that an error left by the previous case cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(ShellExecuteExW(&info));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), c.code);
        EXPECT_EQ(info.hProcess, nullptr);
    }
    EXPECT_FALSE(ShellExecuteExW(nullptr));
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing was started";
}

// A program file of the machine (a script) that writes its arguments, one a
// line, where the test reads them; `name` is its Windows path.
std::string MakeArgsProgram(const std::u16string& name, const std::string& out, mode_t mode = 0755) {
    std::string host;
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning a string cannot do.
    EXPECT_TRUE(zuvo::fs::ToHostPath(name.c_str(), host));
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    // The script records each argument on its own line, then its working directory, and exits with
    // 7 so that a test can recognise its exit code.
    std::ofstream(host) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out << ".tmp'\npwd >> '" << out << ".tmp'\nmv '"
                        << out << ".tmp' '" << out << "'\nexit 7\n";
    ::chmod(host.c_str(), mode);
    return host;
}

TEST_F(ShellExecuteEx, ProgramsRunWithTheirParametersSplitAsTheirCommandLine) {
    // The installer's folder holds the program without ".exe", as here.
    MakeArgsProgram(u"C:\\Program Files\\Zuvo\\ZuvoSetup", out);
    SHELLEXECUTEINFOW info = Info(u"open", u"ZuvoSetup.exe");
    info.lpDirectory = u"C:\\Program Files\\Zuvo";
    // Splits into six arguments: /S, /G, two words, a"b, an empty one, and c with both
    // backslashes, since no quote follows them. The double space adds no argument, while the pair
    // of quotes does.
    info.lpParameters = u"/S  /G \"two words\" a\\\"b \"\" c\\\\";
    ASSERT_TRUE(ShellExecuteExW(&info)) << GetLastError();
    EXPECT_GT(reinterpret_cast<intptr_t>(info.hInstApp), 32);
    ASSERT_NE(info.hProcess, nullptr);
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(info.hProcess);
    std::string folder;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Program Files\\Zuvo", folder));
    // The last line is the script's working directory, which shows that lpDirectory also sets
    // where the program runs.
    EXPECT_EQ(Opened(), "/S\n/G\ntwo words\na\"b\n\nc\\\\\n" + std::filesystem::canonical(folder).string() + "\n");
}

TEST_F(ShellExecuteEx, BadProgramsAndCommandLinesStartNothing) {
    // This program is runnable, so the unclosed quote in the first case is the only reason for its
    // refusal.
    MakeArgsProgram(u"C:\\Tools\\Good", out);
    MakeArgsProgram(u"C:\\Tools\\Plain.exe", out, 0644);
    // A link in our folder into a folder of another user.
    std::string other = m_root.Path() + "/other-user";
    std::filesystem::create_directories(other);
    std::string otherProgram = other + "/Run";
    // Creates the result file if it ever runs, so the check at the end of the test would notice.
    std::ofstream(otherProgram) << "#!/bin/sh\ntouch '" << out << "'\n";
    ::chmod(otherProgram.c_str(), 0755);
    // Giving a folder to another user normally needs privileges. Where it fails, the folder is
    // still ours, and the loop skips the linked case.
    const bool canChown = ::chown(other.c_str(), 65534, 65534) == 0;
    std::string tools;
    ASSERT_TRUE(zuvo::fs::ToHostPath(u"C:\\Tools", tools));
    std::filesystem::create_symlink(other, tools + "/Linked");
    struct {
        const char16_t* file;
        const char16_t* parameters;
        DWORD error;
        intptr_t code;
    } const cases[] = {
        {u"C:\\Tools\\Good", u"\"open quote", ERROR_INVALID_PARAMETER, 11},
        {u"C:\\Tools\\Missing.exe", u"", ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {u"C:\\Tools\\Plain.exe", u"", ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
        {u"C:\\Tools\\Linked\\Run", u"", ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
    };
    for (const auto& c : cases) {
        if (!canChown && std::u16string(c.file).find(u"Linked") != std::u16string::npos) continue;
        SHELLEXECUTEINFOW info = Info(nullptr, c.file);
        info.lpParameters = c.parameters;
        SetLastError(0);
        EXPECT_FALSE(ShellExecuteExW(&info)) << zuvo::text::ToUtf8(c.file);
        EXPECT_EQ(GetLastError(), c.error) << zuvo::text::ToUtf8(c.file);
        EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), c.code);
        EXPECT_EQ(info.hProcess, nullptr);
        // ShellExecuteW has no structure to fill, so its return value must carry the same code
        // that hInstApp held.
        EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, u"open", c.file, c.parameters, nullptr, SW_SHOW)),
                  c.code);
    }
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing was started";
}

}  // namespace
