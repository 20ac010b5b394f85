// Shared pieces of the window tests on a real X server: a fixture that skips
// unless scripts/with-display runs the tests, a recording window class, the
// message pump with a deadline, and the outside tools (xdotool, xprop,
// xwininfo) as a real user and a real window manager see the windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MachineRootFixture.h"
#include "platform/ui/User.h"

namespace zuvo::test {

struct X11Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class X11Test : public MachineRootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A top-level window of the recording class, on the calling thread.
    HWND MakeWindow(DWORD style, DWORD exStyle, int x, int y, int cx, int cy);
    std::vector<X11Seen> Seen();
    int CountOf(HWND hwnd, UINT msg, WPARAM wParam = static_cast<WPARAM>(-1));

    // Dispatches this thread's messages until `done` holds (true) or the
    // deadline passes (false).
    static bool PumpUntil(const std::function<bool()>& done, unsigned timeoutMs = 10000);
    // Polls `done` (without pumping) until it holds or the deadline passes.
    static bool PollUntil(const std::function<bool()>& done, unsigned timeoutMs = 10000);

    // The X window that shows `hwnd`, once the server maps it (0 when not in time).
    static uint64_t MappedXWindow(HWND hwnd, bool pump = true);
    // The same once the window manager has also placed the window (framed it
    // and put it where the window system has it): only then may a real
    // pointer be sent to a place read from the window (0 when not in time).
    // Without `pump`, another thread must serve the window's messages.
    static uint64_t PlacedXWindow(HWND hwnd, bool pump = true);
    // A tool's standard output (its exit code must be 0 for a non-empty result).
    static std::string Tool(const std::vector<std::string>& args);
    static std::string Hex(uint64_t xid);
    // xprop's numbers of a property (ids in hex or decimal, in order).
    static std::vector<uint64_t> PropNumbers(const std::string& target, const std::string& property);
    static uint64_t ActiveXWindow();
    // A real drag with the left button along `path` (pressed at its first
    // point, released at its last) from a thread of its own while this
    // thread serves the windows; false when it failed or did not end in time.
    static bool UserDrags(const std::vector<POINT>& path);

    static constexpr const char16_t* kRecordingClass = u"ZuvoX11TestWindow";
    // Answers messages before the default procedure does (any thread).
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> answer;

private:
    static LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static X11Test* s_current;
    std::mutex m_lock;
    std::vector<X11Seen> m_seen;
};

}  // namespace zuvo::test
