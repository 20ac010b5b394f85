// Top-level windows and messages between processes of one user: a second
// process of this test binary (a child role) owns windows that the test
// finds, posts and sends to, moves and ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "MachineRootFixture.h"
#include "RunProgram.h"
#include "platform/SharedMemory.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/Sync.h"
#include "platform/WinError.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Session.h"
#include "platform/ui/User.h"

namespace xproc_test {

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// The child's window procedure: its handler first, then the default.
Handler g_handler;

LRESULT XpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_handler)
        if (auto r = g_handler(hwnd, msg, wParam, lParam)) return *r;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

constexpr const char16_t* kXpClass = u"ZuvoCrossProcessTest";

HWND MakeXpWindow(const char16_t* title, DWORD style = WS_OVERLAPPED) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = XpProc;
        wc.lpszClassName = kXpClass;
        return RegisterClassExW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    return CreateWindowExW(0, kXpClass, title, style, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

// Handles the calling thread's messages until `done` holds or `ms` (real)
// have passed; whether `done` held.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 20000) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) return done();
            DispatchMessageW(&m);
        }
        if (done()) return true;
        if (GetTickCount() - start > ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

// A named manual-reset event both processes open (the child inherits the root).
HANDLE Named(const std::string& name) {
    std::u16string n(name.begin(), name.end());
    return CreateEventW(nullptr, TRUE, FALSE, n.c_str());
}

bool Signal(const std::string& name) {
    HANDLE e = Named(name);
    bool ok = e && SetEvent(e);
    // Kept open: the parent may not have looked yet.
    return ok;
}

bool WaitNamed(HANDLE e, DWORD ms = 20000) { return WaitForSingleObject(e, ms) == WAIT_OBJECT_0; }

bool PollFor(const std::function<bool()>& done, DWORD ms = 20000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        Sleep(10);
    }
    return true;
}

HWND FindWithin(const char16_t* title, DWORD ms = 20000) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND h = FindWindowW(nullptr, title)) return h;
        if (GetTickCount() - start > ms) return nullptr;
        Sleep(10);
    }
}

// The child's record of what its windows heard, in named shared memory the
// parent made: a count and then (window index, message, wParam) triples.
struct XpLog {
    std::atomic<uint32_t> count;
    uint32_t entries[256][3];
};

XpLog* OpenLog(HANDLE* mapping, bool create) {
    *mapping = create ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(XpLog), u"xp-log")
                      : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"xp-log");
    if (!*mapping) return nullptr;
    return static_cast<XpLog*>(MapViewOfFile(*mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(XpLog)));
}

void Append(XpLog* log, uint32_t window, uint32_t msg, uint32_t wParam) {
    uint32_t i = log->count.fetch_add(1);
    if (i >= 256) return;
    log->entries[i][0] = window;
    log->entries[i][1] = msg;
    log->entries[i][2] = wParam;
}

// The message sockets ("<pid>.req", ".rep", ".post") a process left in the
// user's folder of the machine root.
std::vector<std::string> SocketsLeft(const std::string& root, pid_t pid) {
    std::vector<std::string> left;
    for (const char* kind : {"req", "rep", "post"}) {
        std::string path = root + "/users/" + std::to_string(geteuid()) + "/" + std::to_string(pid) + "." + kind;
        if (access(path.c_str(), F_OK) == 0) left.push_back(path);
    }
    return left;
}

}  // namespace xproc_test

// The installer's pre-installer window: it expects 1027 and then 1028, both
// with zero parameters.
ZUVO_CHILD_ROLE(xp_preinstaller) {
    std::vector<std::pair<UINT, bool>> seen;
    xproc_test::g_handler = [&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_USER + 3 || m == WM_USER + 4) seen.emplace_back(m, w == 0 && l == 0);
        return std::nullopt;
    };
    if (!xproc_test::MakeXpWindow(u"ZuvoPreinstaller")) return 2;
    if (!xproc_test::Signal("xp-ready")) return 2;
    if (!xproc_test::PumpUntil([&] { return seen.size() >= 2; })) return 3;
    return seen.size() == 2 && seen[0] == std::make_pair(UINT{1027}, true) &&
                   seen[1] == std::make_pair(UINT{1028}, true)
               ? 0
               : 4;
}

