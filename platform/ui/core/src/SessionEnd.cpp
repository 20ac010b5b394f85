// The end of the session on a termination signal, and power events.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "CrossProcess.h"
#include "platform/KernelObject.h"
#include "platform/TimeScale.h"
#include "platform/WinError.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/Session.h"

namespace {

// How long each window's thread has to answer (time-scaled milliseconds).
constexpr UINT kAnswerMs = 5000;

// At the session's end the same five seconds are real ones: that patience is
// the system's, as network time-outs are, not the program's clock; a program
// run faster (a test's time scale) still gets the real time for its end work,
// which a scaled quarter second under load cut off with exit code 1.
UINT SessionAnswerMs() {
    const double scaled = kAnswerMs * zuvo::timescale::Scale();
    return scaled < 0x7FFFFFFF ? static_cast<UINT>(scaled) : 0x7FFFFFFFu;
}

int g_pipe[2] = {-1, -1};

// The handler only writes a byte: everything else happens on our thread.
void OnSignal(int) {
    int saved = errno;
    char b = 1;
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &b, 1);
    errno = saved;
}

// This process's top-level windows, topmost first.
std::vector<HWND> MyWindows() {
    std::vector<HWND> v;
    for (const auto& w : zuvo::ui::xproc::TopLevel())
        if (w.pid == static_cast<DWORD>(getpid())) v.push_back(w.hwnd);
    return v;
}

// Sends `msg` to each window; a thread that did not answer is not asked again.
void SendToAll(const std::vector<HWND>& windows, UINT msg, WPARAM wParam, std::set<DWORD>& silent) {
    for (HWND h : windows) {
        DWORD thread = GetWindowThreadProcessId(h, nullptr);
        if (!thread || silent.count(thread)) continue;
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(h, msg, wParam, 0, SMTO_BLOCK, SessionAnswerMs(), &result) &&
            GetLastError() == ERROR_TIMEOUT)
            silent.insert(thread);
    }
}

void EndSession() {
    char b;
    while (read(g_pipe[0], &b, 1) < 0 && errno == EINTR) {
    }
    // The query's answer cannot keep the session: a signal ends it anyway.
    std::vector<HWND> windows = MyWindows();
    std::set<DWORD> silent;
    SendToAll(windows, WM_QUERYENDSESSION, 0, silent);
    SendToAll(windows, WM_ENDSESSION, TRUE, silent);
    std::fflush(nullptr);
    // The exit work below is skipped, and with it the removal of the
    // process's sockets: left, each desktop that ended with the session would
    // leave its three in the user's folder.
    zuvo::ui::xproc::RemoveSockets();
    // As when the system ends a program after its windows heard of the end:
    // nothing else of the process runs any more.
    _exit(silent.empty() ? 0 : 1);
}

}  // namespace

namespace zuvo::ui {

void InstallSessionEnd() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
        fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
        std::thread(EndSession).detach();
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);
    });
}

void BroadcastPowerEvent(UINT event) {
    for (HWND h : MyWindows()) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(h, WM_POWERBROADCAST, event, 0, SMTO_NORMAL, kAnswerMs, &result);
    }
}

}  // namespace zuvo::ui
