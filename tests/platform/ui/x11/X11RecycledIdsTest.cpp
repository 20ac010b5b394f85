// The X server gives the window numbers of a program that has ended to the
// next program that connects, while the window manager may still be working
// through the end of the first: a late restore of a dead window's place and
// size must not land on the window of ours that got its number. On a private
// X server the test is the window manager, and it holds the ended program's
// events until our program has shown it something of its own, so the late
// restore comes exactly when it can do harm.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "X11TestSupport.h"
#include "platform/ui/X11.h"

namespace {

using X11RecycledIds = zuvo::test::X11Test;

// The window an ended program left behind, and the window of ours after it.
constexpr int kDeadX = 0, kDeadY = 0, kDeadW = 356, kDeadH = 165;
constexpr int kOurX = 200, kOurY = 200, kOurW = 240, kOurH = 80;

// An X server of the test's own (Xvfb), so that the test can be its window
// manager; stopped by its pid.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> args{"Xvfb",       "-displayfd", "3",   "-screen", "0",
                                      "640x480x24", "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // The server writes its display number to descriptor 3.
            if (fds[1] == 3) fcntl(3, F_SETFD, 0);
            else dup2(fds[1], 3);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_pid > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c[16];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) m_display = ":" + number.substr(0, number.find('\n'));
    }
    ~PrivateXServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

bool IsTopLevel(::Display* dpy, Window w) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count; ++i) found = found || children[i] == w;
    if (children) XFree(children);
    return found;
}

// args: the lowest and the highest window number the ended program had.
ZUVO_CHILD_ROLE(x11_recycled_ids) {
    if (!zuvo::ui::x11::Active()) return 10;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ZuvoX11RecycledIds";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, kOurX, kOurY, kOurW, kOurH,
                             nullptr, nullptr, nullptr, nullptr);
    if (!w) return 11;
    uint64_t xid = 0;
    for (int i = 0; i < 2000 && !(xid = zuvo::ui::x11::XWindowOf(w)); ++i) Sleep(10);
    if (!xid) return 12;
    if (xid < std::stoull(args.at(0)) || xid > std::stoull(args.at(1))) {
        std::fprintf(stderr, "our window 0x%llx did not get a number of the ended program\n",
                     static_cast<unsigned long long>(xid));
        return 20;
    }
    // The window manager maps the window after it has worked through what it
    // held: whatever it did to the window before has reached us by then.
    ::Display* look = XOpenDisplay(nullptr);
    if (!look) return 13;
    XWindowAttributes a{};
    bool viewable = false;
    for (int i = 0; i < 2000 && !viewable; ++i) {
        viewable = XGetWindowAttributes(look, static_cast<Window>(xid), &a) && a.map_state == IsViewable;
        if (!viewable) Sleep(10);
    }
    XCloseDisplay(look);
    if (!viewable) return 14;
    if (!zuvo::ui::x11::Sync()) return 15;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    RECT r{};
    GetWindowRect(w, &r);
    const bool kept = a.x == kOurX && a.y == kOurY && a.width == kOurW && a.height == kOurH && r.left == kOurX &&
                      r.top == kOurY && r.right - r.left == kOurW && r.bottom - r.top == kOurH;
    if (!kept)
        std::fprintf(stderr, "shown at %d,%d %dx%d, the window at %ld,%ld %ldx%ld\n", a.x, a.y, a.width, a.height,
                     static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right - r.left),
                     static_cast<long>(r.bottom - r.top));
    DestroyWindow(w);
    return kept ? 0 : 21;
}

TEST_F(X11RecycledIds, AWindowManagerLateWithAnEndedProgramsWindowsLeavesOursWhereAndAsLargeAsItWasMade) {
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    ::Display* wm = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(wm, nullptr);
    const Window root = DefaultRootWindow(wm);
    XSelectInput(wm, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(wm, False);

    // The program that ends: its windows are mapped and managed first.
    ::Display* ended = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(ended, nullptr);
    std::vector<Window> dead;
    for (int i = 0; i < 64; ++i) {
        dead.push_back(XCreateSimpleWindow(ended, DefaultRootWindow(ended), kDeadX, kDeadY, kDeadW, kDeadH, 0, 0, 0));
        XMapWindow(ended, dead.back());
    }
    XSync(ended, False);
    while (XPending(wm)) {
        XEvent e;
        XNextEvent(wm, &e);
        if (e.type == MapRequest) XMapWindow(wm, e.xmaprequest.window);
    }
    XSync(wm, False);
    std::map<Window, bool> managed;
    for (Window d : dead) managed[d] = true;
    XCloseDisplay(ended);

    // Our program starts on the number the ended one had. The manager holds
    // the ended program's events until ours asks it for something.
    zuvo::test::ChildProcess child("x11_recycled_ids", {std::to_string(dead.front()), std::to_string(dead.back())},
                                   {"DISPLAY=" + server.Display()});
    std::deque<XEvent> held;
    bool asked = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!child.HasExited() && std::chrono::steady_clock::now() < end) {
        while (XPending(wm)) {
            XEvent e;
            XNextEvent(wm, &e);
            held.push_back(e);
            asked = asked || e.type == MapRequest || e.type == ConfigureRequest;
        }
        for (; asked && !held.empty(); held.pop_front()) {
            const XEvent& e = held.front();
            if (e.type == DestroyNotify && managed.erase(e.xdestroywindow.window)) {
                // What a manager does as it lets a window go: the window gets
                // its place and size back. The number may be ours by now.
                if (IsTopLevel(wm, e.xdestroywindow.window))
                    XMoveResizeWindow(wm, e.xdestroywindow.window, kDeadX, kDeadY, kDeadW, kDeadH);
            } else if (e.type == MapRequest && IsTopLevel(wm, e.xmaprequest.window)) {
                XMapWindow(wm, e.xmaprequest.window);
            } else if (e.type == ConfigureRequest && IsTopLevel(wm, e.xconfigurerequest.window)) {
                const XConfigureRequestEvent& c = e.xconfigurerequest;
                XWindowChanges ch{};
                ch.x = c.x, ch.y = c.y, ch.width = c.width, ch.height = c.height, ch.border_width = c.border_width;
                ch.stack_mode = c.detail;
                XConfigureWindow(wm, c.window,
                                 static_cast<unsigned>(c.value_mask) &
                                     (CWX | CWY | CWWidth | CWHeight | CWBorderWidth | CWStackMode),
                                 &ch);
            }
        }
        XFlush(wm);
        pollfd p{ConnectionNumber(wm), POLLIN, 0};
        poll(&p, 1, 20);
    }
    ASSERT_TRUE(child.HasExited()) << "our program did not end in time";
    XCloseDisplay(wm);
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
