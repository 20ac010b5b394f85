// The real pointer on a real X server, when the user is faster than the
// window's thread: a click that follows another click's release before the
// thread took that release reaches the window under it.
#include <gtest/gtest.h>

#include <string>

#include "X11Pointer.h"
#include "X11TestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/X11.h"

namespace {

using X11Pointer = zuvo::test::X11Test;

TEST_F(X11Pointer, AClickRightAfterAnotherButtonsReleaseReachesTheButtonUnderIt) {
    HWND top = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 200, 200, 320, 140);
    ASSERT_NE(top, nullptr);
    HWND first = CreateWindowExW(0, u"BUTTON", u"First", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 40, 100, 30, top,
                                 reinterpret_cast<HMENU>(101), nullptr, nullptr);
    HWND second = CreateWindowExW(0, u"BUTTON", u"Second", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 180, 40, 100, 30, top,
                                  reinterpret_cast<HMENU>(102), nullptr, nullptr);
    ASSERT_TRUE(first && second);
    ShowWindow(top, SW_SHOW);
    const uint64_t xid = PlacedXWindow(top);
    ASSERT_NE(xid, 0u);
    ASSERT_TRUE(PumpUntil([&] { return ActiveXWindow() == xid && GetForegroundWindow() == top; }));
    auto centre = [](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    const POINT a = centre(first), b = centre(second);
    // The first button's press is taken: it holds the capture.
    ASSERT_TRUE(zuvo::test::PointerAt(a.x, a.y, {"mousedown", "1"}));
    ASSERT_TRUE(PumpUntil([&] { return GetCapture() == first; }));
    // Its release, then a move to the second button and a click there, all
    // before this thread takes the release.
    Tool({"xdotool", "mouseup", "1", "mousemove", "--sync", std::to_string(b.x), std::to_string(b.y), "click", "1"});
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    EXPECT_TRUE(PumpUntil([&] { return CountOf(top, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED)) == 1; }))
        << "the second button's click was lost";
    EXPECT_EQ(CountOf(top, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED)), 1);
}

}  // namespace