TEST(CrossProcess, SecondProcessFindsThePreinstallerByTitleAndPostsInOrder) {
    zuvo::test::MachineRoot root;
    HANDLE ready = xproc_test::Named("xp-ready");
    zuvo::test::ChildProcess child("xp_preinstaller");
    ASSERT_TRUE(xproc_test::WaitNamed(ready));
    HWND h = FindWindowW(nullptr, u"ZuvoPreinstaller");
    ASSERT_NE(h, nullptr);
    EXPECT_LT(reinterpret_cast<uintptr_t>(h), uintptr_t{1} << 31) << "a handle fits 32 bits";
    EXPECT_TRUE(IsWindow(h));
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(h, &pid), 0u);
    EXPECT_EQ(pid, static_cast<DWORD>(child.Pid()));
    char16_t cls[64] = {};
    EXPECT_GT(GetClassNameW(h, cls, 64), 0);
    EXPECT_EQ(std::u16string(cls), xproc_test::kXpClass);
    char16_t title[64] = {};
    EXPECT_EQ(GetWindowTextW(h, title, 64), 16);
    EXPECT_EQ(std::u16string(title), u"ZuvoPreinstaller");
    EXPECT_TRUE(PostMessageW(h, 1027, 0, 0));
    EXPECT_TRUE(PostMessageW(h, 1028, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
    CloseHandle(ready);
}

// A window that checks each WM_SETTINGCHANGE's text; "xp-hang" instead
// keeps its thread away from its queue until told.
ZUVO_CHILD_ROLE(xp_settings) {
    const bool hang = !args.empty() && args[0] == "hang";
    const std::string tag = args.size() > 1 ? args[1] : "";
    int got = 0;
    bool textOk = true;
    xproc_test::g_handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_SETTINGCHANGE) return std::nullopt;
        ++got;
        textOk = textOk && l && std::u16string(reinterpret_cast<const char16_t*>(l)) == u"Environment";
        return 0;
    };
    std::u16string title = u"XpSettings";
    title += std::u16string(tag.begin(), tag.end());
    if (!xproc_test::MakeXpWindow(title.c_str())) return 2;
    if (!xproc_test::Signal("xp-ready-" + tag)) return 2;
    if (hang) {
        HANDLE release = xproc_test::Named("xp-release");
        return xproc_test::WaitNamed(release, 60000) ? 0 : 3;
    }
    if (!xproc_test::PumpUntil([&] { return got > 0; })) return 3;
    return got == 1 && textOk ? 0 : 4;
}

TEST(CrossProcess, BroadcastOfTheEnvironmentChangeReachesAnsweringProcessesPastAHungOne) {
    zuvo::test::MachineRoot root;
    HANDLE release = xproc_test::Named("xp-release");
    std::vector<HANDLE> ready;
    for (const char* tag : {"a", "b", "hung"}) ready.push_back(xproc_test::Named(std::string("xp-ready-") + tag));
    zuvo::test::ChildProcess a("xp_settings", {"answer", "a"});
    zuvo::test::ChildProcess b("xp_settings", {"answer", "b"});
    zuvo::test::ChildProcess hung("xp_settings", {"hang", "hung"});
    for (HANDLE e : ready) ASSERT_TRUE(xproc_test::WaitNamed(e));
    // The hung process is released only after the broadcast has returned:
    // a broadcast that waited for it would never return.
    DWORD_PTR result = 1;
    EXPECT_TRUE(SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(u"Environment"),
                                    SMTO_BLOCK, 2500, &result));
    SetEvent(release);
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    EXPECT_EQ(hung.Wait(), 0);
    for (HANDLE e : ready) CloseHandle(e);
    CloseHandle(release);
}

