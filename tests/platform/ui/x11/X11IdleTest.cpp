// What an idle display costs: the display thread's wake-ups are counted (not
// timed) over a stretch in which nothing happens, with the window shown and
// with a window that cannot be seen but was drawn into after it left the
// screen, as the program's windows are when they go on being updated hidden
// in the tray, minimised or closed to hidden.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "X11TestSupport.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/X11.h"

namespace {

class X11Idle : public zuvo::test::X11Test {
protected:
    // The display thread's wake-ups while this thread serves its windows
    // through a stretch in which nothing happens.
    static uint64_t IdleWakeUps() {
        EXPECT_TRUE(zuvo::ui::x11::Sync());
        // What the last change brought (the window manager's answers) is
        // taken in before the count starts.
        PumpUntil([] { return false; }, 300);
        EXPECT_TRUE(zuvo::ui::x11::Sync());
        const uint64_t before = zuvo::ui::x11::WakeUps();
        PumpUntil([] { return false; }, 1500);
        return zuvo::ui::x11::WakeUps() - before;
    }

    // Draws into the window as a repaint does, whether it is seen or not.
    static void DrawInto(HWND hwnd) {
        HDC dc = GetDC(hwnd);
        ASSERT_NE(dc, nullptr);
        RECT r{0, 0, 40, 40};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(hwnd, dc);
    }

    static bool XState(uint64_t xid, const char* state) {
        return Tool({"xprop", "-id", Hex(xid), "WM_STATE"}).find(state) != std::string::npos;
    }
};

enum class Away { Hidden, Minimised, AnotherWindowClosedToHidden, AnotherWindowShownAndHiddenAtOnce };

struct AwayCase {
    const char* id;
    const char* name;
    Away away;
};

void PrintTo(const AwayCase& c, std::ostream* out) { *out << c.name; }

class X11IdleAway : public X11Idle, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(X11IdleAway, AWindowThatCannotBeSeenCostsNoMoreWakeUpsThanTheShownWindow) {
    HWND main = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 120, 100, 400, 300);
    ShowWindow(main, SW_SHOW);
    const uint64_t mainX = PlacedXWindow(main);
    ASSERT_NE(mainX, 0u);
    DrawInto(main);
    const uint64_t shown = IdleWakeUps();

    switch (GetParam().away) {
    case Away::Hidden:
        ShowWindow(main, SW_HIDE);
        ASSERT_TRUE(PumpUntil([&] { return XState(mainX, "Withdrawn") || !XState(mainX, "Normal"); }));
        DrawInto(main);
        break;
    case Away::Minimised:
        ShowWindow(main, SW_MINIMIZE);
        ASSERT_TRUE(PumpUntil([&] { return XState(mainX, "Iconic"); }));
        DrawInto(main);
        break;
    case Away::AnotherWindowClosedToHidden: {
        HWND other = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 200, 160, 300, 200);
        ShowWindow(other, SW_SHOW);
        const uint64_t otherX = PlacedXWindow(other);
        ASSERT_NE(otherX, 0u);
        ShowWindow(other, SW_HIDE);
        SetForegroundWindow(main);
        ASSERT_TRUE(PumpUntil([&] { return ActiveXWindow() == mainX; }));
        // Its pages go on taking what comes while it is hidden.
        DrawInto(other);
        break;
    }
    case Away::AnotherWindowShownAndHiddenAtOnce: {
        // Asked to be activated, it leaves before the window manager could
        // focus it: the focus never comes, and stays where it was.
        HWND other = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 200, 160, 300, 200);
        ShowWindow(other, SW_SHOW);
        ShowWindow(other, SW_HIDE);
        break;
    }
    }
    const uint64_t away = IdleWakeUps();
    EXPECT_LE(away, shown + 50) << "the display thread woke " << away << " times in an idle stretch with "
                                << GetParam().name << " (" << shown << " with the window shown)";

    // Shown again, the window shows what was last drawn into it, and idles as before.
    if (GetParam().away == Away::Minimised) ShowWindow(main, SW_RESTORE);
    else ShowWindow(main, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return XState(mainX, "Normal"); }));
    EXPECT_LE(IdleWakeUps(), shown + 50);
}

INSTANTIATE_TEST_SUITE_P(Cases, X11IdleAway,
                         ::testing::Values(AwayCase{"Hidden", "the window hidden", Away::Hidden},
                                           AwayCase{"Minimised", "the window minimised", Away::Minimised},
                                           AwayCase{"AnotherWindowClosedToHidden", "another window closed to hidden",
                                                    Away::AnotherWindowClosedToHidden},
                                           AwayCase{"AnotherWindowShownAndHiddenAtOnce",
                                                    "another window shown and hidden at once",
                                                    Away::AnotherWindowShownAndHiddenAtOnce}),
                         [](const auto& info) { return std::string(info.param.id); });

}  // namespace
