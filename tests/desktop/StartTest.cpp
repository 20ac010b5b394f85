// The program's start where it cannot or must not run a window: without an
// engine it ends at once without a window, its exit code saying so (the
// reason goes to standard error: tests/tools); a second start trusts only a published
// window that is a main window of this very program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "CSharedMem.h"
#include "CZuvoApp.h"
#include "DesktopRunner.h"
#include "MachineRootFixture.h"
#include "RunningWindow.h"
#include "platform/ui/Headless.h"
#include "platform/Sync.h"
#include "platform/ui/Window.h"

namespace {

using DesktopStartWithoutEngine = zuvo::test::MachineRootTest;

TEST_F(DesktopStartWithoutEngine, TheProgramEndsAtOnceWithoutAWindowAndWithCodeOne) {
    // No Warden on this machine: the SDKs cannot open their sessions.
    zuvo::test::ZuvoProgram program({}, {"ZUVO_UI_BACKEND=headless"});
    ASSERT_GT(program.Pid(), 0);
    EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 1);
    // It published no window for a second start.
    CSharedMem shared;
    uint32_t published = 0;
    if (shared.Open(CZuvoApp::APP_CLASS_NAME, 4, true)) std::memcpy(&published, shared.Mem(), sizeof published);
    EXPECT_EQ(published, 0u);
}

TEST_F(DesktopStartWithoutEngine, TheRunningWindowIsTheOnePublishedAliveWithTheTitle) {
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    HWND titled = CreateWindowExW(0, u"STATIC", u"Zuvo", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExW(0, u"STATIC", u"Other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(titled && other);
    const char16_t* name = u"{6E8A0C54-0000-4000-8000-00000000D1E5}";
    struct Case {
        const char* name;
        HWND published;
        bool found;
    };
    const Case cases[] = {
        // This process runs the same program as itself.
        {"a window titled Zuvo of this program", titled, true},
        {"a window of another title", other, false},
        {"a handle that names no window", reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFFFF01)), false},
        {"nothing published", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(NRunningWindow::Publish(name, c.published));
        EXPECT_EQ(NRunningWindow::Find(name), c.found ? c.published : nullptr);
    }
    DestroyWindow(titled);
    DestroyWindow(other);
}

// What reaches a window of the test that a second start of the program may
// take for the running main window.
std::vector<UINT> g_received;
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 16 || message == WM_SYSCOMMAND) g_received.push_back(message);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(DesktopStartWithoutEngine, ASyncStartLeavesAWindowOfAnotherProgramTitledZuvoAlone) {
    zuvo::ui::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 738});
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"DesktopStartRecorder";
    RegisterClassW(&wc);
    HWND planted = CreateWindowExW(0, u"DesktopStartRecorder", u"Zuvo", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_TRUE(planted);
    // This process plays the first instance: it holds the program's mutex
    // and its window's handle is the one published.
    HANDLE running = CreateMutexW(nullptr, TRUE, u"Zuvo Running");
    ASSERT_TRUE(running);
    ASSERT_TRUE(NRunningWindow::Publish(CZuvoApp::APP_CLASS_NAME, planted));
    zuvo::test::ZuvoProgram second({"-sync"}, {"ZUVO_UI_BACKEND=headless"});
    EXPECT_EQ(second.Wait(std::chrono::seconds(60)), 0);
    zuvo::ui::headless::DispatchPending();
    EXPECT_TRUE(g_received.empty());
    EXPECT_TRUE(IsWindow(planted));
    ReleaseMutex(running);
    CloseHandle(running);
    DestroyWindow(planted);
}

}  // namespace