// A program with its titled main window and an untitled one above it; its
// message loop's end gives the exit code.
ZUVO_CHILD_ROLE(xp_loop) {
    if (!xproc_test::MakeXpWindow(u"XpMain")) return 100;
    if (!xproc_test::MakeXpWindow(u"")) return 100;  // on top, but untitled
    if (!xproc_test::Signal("xp-ready")) return 100;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return static_cast<int>(m.wParam);
}

namespace xproc_test {
struct Walk {
    DWORD pid;
    HWND found;
};
BOOL FirstTitled(HWND h, LPARAM l) {
    auto* walk = reinterpret_cast<Walk*>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != walk->pid || GetParent(h) || GetWindowTextLengthW(h) == 0) return TRUE;
    walk->found = h;
    return FALSE;
}
}  // namespace xproc_test

TEST(CrossProcess, CloseGracefullyWalkFindsTheFirstTitledWindowAndQuitEndsTheLoop) {
    zuvo::test::MachineRoot root;
    HANDLE ready = xproc_test::Named("xp-ready");
    zuvo::test::ChildProcess child("xp_loop");
    ASSERT_TRUE(xproc_test::WaitNamed(ready));
    xproc_test::Walk walk{static_cast<DWORD>(child.Pid()), nullptr};
    EnumWindows(xproc_test::FirstTitled, reinterpret_cast<LPARAM>(&walk));
    ASSERT_NE(walk.found, nullptr);
    char16_t title[32] = {};
    GetWindowTextW(walk.found, title, 32);
    EXPECT_EQ(std::u16string(title), u"XpMain");
    EXPECT_TRUE(PostMessageW(walk.found, WM_QUIT, 7, 0));
    EXPECT_EQ(child.Wait(), 7);
    CloseHandle(ready);
}

// The first instance: its main window is published in named shared memory,
// then minimised and hidden behind another window; it waits to be brought
// back restored, visible and in front.
ZUVO_CHILD_ROLE(xp_first_instance) {
    HWND main = xproc_test::MakeXpWindow(u"XpFirst", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    if (!main || !xproc_test::MakeXpWindow(u"XpCover", WS_OVERLAPPED | WS_VISIBLE)) return 2;
    ShowWindow(main, SW_MINIMIZE);
    ShowWindow(main, SW_HIDE);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, u"xp-main-window");
    auto* slot = mapping ? static_cast<uint32_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 4)) : nullptr;
    if (!slot) return 2;
    *slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(main));
    if (!xproc_test::Signal("xp-ready")) return 2;
    bool back = xproc_test::PumpUntil([&] {
        return IsWindowVisible(main) && !IsIconic(main) && GetForegroundWindow() == main &&
               GetTopWindow(nullptr) == main && GetFocus() == main;
    });
    return back ? 0 : 3;
}

TEST(CrossProcess, SecondInstanceBringsTheFirstOnesMinimisedHiddenWindowBack) {
    zuvo::test::MachineRoot root;
    HANDLE ready = xproc_test::Named("xp-ready");
    zuvo::test::ChildProcess child("xp_first_instance");
    ASSERT_TRUE(xproc_test::WaitNamed(ready));
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, u"xp-main-window");
    ASSERT_NE(mapping, nullptr);
    auto* slot = static_cast<uint32_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 4));
    ASSERT_NE(slot, nullptr);
    HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(*slot));
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_TRUE(IsIconic(h));
    // As the application base does it.
    EXPECT_TRUE(SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW));
    // The owner's thread takes the focus; this thread had none to give back.
    SetLastError(0);
    EXPECT_EQ(SetFocus(h), nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(SetForegroundWindow(h));
    ShowWindow(h, SW_SHOW);
    if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
    EXPECT_EQ(child.Wait(), 0);
    UnmapViewOfFile(slot);
    CloseHandle(mapping);
    CloseHandle(ready);
}

