// The desktop program inside a test process: the application object made
// and run on a GUI thread of its own (the headless display), its start
// (InitInstance, whose modal loop is the main window's) and its exit
// (ExitInstance, the logic stopped in its order), and calls run on that
// thread while the window lives. CCapMan and CCapLogic cannot start again
// after their Terminate: one desktop per test process (ctest runs each case
// in a process of its own); a second start runs as a child or as the real
// program (ZuvoProgram).
//
// The desktop's windows queue their commands through the queue they are
// given: a test that gives a CGUIToCore over a recording IGUIToCoreTarget
// sees what a window queued without an engine.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PictureCompare.h"
#include "platform/ui/UiTypes.h"

class CGUIToCore;
class CMainDlg;
class CZuvoApp;

namespace zuvo::test {

class DesktopRunner {
public:
    struct Options {
        // The command line, as the program would get it after its name.
        std::vector<std::u16string> arguments;
        // The command queue of the desktop's windows; null: the process's.
        CGUIToCore* queue = nullptr;
    };

    DesktopRunner();
    explicit DesktopRunner(Options options);
    // Ends a desktop still running (as Exit does).
    ~DesktopRunner();
    DesktopRunner(const DesktopRunner&) = delete;
    DesktopRunner& operator=(const DesktopRunner&) = delete;

    // Starts the GUI thread: the application object is made there and runs
    // InitInstance, then ExitInstance once the window's loop ended.
    void Start();
    // The main window once its initialisation is done; null when the
    // program ended without one or the limit passed.
    CMainDlg* WaitForMainWindow(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Whether the program's life cycle ended (ExitInstance returned).
    bool WaitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(60));
    bool Ended() const;
    // The exit command's way out: tray state 3, the main window's loop
    // ended; then waits for ExitInstance. False when it did not end in time.
    bool Exit(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Runs `call` on the GUI thread while the main window lives and waits
    // for it; false when no window took it in time.
    bool OnGuiThread(const std::function<void()>& call, std::chrono::milliseconds limit = std::chrono::seconds(30));

    // The application object (null before Start and after the end).
    CZuvoApp* App() const { return m_app; }
    // The main window while its loop runs.
    CMainDlg* MainWindow() const;
    HWND MainHandle() const;
    int ExitCode() const { return m_exitCode; }
    // The window as the headless display holds it, painted first.
    bool Dump(TestPicture& picture);

private:
    void Run();

    Options m_options;
    std::thread m_thread;
    CZuvoApp* m_app = nullptr;
    HWND m_caller = nullptr;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
    int m_exitCode = -1;
};

// The real program (bin/zuvo) as a child of the test, started with an
// argument vector and the test's environment plus `env`; `runner` is a
// program line that runs it (for example setpriv as another user).
class ZuvoProgram {
public:
    explicit ZuvoProgram(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {},
                         const std::vector<std::string>& runner = {});
    ~ZuvoProgram();
    ZuvoProgram(const ZuvoProgram&) = delete;
    ZuvoProgram& operator=(const ZuvoProgram&) = delete;
    pid_t Pid() const { return m_pid; }
    // The exit code once it ended within the limit; -1 when killed by a
    // signal, -2 when still running.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
    void Kill(int signal);

    static std::string Path();

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
};

// The main window a running program published, once it answers on its own
// thread (its modal loop has run); null when none came within `limit`.
HWND PublishedMainWindow(std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace zuvo::test
