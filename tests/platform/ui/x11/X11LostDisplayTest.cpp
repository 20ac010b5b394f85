// A display that goes away (the connection to its server breaks): the
// process goes on without one and its windows keep working.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "X11TestSupport.h"
#include "platform/Threads.h"
#include "platform/ui/X11.h"

namespace {

using X11LostDisplay = zuvo::test::X11Test;

// A loopback TCP relay to the display the tests run on: the child reaches
// the X server through it, and the connection breaks when the relay stops.
class X11DisplayRelay {
public:
    // Without a local display name such as ":99" or a free port, m_number stays -1, no thread
    // starts and Display() returns an empty string, which the test checks before it uses the
    // relay.
    X11DisplayRelay() {
        const char* display = std::getenv("DISPLAY");
        if (!display || display[0] != ':') return;
        // The screen suffix is cut off: ":99.0" gives "99" and so the socket path
        // /tmp/.X11-unix/X99.
        m_serverPath = std::string("/tmp/.X11-unix/X") +
                       std::string(display + 1).substr(0, std::string(display + 1).find('.'));
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Display numbers 6100 and up on loopback, the first free one.
        for (int n = 100 + getpid() % 300; n < 500 && m_number < 0; ++n) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(6000 + n));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(m_listen, 4) == 0)
                m_number = n;
        }
        if (m_number < 0) return;
        // Relay() polls with no timeout, so a byte in this pipe is what wakes it to end.
        pipe2(m_stop, O_CLOEXEC);
        m_thread = std::thread([this] { Relay(); });
    }
    ~X11DisplayRelay() { Stop(); }
    std::string Display() const { return m_number < 0 ? std::string() : "127.0.0.1:" + std::to_string(m_number); }
    // May be called again: after the join the thread is no longer joinable, so the destructor's
    // call returns at once when the test has already stopped the relay.
    void Stop() {
        if (!m_thread.joinable()) return;
        char c = 1;
        (void)write(m_stop[1], &c, 1);
        // The join comes before the closes because Relay() still polls m_listen and the pipe until
        // it returns.
        m_thread.join();
        close(m_listen);
        close(m_stop[0]);
        close(m_stop[1]);
    }

private:
    // Returns a connected descriptor the caller must close, or -1 when neither form of the name
    // answers.
    int ConnectServer() {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", m_serverPath.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
        // The server may listen on the abstract name only.
        std::memset(a.sun_path, 0, sizeof a.sun_path);
        // An abstract name starts with a zero byte and its length counts, since trailing zeros
        // would belong to the name. For /tmp/.X11-unix/X99 that is 1 + 18 bytes after the family
        // field.
        std::snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "%s", m_serverPath.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&a),
                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + m_serverPath.size())) == 0)
            return fd;
        close(fd);
        return -1;
    }
    void Relay() {
        std::vector<std::pair<int, int>> pairs;
        for (;;) {
            // Rebuilt each round: entry 0 is the stop pipe, entry 1 the listener, and pair i takes
            // entries 2 + 2i (client) and 3 + 2i (server).
            std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (auto& [a, b] : pairs) fds.push_back({a, POLLIN, 0}), fds.push_back({b, POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents) break;
            // A pair accepted below has no entry in fds yet; going by pairs.size() afterwards
            // would read past its end.
            const size_t polled = pairs.size();  // the pairs the poll looked at
            if (fds[1].revents & POLLIN) {
                int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                int server = client >= 0 ? ConnectServer() : -1;
                if (server >= 0) pairs.emplace_back(client, server);
                else if (client >= 0) close(client);
            }
            for (size_t i = 0; i < polled; ++i) {
                for (int side = 0; side < 2; ++side) {
                    const pollfd& p = fds[2 + i * 2 + static_cast<size_t>(side)];
                    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    char buf[65536];
                    ssize_t n = read(p.fd, buf, sizeof buf);
                    int to = side == 0 ? pairs[i].second : pairs[i].first;
                    // End of stream, an error or a short write on one side ends both, so neither
                    // program waits on a half-open connection.
                    if (n <= 0 || write(to, buf, static_cast<size_t>(n)) != n) {
                        shutdown(pairs[i].first, SHUT_RDWR);
                        shutdown(pairs[i].second, SHUT_RDWR);
                    }
                }
            }
        }
        // Closing the pairs when the loop ends is what the child sees as its display going away.
        for (auto& [a, b] : pairs) close(a), close(b);
    }

    std::string m_serverPath;
    int m_listen = -1;
    int m_number = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// Each failed step has its own exit code, 10 to 16, which tells the parent where the child
// stopped; 0 means every check passed.
ZUVO_CHILD_ROLE(x11_lost_display) {
    // args: the file that says the window is on the screen.
    if (!zuvo::ui::x11::Active()) {
        std::fprintf(stderr, "no display %s\n", std::getenv("DISPLAY"));
        return 10;
    }
    HWND w = CreateWindowExW(0, u"Static", u"before", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, nullptr, nullptr, nullptr,
                             nullptr);
    // Falls back to a class of its own where "Static" cannot be created.
    if (!w) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"ZuvoX11LostDisplay";
        RegisterClassExW(&wc);
        w = CreateWindowExW(0, u"ZuvoX11LostDisplay", u"before", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, nullptr,
                            nullptr, nullptr, nullptr);
    }
    if (!w) return 11;
    // Waits up to about 5 seconds for the X window; the file is written after Sync() succeeds, so
    // the parent does not break the connection during the setup.
    for (int i = 0; i < 500 && !zuvo::ui::x11::XWindowOf(w); ++i) Sleep(10);
    if (!zuvo::ui::x11::Sync()) return 12;
    std::ofstream(args.at(0)) << "ready\n";
    // The server goes; the process notices on its next look at the connection.
    for (int i = 0; i < 1000 && zuvo::ui::x11::Active(); ++i) {
        // The x position runs from 10 to 59 and changes each round, so the window keeps changing
        // while the loop waits, for about 10 seconds at most.
        MoveWindow(w, 10 + i % 50, 10, 100, 50, TRUE);
        Sleep(10);
    }
    if (zuvo::ui::x11::Active()) return 13;
    // The windows go on, now on the headless display.
    SetWindowTextW(w, u"after");
    WCHAR text[16];
    GetWindowTextW(w, text, 16);
    if (std::u16string(text) != u"after") return 14;
    if (!MoveWindow(w, 20, 20, 120, 60, TRUE)) return 15;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    if (GetSystemMetrics(SM_CXSCREEN) != 1024) return 16;  // the headless screen
    DestroyWindow(w);
    return 0;
}

TEST_F(X11LostDisplay, TheProcessGoesOnWithoutTheDisplay) {
    X11DisplayRelay server;
    ASSERT_FALSE(server.Display().empty()) << "no relay to the display";
    const std::string ready = m_root.Path() + "/display-ready";
    zuvo::test::ChildProcess child("x11_lost_display", {ready}, {"DISPLAY=" + server.Display()});
    // Also ends when the child exits, so an early failure is reported with its exit code instead
    // of after the full 20 seconds.
    ASSERT_TRUE(PollUntil([&] { return access(ready.c_str(), F_OK) == 0 || child.HasExited(); }, 20000));
    ASSERT_FALSE(child.HasExited()) << "exit code " << child.Wait();
    // Must come before Wait(): with the connection still up, the child would run out its loop and
    // return 13.
    server.Stop();
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