// Two windows on two threads, each recording what the session's end brings.
ZUVO_CHILD_ROLE(xp_session) {
    HANDLE mapping = nullptr;
    xproc_test::XpLog* log = xproc_test::OpenLog(&mapping, false);
    if (!log) return 2;
    zuvo::ui::InstallSessionEnd();
    const bool hangSecond = !args.empty() && args[0] == "hang";
    HWND first = nullptr;
    xproc_test::g_handler = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_QUERYENDSESSION && m != WM_ENDSESSION) return std::nullopt;
        xproc_test::Append(log, h == first ? 0 : 1, m, static_cast<uint32_t>(w));
        return TRUE;
    };
    first = xproc_test::MakeXpWindow(u"XpSessionOne");
    if (!first) return 2;
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread([made, hangSecond] {
        if (!xproc_test::MakeXpWindow(u"XpSessionTwo")) return;
        SetEvent(made);
        if (hangSecond) {
            Sleep(INFINITE);  // never looks at its queue again
            return;
        }
        MSG m;
        while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    }).detach();
    if (WaitForSingleObject(made, 20000) != WAIT_OBJECT_0) return 2;
    if (!xproc_test::Signal("xp-ready")) return 2;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return 5;  // the session's end never returns here
}

TEST(CrossProcess, TermSignalEndsTheSessionForEveryWindow) {
    zuvo::test::MachineRoot root;
    HANDLE mapping = nullptr;
    xproc_test::XpLog* log = xproc_test::OpenLog(&mapping, true);
    ASSERT_NE(log, nullptr);
    HANDLE ready = xproc_test::Named("xp-ready");
    zuvo::test::ChildProcess child("xp_session");
    ASSERT_TRUE(xproc_test::WaitNamed(ready));
    ASSERT_EQ(xproc_test::SocketsLeft(root.Path(), child.Pid()).size(), 3u) << "the child's sockets";
    child.Kill(SIGTERM);
    EXPECT_EQ(child.Wait(), 0);
    // The session's end skips the exit work: the sockets go all the same.
    EXPECT_EQ(xproc_test::SocketsLeft(root.Path(), child.Pid()), std::vector<std::string>{});
    // Each window: the query, then the end with TRUE.
    std::vector<std::pair<uint32_t, uint32_t>> heard[2];
    ASSERT_LE(log->count.load(), 256u);
    for (uint32_t i = 0; i < log->count.load(); ++i)
        heard[log->entries[i][0] & 1].emplace_back(log->entries[i][1], log->entries[i][2]);
    for (auto& h : heard) {
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(h[0].first, WM_QUERYENDSESSION);
        EXPECT_EQ(h[1], std::make_pair(uint32_t{WM_ENDSESSION}, uint32_t{TRUE}));
    }
    UnmapViewOfFile(log);
    CloseHandle(mapping);
    CloseHandle(ready);
}

TEST(CrossProcess, TermSignalEndsWithCodeOneWhenAWindowsThreadDoesNotAnswer) {
    zuvo::test::MachineRoot root;
    HANDLE mapping = nullptr;
    xproc_test::XpLog* log = xproc_test::OpenLog(&mapping, true);
    ASSERT_NE(log, nullptr);
    HANDLE ready = xproc_test::Named("xp-ready");
    // The 5 s each thread has to answer, twenty times faster.
    zuvo::test::ChildProcess child("xp_session", {"hang"}, {"ZUVO_TIME_SCALE=20"});
    ASSERT_TRUE(xproc_test::WaitNamed(ready));
    child.Kill(SIGHUP);
    EXPECT_EQ(child.Wait(), 1);
    EXPECT_EQ(xproc_test::SocketsLeft(root.Path(), child.Pid()), std::vector<std::string>{});
    uint32_t firstHeard = 0;
    for (uint32_t i = 0; i < std::min<uint32_t>(log->count.load(), 256); ++i)
        if (log->entries[i][0] == 0) ++firstHeard;
    EXPECT_EQ(firstHeard, 2u) << "the answering window still hears both";
    UnmapViewOfFile(log);
    CloseHandle(mapping);
    CloseHandle(ready);
}

