#include "ControlsTestSupport.h"

namespace zuvo::test {
namespace {

struct ButtonCase {
    const char* name;
    DWORD style;
    bool enabled;
    UINT checkAfterOneClick;  // BM_GETCHECK after the first click
    int clicksPerClick;       // BN_CLICKED for one click
};

const ButtonCase kButtonCases[] = {
    {"push", BS_PUSHBUTTON, true, BST_UNCHECKED, 1},
    {"default push", BS_DEFPUSHBUTTON, true, BST_UNCHECKED, 1},
    {"automatic check box", BS_AUTOCHECKBOX, true, BST_CHECKED, 1},
    {"automatic radio", BS_AUTORADIOBUTTON, true, BST_CHECKED, 1},
    {"owner-drawn", BS_OWNERDRAW, true, BST_UNCHECKED, 1},
    {"disabled push", BS_PUSHBUTTON | WS_DISABLED, false, BST_UNCHECKED, 0},
};

using ButtonTest = ControlsTest;

TEST_F(ButtonTest, EachKindClicksOnceByMouseAndSpaceAndNotWhenDraggedOut) {
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.name);
        notices_.clear();
        // A radio button sits in a group of three; the first one starts checked.
        const bool radio = (c.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
        HWND first = radio ? Make(u"Button", u"One", c.style | WS_GROUP, 10, 10, 100, 20, 200) : nullptr;
        HWND button = Make(u"Button", u"Two", c.style | (radio ? 0u : WS_GROUP), 10, 40, 100, 24, 201);
        HWND third = radio ? Make(u"Button", u"Three", c.style, 10, 70, 100, 20, 202) : nullptr;
        HWND after = Make(u"Static", u"after", SS_LEFT | WS_GROUP, 10, 100, 100, 20, 203);
        if (radio) SendMessageW(first, BM_SETCHECK, BST_CHECKED, 0);
        Pump();

        ClickIn(button, 50, 12);
        EXPECT_EQ(Count(201, BN_CLICKED), c.clicksPerClick);
        EXPECT_EQ(static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)), c.checkAfterOneClick);
        EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
        EXPECT_EQ(GetCapture(), nullptr);
        if (radio) {
            EXPECT_EQ(SendMessageW(first, BM_GETCHECK, 0, 0), BST_UNCHECKED);
            EXPECT_EQ(SendMessageW(third, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        }

        // The space bar clicks the focused button.
        SetFocus(button);
        zuvo::ui::headless::KeyPress(VK_SPACE);
        Pump();
        EXPECT_EQ(Count(201, BN_CLICKED), 2 * c.clicksPerClick);

        // Pressed, dragged out and released outside: no click; the pushed
        // state follows the pointer meanwhile. (Away from the first click's
        // point, so the press is no double click.)
        POINT in{85, 20}, out{300, 300};
        ClientToScreen(button, &in);
        ClientToScreen(button, &out);
        zuvo::ui::headless::MouseMove(in.x, in.y);
        zuvo::ui::headless::MouseDown(in.x, in.y);
        Pump();
        if (c.enabled) {
            EXPECT_EQ(GetCapture(), button);
            EXPECT_NE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
        }
        zuvo::ui::headless::MouseMove(out.x, out.y);
        Pump();
        EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
        zuvo::ui::headless::MouseUp(out.x, out.y);
        Pump();
        EXPECT_EQ(Count(201, BN_CLICKED), 2 * c.clicksPerClick);
        EXPECT_EQ(GetCapture(), nullptr);

        for (HWND h : {first, button, third, after})
            if (h) DestroyWindow(h);
    }
}

TEST_F(ButtonTest, OwnerDrawnPressDrawsSelectedThenNotAndClicksOnce) {
    HWND button = Make(u"Button", u"", BS_OWNERDRAW, 10, 10, 80, 30, 300);
    Pump();
    draws_.clear();
    ClickIn(button, 40, 15);
    std::vector<UINT> selectStates;
    for (const DrawNotice& d : draws_) {
        EXPECT_EQ(d.ctlType, ODT_BUTTON);
        EXPECT_EQ(d.ctlId, 300u);
        if (d.action == ODA_SELECT) selectStates.push_back(d.state & ODS_SELECTED);
    }
    ASSERT_EQ(selectStates.size(), 2u);
    EXPECT_EQ(selectStates[0], ODS_SELECTED);
    EXPECT_EQ(selectStates[1], 0u);
    EXPECT_EQ(Count(300, BN_CLICKED), 1);
    // The focus came with the press.
    EXPECT_NE(draws_.back().state & ODS_FOCUS, 0u);
    // A double click reaches the button and tells the parent.
    POINT p{40, 15};
    ClientToScreen(button, &p);
    zuvo::ui::headless::DoubleClick(p.x, p.y);
    Pump();
    EXPECT_EQ(Count(300, BN_DOUBLECLICKED), 1);
}

TEST_F(ButtonTest, StatesChecksStylesAndUnknownTypes) {
    HWND push = Make(u"Button", u"Push", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
    HWND check = Make(u"Button", u"Check", BS_AUTOCHECKBOX, 10, 40, 80, 24, 2);
    HWND odd = Make(u"Button", u"", 0x0400000Fu & ~WS_CHILD, 10, 70, 80, 24, 3);
    Pump();
    // A push button holds no check; BM_SETSTATE holds the pushed state.
    SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageW(push, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessageW(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    SendMessageW(push, BM_SETSTATE, FALSE, 0);
    EXPECT_EQ(SendMessageW(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    // The kind is read from the style; owner drawing may be added later.
    EXPECT_EQ(GetWindowLongW(check, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageW(push, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_BUTTON | DLGC_DEFPUSHBUTTON));
    // A type the class does not know draws nothing and is never clicked.
    ClickIn(odd, 20, 10);
    SendMessageW(odd, BM_CLICK, 0, 0);
    EXPECT_EQ(Count(3, BN_CLICKED), 0);
    // Losing the focus ends a press without a click.
    POINT p{20, 10};
    ClientToScreen(push, &p);
    zuvo::ui::headless::MouseDown(p.x, p.y);
    Pump();
    EXPECT_EQ(GetCapture(), push);
    SetFocus(check);
    EXPECT_EQ(GetCapture(), nullptr);
    zuvo::ui::headless::MouseUp(p.x, p.y);
    Pump();
    EXPECT_EQ(Count(1, BN_CLICKED), 0);
}

// The glyphs as drawn: a radio button's is round (its corners show the
// background, its top is the ring's shadow) with a dot in the middle when
// chosen; a check box's is a square whose corner is its sunken edge.
TEST_F(ButtonTest, ARadioButtonIsDrawnRoundAndACheckBoxSquare) {
    struct GlyphCase {
        const char* name;
        DWORD style;
        UINT check;
        bool round;
        int middleColor;  // the system colour at the glyph's middle
    };
    const GlyphCase cases[] = {
        {"radio, not chosen", BS_AUTORADIOBUTTON, BST_UNCHECKED, true, COLOR_WINDOW},
        {"radio, chosen", BS_RADIOBUTTON, BST_CHECKED, true, COLOR_WINDOWTEXT},
        {"check box, ticked", BS_AUTOCHECKBOX, BST_CHECKED, false, -1},
    };
    int id = 300;
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND button = Make(u"Button", u"Choice", c.style | WS_GROUP, 10, 10, 100, 20, ++id);
        SendMessageW(button, BM_SETCHECK, c.check, 0);
        Pump();
        UpdateWindow(button);
        HDC dc = GetDC(button);
        const int top = (20 - 13) / 2;
        const COLORREF background = GetPixel(dc, 99, 0);
        const COLORREF corner = GetPixel(dc, 0, top), ringTop = GetPixel(dc, 5, top);
        const COLORREF middle = GetPixel(dc, 5, top + 5);
        ReleaseDC(button, dc);
        if (c.round) {
            EXPECT_EQ(corner, background);
            EXPECT_EQ(ringTop, GetSysColor(COLOR_BTNSHADOW));
        } else {
            EXPECT_NE(corner, background);
        }
        if (c.middleColor >= 0) {
            EXPECT_EQ(middle, GetSysColor(c.middleColor));
        }
        DestroyWindow(button);
    }
}

}  // namespace
}  // namespace zuvo::test
