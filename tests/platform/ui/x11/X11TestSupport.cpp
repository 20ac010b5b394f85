/*
 * Runs each test against a real display: incoming window messages are recorded, and the server's
 * state is read back through command-line tools. SetUp publishes the running fixture in a static
 * pointer, through which the static window procedure finds the record and the test's `answer`
 * hook. Tests then wait in PumpUntil, or in PollUntil when another thread serves the windows,
 * until a recorded message or a tool's output shows the expected state. TearDown destroys the
 * thread's windows before it withdraws the pointer.
 */
#include "X11TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "RunProgram.h"
#include "X11Placement.h"
#include "X11Pointer.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/ui/X11.h"

namespace zuvo::test {

X11Test* X11Test::s_current = nullptr;

LRESULT X11Test::RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (X11Test* t = s_current) {
        {
            // The lock covers the append alone. `answer` and the default procedure may send
            // further messages, which re-enter here, and the mutex is not recursive.
            std::lock_guard<std::mutex> g(t->m_lock);
            t->m_seen.push_back(X11Seen{hwnd, msg, wParam, lParam});
        }
        if (t->answer)
            if (auto r = t->answer(hwnd, msg, wParam, lParam)) return *r;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void X11Test::SetUp() {
    if (!std::getenv("ZUVO_WITH_DISPLAY")) GTEST_SKIP() << "window tests on a display run under scripts/with-display";
    ASSERT_TRUE(zuvo::ui::x11::Active()) << "the X11 display is not in use (DISPLAY=" << std::getenv("DISPLAY") << ")";
    s_current = this;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &X11Test::RecordingProc;
    wc.lpszClassName = kRecordingClass;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    WNDCLASSEXW existing;
    // The class outlives a test, so a later test in the same process finds it registered.
    if (!GetClassInfoExW(nullptr, kRecordingClass, &existing)) {
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }
}

void X11Test::TearDown() {
    // Null when SetUp skipped or failed before publishing the fixture.
    if (!s_current) return;
    // Cleared before the windows go: the hook may hold references to the test body's dead locals,
    // and DestroyWindow still sends messages here.
    answer = nullptr;
    std::vector<HWND> mine;
    EnumWindows(
        [](HWND h, LPARAM p) {
            if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId())
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&mine));
    // Destroying an owner also destroys the windows it owns, so a collected handle may already be
    // gone.
    for (HWND h : mine)
        if (IsWindow(h)) DestroyWindow(h);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    zuvo::ui::x11::Sync();
    s_current = nullptr;
}

HWND X11Test::MakeWindow(DWORD style, DWORD exStyle, int x, int y, int cx, int cy) {
    return CreateWindowExW(exStyle, kRecordingClass, u"x11 test", style, x, y, cx, cy, nullptr, nullptr, nullptr,
                           nullptr);
}

std::vector<X11Seen> X11Test::Seen() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_seen;
}

// A wParam of -1 matches every value.
int X11Test::CountOf(HWND hwnd, UINT msg, WPARAM wParam) {
    int n = 0;
    for (const X11Seen& s : Seen())
        if (s.hwnd == hwnd && s.msg == msg && (wParam == static_cast<WPARAM>(-1) || s.wParam == wParam)) ++n;
    return n;
}

bool X11Test::PumpUntil(const std::function<bool()>& done, unsigned timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        if (done()) return true;
        // The unsigned difference stays right when the tick count wraps.
        if (GetTickCount() - start > timeoutMs) return false;
        // Waits at most 20 ms, because a change on the server's side may bring no message to wake
        // this thread.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

bool X11Test::PollUntil(const std::function<bool()>& done, unsigned timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
}

std::string X11Test::Tool(const std::vector<std::string>& args) {
    ProgramResult r = RunProgram(args);
    return r.exitCode == 0 ? r.output : std::string();
}

std::string X11Test::Hex(uint64_t xid) {
    std::ostringstream s;
    s << "0x" << std::hex << xid;
    return s.str();
}

std::vector<uint64_t> X11Test::PropNumbers(const std::string& target, const std::string& property) {
    std::vector<std::string> args{"xprop"};
    if (target == "root") args.push_back("-root");
    else args.insert(args.end(), {"-id", target});
    args.push_back(property);
    std::string out = Tool(args);
    std::vector<uint64_t> v;
    // "_NET_WORKAREA(CARDINAL) = 0, 0, 1024, 738" gives {0, 0, 1024, 738}; window lists follow a
    // '#' instead. An absent property has neither sign and gives an empty vector.
    size_t at = out.find_first_of("=#");
    if (at == std::string::npos) return v;
    std::string rest = out.substr(at + 1);
    for (char& c : rest)
        if (c == ',') c = ' ';
    std::istringstream in(rest);
    std::string word;
    while (in >> word) {
        try {
            // Base 0 reads both 0x-prefixed hex and decimal; words that are no number are skipped.
            v.push_back(std::stoull(word, nullptr, 0));
        } catch (...) {
        }
    }
    return v;
}

bool X11Test::UserDrags(const std::vector<POINT>& path) {
    std::atomic<bool> done{false}, dragged{false};
    std::thread user([&] {
        dragged = DragAlong(path);
        done = true;
    });
    const bool finished = PumpUntil([&] { return done.load(); }, 20000);
    // Joined even after a timeout, since the thread uses this frame's locals.
    user.join();
    return finished && dragged;
}

uint64_t X11Test::ActiveXWindow() {
    auto v = PropNumbers("root", "_NET_ACTIVE_WINDOW");
    return v.empty() ? 0 : v.front();
}

uint64_t X11Test::MappedXWindow(HWND hwnd, bool pump) {
    uint64_t xid = 0;
    auto mapped = [&] {
        // Asked again on each try, as the X window may not exist at first.
        xid = zuvo::ui::x11::XWindowOf(hwnd);
        return xid && Tool({"xwininfo", "-id", Hex(xid)}).find("IsViewable") != std::string::npos;
    };
    bool ok = pump ? PumpUntil(mapped) : PollUntil(mapped);
    return ok ? xid : 0;
}

uint64_t X11Test::PlacedXWindow(HWND hwnd, bool pump) {
    const uint64_t xid = MappedXWindow(hwnd, pump);
    if (!xid) return 0;
    auto serve = [pump] {
        // Already satisfied, so this dispatches what is queued and returns without waiting.
        if (pump) PumpUntil([] { return true; });
    };
    return WaitPlacedOnX11(hwnd, serve) ? xid : 0;
}

}  // namespace zuvo::test