// Two windows waiting for the machine's resume.
ZUVO_CHILD_ROLE(xp_power) {
    int resumed[2] = {0, 0};
    HWND first = nullptr;
    xproc_test::g_handler = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_POWERBROADCAST) return std::nullopt;
        if (w == PBT_APMRESUMESUSPEND) ++resumed[h == first ? 0 : 1];
        return TRUE;
    };
    first = xproc_test::MakeXpWindow(u"XpPowerOne");
    if (!first || !xproc_test::MakeXpWindow(u"XpPowerTwo")) return 2;
    if (!xproc_test::Signal("xp-ready")) return 2;
    if (!xproc_test::PumpUntil([&] { return resumed[0] > 0 && resumed[1] > 0; })) return 3;
    return resumed[0] == 1 && resumed[1] == 1 ? 0 : 4;
}

TEST(CrossProcess, MachineResumeReachesEveryWindowOfARunningProgram) {
    zuvo::test::MachineRoot root;
    HANDLE ready = xproc_test::Named("xp-ready");
    zuvo::test::ChildProcess child("xp_power");
    ASSERT_TRUE(xproc_test::WaitNamed(ready));
    EXPECT_EQ(zuvo::test::RunProgram({ZUVO_MACHINE_TOOL, "resume"}).exitCode, 0);
    EXPECT_EQ(child.Wait(), 0);
    CloseHandle(ready);
}

TEST(CrossProcess, BroadcastPowerEventReachesThisProcesssWindows) {
    zuvo::test::MachineRoot root;
    std::vector<std::pair<HWND, WPARAM>> heard;
    xproc_test::g_handler = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_POWERBROADCAST) heard.emplace_back(h, w);
        return std::nullopt;
    };
    HWND one = xproc_test::MakeXpWindow(u"XpLocalOne");
    HWND two = xproc_test::MakeXpWindow(u"XpLocalTwo");
    ASSERT_TRUE(one && two);
    zuvo::ui::BroadcastPowerEvent(PBT_APMSUSPEND);
    EXPECT_EQ(heard.size(), 2u);
    for (auto& [h, w] : heard) EXPECT_EQ(w, WPARAM{PBT_APMSUSPEND});
    DestroyWindow(one);
    DestroyWindow(two);
    xproc_test::g_handler = nullptr;
}

// A window that answers copies and ends when told.
ZUVO_CHILD_ROLE(xp_copies) {
    bool bytesOk = false;
    bool end = false;
    xproc_test::g_handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_COPYDATA) {
            auto* c = reinterpret_cast<const COPYDATASTRUCT*>(l);
            bytesOk = c->dwData == 77 && c->cbData == 5 && std::memcmp(c->lpData, "a\0b\0c", 5) == 0;
            return 42;
        }
        if (m == WM_USER + 1) end = true;
        return std::nullopt;
    };
    if (!xproc_test::MakeXpWindow(u"XpCopies")) return 2;
    if (!xproc_test::Signal("xp-ready")) return 2;
    if (!xproc_test::PumpUntil([&] { return end; })) return 3;
    return bytesOk ? 0 : 4;
}

