// Where the focus goes when the focus window (or an ancestor of it) is
// hidden, disabled or destroyed.
#include "UiTest.h"

namespace zuvo::test {

namespace {

class FocusLoss : public UiTest {};

TEST_F(FocusLoss, TheParentGetsTheFocusAfterTheLoserHearsKillFocus) {
    enum class Act { Hide, Disable, Destroy };
    struct Case {
        const char* what;
        Act act;
        bool onAncestor;    // act on the focus window's parent instead of on it
        bool topGetsFocus;  // else nobody has it
    } cases[] = {
        {"hide the focus window", Act::Hide, false, false},       {"hide its parent", Act::Hide, true, true},
        {"destroy the focus window", Act::Destroy, false, false}, {"destroy its parent", Act::Destroy, true, true},
        {"disable the focus window", Act::Disable, false, false}, {"disable its parent", Act::Disable, true, false},
    };
    for (const Case& c : cases) {
        HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
        HWND middle = Make(WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top);
        HWND leaf = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, middle);
        SetFocus(leaf);
        ASSERT_EQ(GetFocus(), leaf) << c.what;
        ClearLog();
        HWND target = c.onAncestor ? middle : leaf;
        HWND expected = c.act == Act::Disable ? nullptr : (c.onAncestor ? top : middle);
        switch (c.act) {
        case Act::Hide: ShowWindow(target, SW_HIDE); break;
        case Act::Disable: EnableWindow(target, FALSE); break;
        case Act::Destroy: DestroyWindow(target); break;
        }
        EXPECT_EQ(GetFocus(), expected) << c.what;
        EXPECT_EQ(Count(leaf, WM_KILLFOCUS), 1) << c.what;
        if (expected) {
            // WM_KILLFOCUS to the loser comes before WM_SETFOCUS to the parent.
            std::vector<Seen> log = Log();
            size_t kill = log.size(), set = log.size();
            for (size_t i = 0; i < log.size(); ++i) {
                if (log[i].hwnd == leaf && log[i].msg == WM_KILLFOCUS && kill == log.size()) kill = i;
                if (log[i].hwnd == expected && log[i].msg == WM_SETFOCUS && set == log.size()) set = i;
            }
            EXPECT_LT(kill, set) << c.what;
            EXPECT_EQ(expected == top, c.topGetsFocus) << c.what;
        }
        DestroyWindow(top);
    }
}

}  // namespace

}  // namespace zuvo::test
