// The show command a starter gives a program (ShellExecuteExW's nShow,
// CreateProcessW's STARTF_USESHOWWINDOW and wShowWindow): a real child
// program shows two top-level windows as a program shows its main window,
// and tells how each ended up. Only its first window takes the command.
#include <gtest/gtest.h>

#include <string>

#include "MachineRootFixture.h"
#include "platform/Processes.h"
#include "platform/Sync.h"
#include "platform/Text.h"
#include "platform/ui/ShellExecuteEx.h"
#include "platform/ui/Window.h"

namespace start_show_test {

enum class Way { ShellExecuteEx, CreateProcess, CreateProcessWithoutTheFlag };
enum State { Hidden = 0, Shown = 1, Minimised = 2, Maximised = 3 };

// The child's exit code: its windows' states (ShowStateChild.cpp).
DWORD Expected(State first) { return 10 + 4 * static_cast<DWORD>(first) + Shown; }

class StartShow : public zuvo::test::MachineRootTest {
protected:
    // Starts the child one way with the show command and waits for its end;
    // its exit code, or 0 when it could not be started.
    DWORD Run(Way way, int show, const char16_t* mode) {
        const std::u16string program = zuvo::text::FromUtf8(ZUVO_SHOW_CHILD);
        HANDLE process = nullptr;
        if (way == Way::ShellExecuteEx) {
            SHELLEXECUTEINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = SEE_MASK_NOCLOSEPROCESS;
            info.lpFile = program.c_str();
            info.lpParameters = mode;
            info.nShow = show;
            if (!ShellExecuteExW(&info)) return 0;
            process = info.hProcess;
        } else {
            std::u16string line = u"\"" + program + u"\" " + mode;
            STARTUPINFOW start{};
            start.cb = sizeof start;
            start.dwFlags = way == Way::CreateProcess ? STARTF_USESHOWWINDOW : 0;
            start.wShowWindow = static_cast<WORD>(show);
            PROCESS_INFORMATION pi{};
            if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &pi))
                return 0;
            CloseHandle(pi.hThread);
            process = pi.hProcess;
        }
        DWORD code = 0;
        if (WaitForSingleObject(process, 60000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) code = 0;
        CloseHandle(process);
        return code;
    }
};

TEST_F(StartShow, TheStartersShowCommandIsHowTheFirstTopLevelWindowAppears) {
    struct {
        const char* what;
        Way way;
        int show;
        const char16_t* mode;  // how the child shows its windows
        State first;
    } const cases[] = {
        {"shell, hidden", Way::ShellExecuteEx, SW_HIDE, u"show", Hidden},
        {"shell, minimised, made visible", Way::ShellExecuteEx, SW_SHOWMINIMIZED, u"visible", Minimised},
        {"shell, shown", Way::ShellExecuteEx, SW_SHOWNORMAL, u"show", Shown},
        {"process, hidden, made visible", Way::CreateProcess, SW_HIDE, u"visible", Hidden},
        {"process, minimised", Way::CreateProcess, SW_SHOWMINNOACTIVE, u"show", Minimised},
        {"process, maximised", Way::CreateProcess, SW_SHOWMAXIMIZED, u"show", Maximised},
        {"process without the flag", Way::CreateProcessWithoutTheFlag, SW_HIDE, u"show", Shown},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.way, c.show, c.mode), Expected(c.first)) << c.what;
}

}  // namespace start_show_test
