#include "DesktopRunner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CMainDlg.h"
#include "CSharedMem.h"
#include "CZuvoApp.h"
#include "Eventually.h"
#include "platform/Text.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/afx/AfxOle.h"
#include "platform/ui/afx/CWnd.h"

extern char** environ;

namespace zuvo::test {

namespace {

// A message-only window of the GUI thread that runs the calls of the test
// thread: the main window's modal loop dispatches its messages too.
constexpr UINT kRunCall = WM_APP + 77;
const char16_t kCallerClass[] = u"ZuvoDesktopRunnerCaller";

LRESULT CallerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunCall) {
        (*reinterpret_cast<std::function<void()>*>(wParam))();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeCaller() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CallerProc;
        wc.lpszClassName = kCallerClass;
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    return CreateWindowExW(0, kCallerClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

}  // namespace

DesktopRunner::DesktopRunner() : DesktopRunner(Options{}) {}

DesktopRunner::DesktopRunner(Options options) : m_options(std::move(options)) {}

DesktopRunner::~DesktopRunner() {
    if (m_thread.joinable()) {
        if (!Ended()) Exit();
        m_thread.join();
    }
}

void DesktopRunner::Start() {
    m_thread = std::thread([this] { Run(); });
}

void DesktopRunner::Run() {
    const HWND caller = MakeCaller();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_caller = caller;
    }
    CZuvoApp::UseQueue(m_options.queue);
    auto* app = new CZuvoApp();
    app->SetArguments(m_options.arguments);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_app = app;
    }
    // The framework's life cycle: InitInstance answers false, so ExitInstance
    // follows at once.
    int code = -1;
    if (app->InitApplication()) {
        app->InitInstance();
        code = app->ExitInstance();
    }
    CZuvoApp::UseQueue(nullptr);
    CWnd::DeleteTempMap();
    AfxOleTerm();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_caller = nullptr;
        m_exitCode = code;
        m_ended = true;
    }
    if (caller) DestroyWindow(caller);
    m_changed.notify_all();
    // The application object stays until the runner goes: the test may read it.
}

CMainDlg* DesktopRunner::MainWindow() const { return g_pMainDlg; }

HWND DesktopRunner::MainHandle() const {
    CMainDlg* dlg = g_pMainDlg;
    return dlg ? dlg->m_hWnd : nullptr;
}

CMainDlg* DesktopRunner::WaitForMainWindow(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Initialised once a call queued behind the initialisation runs while
    // the window exists.
    while (std::chrono::steady_clock::now() < deadline) {
        if (Ended()) return nullptr;
        bool ready = false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (g_pMainDlg &&
            OnGuiThread([&] { ready = g_pMainDlg && g_pMainDlg->m_hWnd && IsWindow(g_pMainDlg->m_hWnd); },
                        std::min(left, std::chrono::milliseconds(5000))) &&
            ready)
            return g_pMainDlg;
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait_for(hold, std::chrono::milliseconds(20), [this] { return m_ended; });
    }
    return nullptr;
}

bool DesktopRunner::Ended() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ended;
}

bool DesktopRunner::WaitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, limit, [this] { return m_ended; });
}

bool DesktopRunner::Exit(std::chrono::milliseconds limit) {
    OnGuiThread([] {
        if (CZuvoApp* app = GetZuvoApp()) app->SetTrayState(CZuvoApp::TRAY_EXITING);
        if (g_pMainDlg && g_pMainDlg->m_hWnd) g_pMainDlg->EndDialog(IDCANCEL);
    });
    return WaitForEnd(limit);
}

bool DesktopRunner::OnGuiThread(const std::function<void()>& call, std::chrono::milliseconds limit) {
    HWND caller = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        caller = m_caller;
        if (m_ended || !caller) return false;
    }
    // Shared with the GUI thread: a call that comes too late must still
    // find its state.
    struct SCall {
        std::function<void()> body;
        std::function<void()> wrapper;
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
    };
    auto state = std::make_shared<SCall>();
    state->body = call;
    std::weak_ptr<SCall> weak = state;
    auto* keep = new std::shared_ptr<SCall>(state);
    state->wrapper = [keep] {
        std::shared_ptr<SCall> s = *keep;
        s->body();
        {
            std::lock_guard<std::mutex> hold(s->lock);
            s->finished = true;
        }
        s->done.notify_all();
    };
    // The wrapper deletes nothing itself: the pointer lives with the call
    // (a call that never ran leaks its small record, never a dangling one).
    if (!PostMessageW(caller, kRunCall, reinterpret_cast<WPARAM>(&state->wrapper), 0)) {
        delete keep;
        return false;
    }
    std::unique_lock<std::mutex> hold(state->lock);
    const bool ran = state->done.wait_for(hold, limit, [&] { return state->finished; });
    if (ran) {
        hold.unlock();
        delete keep;
    }
    return ran;
}

bool DesktopRunner::Dump(TestPicture& picture) {
    char folder[] = "/tmp/zuvo-desktop-dump-XXXXXX";
    if (!mkdtemp(folder)) return false;
    const std::string path = std::string(folder) + "/window.png";
    bool written = false;
    OnGuiThread([&] {
        const HWND window = MainHandle();
        written = window && DumpWindowToPng(window, zuvo::text::FromUtf8(path).c_str());
    });
    const bool read = written && ReadTestPicture(path, picture);
    std::remove(path.c_str());
    rmdir(folder);
    return read;
}

std::string ZuvoProgram::Path() {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/zuvo";
}

ZuvoProgram::ZuvoProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::vector<std::string>& runner) {
    std::vector<std::string> argv = runner;
    argv.push_back(Path());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& mine : env)
            if (mine.substr(0, mine.find('=')) == name) replaced = true;
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : environment) e.push_back(s.data());
    e.push_back(nullptr);
    if (posix_spawn(&m_pid, a[0], nullptr, nullptr, a.data(), e.data()) != 0) m_pid = -1;
}

ZuvoProgram::~ZuvoProgram() {
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
    }
}

int ZuvoProgram::Wait(std::chrono::milliseconds limit) {
    if (m_pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!m_reaped) {
        const pid_t r = waitpid(m_pid, &m_status, WNOHANG);
        if (r == m_pid) {
            m_reaped = true;
            break;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= deadline) return r < 0 ? -1 : -2;
        // Polls with a deadline: a child's exit has no descriptor here.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

void ZuvoProgram::Kill(int signal) {
    if (m_pid > 0 && !m_reaped) kill(m_pid, signal);
}

HWND PublishedMainWindow(std::chrono::milliseconds limit) {
    HWND window = nullptr;
    Eventually(
        [&] {
            CSharedMem shared;
            uint32_t value = 0;
            if (shared.Open(CZuvoApp::APP_CLASS_NAME, 4, true)) std::memcpy(&value, shared.Mem(), sizeof value);
            const HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
            DWORD_PTR answer = 0;
            if (value != 0 && IsWindow(h) && SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer))
                window = h;
            return window != nullptr;
        },
        limit);
    return window;
}

}  // namespace zuvo::test