TEST(CrossProcess, CopiedMessagesCrossPointerMessagesAreRefusedAndAnEndedProcesssHandleIsStale) {
    zuvo::test::MachineRoot root;
    HANDLE ready = xproc_test::Named("xp-ready");
    zuvo::test::ChildProcess child("xp_copies");
    ASSERT_TRUE(xproc_test::WaitNamed(ready));
    HWND h = FindWindowW(xproc_test::kXpClass, u"XpCopies");
    ASSERT_NE(h, nullptr);

    COPYDATASTRUCT copy{77, 5, const_cast<char*>("a\0b\0c")};
    EXPECT_EQ(SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)), 42);
    // The caption set from here is the one every process reads.
    EXPECT_TRUE(SetWindowTextW(h, u"XpRenamed"));
    EXPECT_EQ(xproc_test::FindWithin(u"XpRenamed"), h);

    SetLastError(0);
    EXPECT_FALSE(PostMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x")));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    RECT r{};
    DWORD_PTR result = 0;
    SetLastError(0);
    EXPECT_FALSE(
        SendMessageTimeoutW(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r), SMTO_NORMAL, 1000, &result));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);

    // A caption longer than 255 characters is kept cut.
    std::u16string longTitle(300, u'x');
    EXPECT_TRUE(SetWindowTextW(h, longTitle.c_str()));
    EXPECT_TRUE(xproc_test::PollFor([&] { return GetWindowTextLengthW(h) == 255; }));

    // A record that is no message is dropped; the next one still arrives.
    std::string socketPath = root.Path() + "/users/" + std::to_string(geteuid()) + "/" + std::to_string(child.Pid()) +
                             ".req";
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    const char junk[] = "not a window message";
    EXPECT_EQ(sendto(fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
              static_cast<ssize_t>(sizeof junk));
    close(fd);

    EXPECT_TRUE(PostMessageW(h, WM_USER + 1, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_FALSE(IsWindow(h));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // A made-up handle in the shared range names nothing.
    HWND forged = reinterpret_cast<HWND>(uintptr_t{0x40001234});
    EXPECT_FALSE(IsWindow(forged));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(forged, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    CloseHandle(ready);
}

// A window that stays until told.
ZUVO_CHILD_ROLE(xp_heal) {
    bool end = false;
    xproc_test::g_handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) end = true;
        return std::nullopt;
    };
    if (!xproc_test::MakeXpWindow(u"XpHeal")) return 2;
    if (!xproc_test::Signal("xp-ready")) return 2;
    return xproc_test::PumpUntil([&] { return end; }, 60000) ? 0 : 3;
}

namespace xproc_test {

// Another process's window stays while `damage` spoils its row of this
// user's window table (given the table's path); this process then makes a
// window, whose writer finds the row damaged and drops it, and the other
// process gives the table its window back under the same handle.
void ExpectTheOtherWindowBackAfter(const std::function<void(const std::string& table)>& damage) {
    zuvo::test::MachineRoot root;
    HANDLE ready = Named("xp-ready");
    zuvo::test::ChildProcess child("xp_heal");
    ASSERT_TRUE(WaitNamed(ready));
    HWND h = FindWindowW(nullptr, u"XpHeal");
    ASSERT_NE(h, nullptr);
    damage(root.Path() + "/users/" + std::to_string(geteuid()) + "/windows");
    HWND mine = MakeXpWindow(u"XpHealer");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"XpHealer"), mine);
    ASSERT_EQ(FindWithin(u"XpHeal"), h);
    EXPECT_TRUE(PostMessageW(h, WM_USER + 1, 0, 0));
    EXPECT_EQ(child.Wait(), 0);
    DestroyWindow(mine);
    CloseHandle(ready);
}

}  // namespace xproc_test

TEST(CrossProcess, DamagedTableIsRebuiltAndItsWindowsComeBack) {
    // Scribble over the table's header and over the other process's row (the
    // first) in the file: the writer finds the table damaged and rebuilds it
    // without that row.
    xproc_test::ExpectTheOtherWindowBackAfter([](const std::string& table) {
        FILE* f = std::fopen(table.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const char junk[16] = "damaged table!!";
        EXPECT_EQ(std::fwrite(junk, 1, sizeof junk, f), sizeof junk);
        std::fseek(f, 32 + 200, SEEK_SET);
        EXPECT_EQ(std::fwrite(junk, 1, sizeof junk, f), sizeof junk);
        std::fclose(f);
    });
}

TEST(CrossProcess, ARowDamagedInMemoryComesBackOnceAWriterDropsIt) {
    // Scribble over the other process's row (the first) through a mapping of
    // the table, as a stray write of a process would: no write to the file
    // is seen. The next window's writer drops the damaged row, and its owner
    // is told so.
    xproc_test::ExpectTheOtherWindowBackAfter([](const std::string& table) {
        int fd = open(table.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        void* base = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        ASSERT_NE(base, MAP_FAILED);
        std::memcpy(static_cast<char*>(base) + 32 + 200, "damaged row!!!!", 16);
        munmap(base, 4096);
    });
}

namespace xproc_test {

// What the listener thread of this process is blocked in: the system call's
// number and arguments, or nothing while it runs.
struct BlockedCall {
    long number = -1;
    unsigned long long args[6] = {};
};

std::optional<BlockedCall> ListenerCall() {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "zuvo-xproc") continue;
        std::ifstream in(task.path() / "syscall");
        std::string first;
        if (!(in >> first) || first == "running") return std::nullopt;
        BlockedCall call;
        call.number = std::stol(first);
        for (unsigned long long& a : call.args) {
            std::string hex;
            if (!(in >> hex)) return std::nullopt;
            a = std::stoull(hex, nullptr, 16);
        }
        return call;
    }
    return std::nullopt;
}

}  // namespace xproc_test

