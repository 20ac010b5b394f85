// A real machine's sleep and wake-up: logind's PrepareForSleep on the system
// bus, played by a second process that owns logind's name on a private bus.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "platform/Sync.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Session.h"
#include "platform/ui/User.h"

extern char** environ;

namespace sleep_test {

// Needs no lock: the window procedure runs on the thread that owns the window, which is the same
// thread that tests the flag in the sleep_window loop.
bool g_resumed = false;

LRESULT SleeperProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_POWERBROADCAST && wParam == PBT_APMRESUMESUSPEND) g_resumed = true;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Creates the named event or opens the one that exists, so the parent test and its children meet
// on the same object whoever comes first. Manual reset keeps it signalled once set, so a later
// wait still sees it.
HANDLE Event(const char16_t* name) { return CreateEventW(nullptr, TRUE, FALSE, name); }

}  // namespace sleep_test

// A program with a window, waiting to hear of the wake-up.
ZUVO_CHILD_ROLE(sleep_window) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = sleep_test::SleeperProc;
    wc.lpszClassName = u"ZuvoSleepTest";
    if (!RegisterClassExW(&wc) || !CreateWindowExW(0, wc.lpszClassName, u"XpSleeper", WS_OVERLAPPED, 0, 0, 10, 10,
                                                   nullptr, nullptr, nullptr, nullptr))
        return 2;
    // Set only after the window exists: the test starts its logind once this event arrives, and
    // gives up if it does not. Exit codes tell failures apart: 2 for a failed set-up, 3 for no
    // wake-up in time.
    SetEvent(sleep_test::Event(u"sleep-ready"));
    const DWORD start = GetTickCount();
    while (!sleep_test::g_resumed) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
        // current 0x10 give 32 ms.
        if (GetTickCount() - start > 20000) return 3;
        // The 50 ms limit brings the loop back to its deadline check even when no message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return 0;
}

// logind: owns its name and tells of a wake-up until told to stop (the
// window's process may subscribe only after the first).
ZUVO_CHILD_ROLE(sleep_logind) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) return 2;
    GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.login1", 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!owned) return 2;
    g_variant_unref(owned);
    HANDLE stop = sleep_test::Event(u"sleep-stop");
    // The wait for the stop event is also the pause between signals. 400 rounds of 50 ms end the
    // process after about 20 seconds even if nobody sets the event.
    for (int i = 0; i < 400 && WaitForSingleObject(stop, 50) != WAIT_OBJECT_0; ++i) {
        // FALSE is logind's announcement that the sleep is over; TRUE would come before it. The
        // null destination broadcasts it to every subscriber.
        g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                      "PrepareForSleep", g_variant_new("(b)", FALSE), nullptr);
        // Emitting only queues the signal, so the flush pushes it out before the next wait.
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    g_object_unref(bus);
    return 0;
}

TEST(CrossProcess, LogindsWakeUpReachesEveryWindow) {
    zuvo::test::MachineRoot root;
    const std::string socket = root.Path() + "/system-bus";
    const std::string address = "unix:path=" + socket;
    std::vector<std::string> args{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address};
    std::vector<char*> argv;
    // These pointers refer into the strings of args, which must stay unchanged until the spawn.
    // The array must also end in a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t daemon = -1;
    if (posix_spawnp(&daemon, "dbus-daemon", nullptr, nullptr, argv.data(), environ) != 0)
        GTEST_SKIP() << "no dbus-daemon to play the system bus";
    struct stat st {};
    // The daemon starts asynchronously, so its socket file is polled for up to 400 times 10 ms,
    // about 4 seconds.
    for (int i = 0; i < 400 && stat(socket.c_str(), &st) != 0; ++i) Sleep(10);
    ASSERT_EQ(stat(socket.c_str(), &st), 0) << "the private bus did not start";
    // Given to the two children only, so their system bus is the private daemon while this process
    // keeps its own environment.
    const std::string env = "DBUS_SYSTEM_BUS_ADDRESS=" + address;
    HANDLE ready = sleep_test::Event(u"sleep-ready");
    HANDLE stop = sleep_test::Event(u"sleep-stop");
    {
        zuvo::test::ChildProcess window("sleep_window", {}, {env});
        ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
        zuvo::test::ChildProcess logind("sleep_logind", {}, {env});
        // The window must finish before stop is set, because the signal has to repeat until its
        // process has subscribed and heard one.
        EXPECT_EQ(window.Wait(), 0);
        SetEvent(stop);
        EXPECT_EQ(logind.Wait(), 0);
    }
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
    CloseHandle(ready);
    CloseHandle(stop);
}
