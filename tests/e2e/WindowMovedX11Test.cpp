// A window moved from outside the program (the window manager, a user's drag,
// xdotool) to a place the program itself had asked for earlier: the program
// must still learn the move, or every point it reads from the screen (the
// cursor over a button, a click's target) is off by the distance moved. The
// desktop's main window, placed by the window manager and then moved back
// to the corner it was created at, lost every click on its buttons.
#include <gtest/gtest.h>

#include <string>

#include "X11TestSupport.h"
#include "platform/ui/X11.h"

namespace {

using X11Moved = zuvo::test::X11Test;

TEST_F(X11Moved, AMoveFromOutsideToAnEarlierAskedPlaceReachesTheWindow) {
    // Created at the first place, then moved by the program to a second one.
    HWND w = MakeWindow(WS_POPUP | WS_CAPTION, 0, 120, 90, 300, 200);
    ShowWindow(w, SW_SHOW);
    const uint64_t xid = PlacedXWindow(w);
    ASSERT_NE(xid, 0u);
    RECT first{};
    GetWindowRect(w, &first);
    const int firstX = first.left, firstY = first.top;
    SetWindowPos(w, nullptr, firstX + 150, firstY + 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(zuvo::ui::x11::Sync());
    ASSERT_TRUE(PumpUntil([&] {
        const std::string info = Tool({"xwininfo", "-id", Hex(xid)});
        return info.find("Absolute upper-left X:  " + std::to_string(firstX + 150) + "\n") != std::string::npos;
    }));

    // Table of outside moves: back to the first place (asked for earlier),
    // to a place never asked for, and back again.
    const struct {
        const char* name;
        int x, y;
    } moves[] = {
        {"back to where it was created", firstX, firstY},
        {"to a new place", firstX + 40, firstY + 30},
        {"back to where it was created again", firstX, firstY},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        Tool({"xdotool", "windowmove", "--sync", Hex(xid), std::to_string(m.x), std::to_string(m.y)});
        EXPECT_TRUE(PumpUntil([&] {
            RECT r{};
            GetWindowRect(w, &r);
            return r.left == m.x && r.top == m.y;
        })) <<
            [&] {
                RECT r{};
                GetWindowRect(w, &r);
                return "the window system still has it at " + std::to_string(r.left) + "," + std::to_string(r.top);
            }();
    }
}

}  // namespace