TEST(CrossProcess, TheListenerSleepsWithoutAPeriodBetweenMessages) {
    zuvo::test::MachineRoot root;
    HWND mine = xproc_test::MakeXpWindow(u"XpSleeper");
    ASSERT_NE(mine, nullptr);
    // The thread's wait as the host shows it once it sleeps in its poll.
    xproc_test::BlockedCall call;
    auto inPoll = [](long number) {
#ifdef SYS_poll
        if (number == SYS_poll) return true;
#endif
        return number == SYS_ppoll;
    };
    ASSERT_TRUE(xproc_test::PollFor([&] {
        std::optional<xproc_test::BlockedCall> now = xproc_test::ListenerCall();
        if (!now || !inPoll(now->number)) return false;
        call = *now;
        return true;
    })) << "the listener thread was not found asleep in its poll";
#ifdef SYS_poll
    if (call.number == SYS_poll) {
        EXPECT_EQ(static_cast<int>(call.args[2]), -1)
            << "the listener wakes every " << static_cast<int>(call.args[2]) << " ms";
    }
#endif
    if (call.number == SYS_ppoll) {
        EXPECT_EQ(call.args[2], 0u) << "the listener's poll has a time-out";
    }
    // It still serves a message from another process.
    EXPECT_TRUE(PostMessageW(mine, WM_NULL, 0, 0));
    DestroyWindow(mine);
}

// A window whose thread never looks at its queue again, until told through
// a named event.
ZUVO_CHILD_ROLE(xp_deaf) {
    if (!xproc_test::MakeXpWindow(u"XpDeaf")) return 2;
    if (!xproc_test::Signal("xp-ready")) return 2;
    HANDLE release = xproc_test::Named("xp-release");
    return xproc_test::WaitNamed(release, 60000) ? 0 : 3;
}

TEST(CrossProcess, AProcessThatNeverReadsItsQueueFailsPostsAtTheLimitAndSendsAtTheirTimeOut) {
    zuvo::test::MachineRoot root;
    HANDLE ready = xproc_test::Named("xp-ready");
    HANDLE release = xproc_test::Named("xp-release");
    zuvo::test::ChildProcess child("xp_deaf");
    ASSERT_TRUE(xproc_test::WaitNamed(ready));
    HWND h = FindWindowW(nullptr, u"XpDeaf");
    ASSERT_NE(h, nullptr);
    DWORD_PTR result = 0;
    SetLastError(0);
    EXPECT_FALSE(SendMessageTimeoutW(h, WM_USER, 0, 0, SMTO_NORMAL, 200, &result));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    // Its queue holds 10,000 messages; then its socket fills.
    int posted = 0;
    DWORD error = 0;
    for (; posted < 1000000; ++posted) {
        if (!PostMessageW(h, WM_USER + 2, 0, 0)) {
            error = GetLastError();
            break;
        }
    }
    EXPECT_EQ(error, ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_GE(posted, 10000);
    SetEvent(release);
    EXPECT_EQ(child.Wait(), 0);
    CloseHandle(release);
    CloseHandle(ready);
}
