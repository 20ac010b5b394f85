// One running instance: a second start (a child process of this test
// program) finds the first one's mutex taken, brings the window the first
// one published to the front and does not run; a start after the first one
// closed its mutex runs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "CBaseApp.h"
#include "CSharedMem.h"
#include "ChildProcess.h"
#include "DialogTestSupport.h"
#include "Eventually.h"
#include "platform/MachineRoot.h"
#include "platform/Sync.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/AfxOle.h"

namespace {

using zuvo::test::DialogTest;
namespace hl = zuvo::ui::headless;

constexpr WCHAR kTestAppClass[] = u"{7D1E2C40-5A33-4C8B-9F61-0B2A7E5D4C19}";

class TestApp : public CBaseApp {
public:
    TestApp() { m_AppClassName = kTestAppClass; }
    using CBaseApp::ExitInstance;
    using CBaseApp::InitInstance;
};

// Writes the handle where the running instance's main window publishes it
// (the block lives while the running instance holds it open).
void Publish(CSharedMem& shared, uint32_t value) {
    ASSERT_TRUE(shared.Open(kTestAppClass, 4, false));
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    shared.GetMutex().Lock();
    std::memcpy(shared.Mem(), bytes, 4);
    shared.GetMutex().Unlock();
}

// Runs a second start and answers what its InitInstance said, serving this
// thread's windows meanwhile (the second start reaches them across processes).
int SecondStart() {
    zuvo::test::ChildProcess child("second_start");
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        hl::DispatchPending();
        return child.HasExited();
    }));
    hl::DispatchPending();
    return child.Wait();
}

constexpr WCHAR kTestWindowClass[] = u"ZuvoSingleInstanceTest";

HWND MakeWindow(const WCHAR* title, DWORD style, int x, int y, int cx, int cy) {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = kTestWindowClass;
        return RegisterClassW(&wc) != 0;
    }();
    if (!registered) return nullptr;
    return ::CreateWindowExW(0, kTestWindowClass, title, style, x, y, cx, cy, nullptr, nullptr, nullptr, nullptr);
}

using SingleInstance = DialogTest;

TEST_F(SingleInstance, ASecondStartBringsThePublishedWindowForwardAndDoesNotRun) {
    TestApp first;
    ASSERT_TRUE(first.InitInstance());
    EXPECT_NE(first.GetMutex(), nullptr);
    EXPECT_TRUE(first.GetAppClassName() == kTestAppClass);
    ASSERT_NE(AfxOleGetMessageFilter(), nullptr);
    EXPECT_FALSE(AfxOleGetMessageFilter()->IsBusyDialogEnabled());
    EXPECT_FALSE(AfxOleGetMessageFilter()->IsNotRespondingDialogEnabled());

    HWND window = MakeWindow(u"First", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    ASSERT_NE(window, nullptr);
    HWND other = MakeWindow(u"Other", WS_POPUP | WS_VISIBLE, 500, 100, 100, 100);
    ::ShowWindow(window, SW_MINIMIZE);
    ::SetForegroundWindow(other);
    hl::DispatchPending();
    ASSERT_TRUE(::IsIconic(window));

    // Not published yet: the second start stops and activates nothing.
    EXPECT_EQ(SecondStart(), 0);
    EXPECT_TRUE(::IsIconic(window));
    // Garbage, or a window that is gone: nothing either.
    CSharedMem published;
    Publish(published, 0x7FFFFFF0u);
    EXPECT_EQ(SecondStart(), 0);
    HWND gone = MakeWindow(u"Gone", WS_POPUP, 0, 0, 10, 10);
    Publish(published, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gone)));
    ::DestroyWindow(gone);
    EXPECT_EQ(SecondStart(), 0);
    EXPECT_TRUE(::IsIconic(window));
    EXPECT_EQ(::GetForegroundWindow(), other);

    // Published: the window is restored, shown and in front.
    Publish(published, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
    EXPECT_EQ(SecondStart(), 0);
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        hl::DispatchPending();
        return !::IsIconic(window) && ::IsWindowVisible(window) && ::GetForegroundWindow() == window;
    }));

    // Once the first instance closed its mutex, a new start runs.
    ::CloseHandle(first.GetMutex());
    EXPECT_EQ(SecondStart(), 1);
    first.ExitInstance();
    AfxOleTerm();
}

// A start that cannot make its single-instance object (its session's folder
// is refused) cannot tell whether another instance runs: it ends, and says
// why on standard error instead of ending as a second start does, silently.
TEST_F(SingleInstance, AStartThatCannotMakeItsObjectSaysSoAndEnds) {
    const std::string session = zuvo::machine::SessionPath();
    ASSERT_FALSE(session.empty());
    const std::string aside = session + ".aside";
    ASSERT_EQ(rename(session.c_str(), aside.c_str()), 0);
    const int planted = open(session.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    EXPECT_GE(planted, 0);
    if (planted >= 0) close(planted);
    TestApp app;
    testing::internal::CaptureStderr();
    const BOOL started = app.InitInstance();
    const std::string said = testing::internal::GetCapturedStderr();
    unlink(session.c_str());
    ASSERT_EQ(rename(aside.c_str(), session.c_str()), 0);
    EXPECT_FALSE(started);
    EXPECT_EQ(app.GetMutex(), nullptr);
    EXPECT_NE(said.find("zuvo: the object \"Zuvo Running\" that tells whether the program already runs cannot be "
                        "made"),
              std::string::npos)
        << said;
    app.ExitInstance();
    AfxOleTerm();
}

}  // namespace

ZUVO_CHILD_ROLE(second_start) {
    TestApp second;
    const BOOL runs = second.InitInstance();
    if (runs && second.GetMutex() == nullptr) return 2;
    if (!runs && second.GetMutex() != nullptr) return 3;
    second.ExitInstance();
    AfxOleTerm();
    return runs ? 1 : 0;
}
