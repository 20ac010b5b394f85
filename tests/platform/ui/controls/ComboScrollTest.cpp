#include <string>

#include "ControlsTestSupport.h"

namespace zuvo::test {
namespace {

using ComboScrollTest = ControlsTest;

std::u16string ComboText(HWND combo) {
    WCHAR buf[128];
    int n = GetWindowTextW(combo, buf, 128);
    return std::u16string(buf, static_cast<size_t>(n));
}

TEST_F(ComboScrollTest, DropListOpensWithF4AndEnterChoosesTheItem) {
    HWND combo = Make(u"ComboBox", u"", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 120, 30);
    for (const char16_t* s : {u"alpha", u"beta", u"gamma"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    RECT wr{};
    GetWindowRect(combo, &wr);
    EXPECT_LT(wr.bottom - wr.top, 40);  // the box keeps its field's height; the rest is the list's
    SetFocus(combo);
    Pump();
    notices_.clear();
    zuvo::ui::headless::KeyPress(VK_F4);
    Pump();
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    zuvo::ui::headless::KeyPress(VK_DOWN);
    zuvo::ui::headless::KeyPress(VK_RETURN);
    Pump();
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    const std::vector<UINT> expected = {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP};
    EXPECT_EQ(Codes(30), expected);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(ComboText(combo), u"beta");

    // Alt+Down opens it too, Esc goes back to what was chosen.
    notices_.clear();
    zuvo::ui::headless::KeyDown(VK_MENU);
    zuvo::ui::headless::KeyPress(VK_DOWN);
    zuvo::ui::headless::KeyUp(VK_MENU);
    zuvo::ui::headless::KeyPress(VK_DOWN);
    zuvo::ui::headless::KeyPress(VK_ESCAPE);
    Pump();
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Count(30, CBN_SELENDCANCEL), 1);
    EXPECT_EQ(Count(30, CBN_CLOSEUP), 1);

    // A press opens the list and a click on an item chooses it.
    ClickIn(combo, 20, 8);
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = FindWindowW(u"ComboLBox", nullptr);
    ASSERT_NE(list, nullptr);
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    ClickIn(list, 5, item.top + 2);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(ComboText(combo), u"gamma");
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(ComboScrollTest, DropDownKeepsRememberedEntriesInItsEdit) {
    HWND combo = Make(u"ComboBox", u"", CBS_DROPDOWN | CBS_AUTOHSCROLL, 10, 10, 180, 150, 31);
    HWND edit = GetDlgItem(combo, IDC_COMBOEDIT);
    ASSERT_NE(edit, nullptr);
    // The newest address first, never more than ten, found by its start.
    for (int i = 0; i < 12; ++i) {
        std::u16string mail = u"user" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u"@example.test";
        SendMessageW(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(mail.c_str()));
        while (SendMessageW(combo, CB_GETCOUNT, 0, 0) > 10) SendMessageW(combo, CB_DELETESTRING, 10, 0);
    }
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 10);
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"userl")), 0);
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"usera")), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 0, 0), 18);
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 10, 0), CB_ERR);
    SendMessageW(combo, CB_LIMITTEXT, 8, 0);
    SetFocus(combo);
    EXPECT_EQ(GetFocus(), edit);
    zuvo::ui::headless::Type(u"someone@long");
    Pump();
    EXPECT_EQ(ComboText(combo), u"someone@");
    EXPECT_EQ(Count(31, CBN_EDITCHANGE), 8);
    EXPECT_EQ(Count(31, CBN_EDITUPDATE), 8);
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    DWORD a = 0, b = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 8u);
    // Down in the edit moves through the list.
    zuvo::ui::headless::KeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(ComboText(combo), u"userl@example.test");
    EXPECT_EQ(Count(31, CBN_SELCHANGE), 1);
}

TEST_F(ComboScrollTest, ScrollInformationIsClampedToTheLastFullPage) {
    HWND win = Make(u"Static", u"", SS_LEFT | WS_VSCROLL | WS_HSCROLL, 10, 10, 150, 150, 40);
    struct {
        int min, max;
        UINT page;
        int pos;
        UINT gotPage;
        int gotPos;
    } cases[] = {{0, 99, 10, 95, 10, 90},
                 {0, 99, 10, -5, 10, 0},
                 {0, 9, 20, 3, 10, 0},
                 {5, 5, 0, 9, 0, 5},
                 {10, 20, 3, 15, 3, 15}};
    for (const auto& c : cases) {
        SCROLLINFO si{sizeof si, SIF_ALL, c.min, c.max, c.page, c.pos, 0};
        EXPECT_EQ(SetScrollInfo(win, SB_VERT, &si, TRUE), c.gotPos);
        SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(win, SB_VERT, &out));
        EXPECT_EQ(out.nPage, c.gotPage);
        EXPECT_EQ(out.nPos, c.gotPos);
    }
    EXPECT_EQ(SetScrollPos(win, SB_HORZ, 30, TRUE), 0);
    int lo = -1, hi = -1;
    ASSERT_TRUE(GetScrollRange(win, SB_HORZ, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(GetScrollPos(win, SB_HORZ), 30);
    // Hiding a bar takes it out of the frame.
    RECT before{};
    GetClientRect(win, &before);
    ShowScrollBar(win, SB_VERT, FALSE);
    RECT after{};
    GetClientRect(win, &after);
    EXPECT_EQ(after.right - before.right, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(GetWindowLongW(win, GWL_STYLE) & WS_VSCROLL, 0);
}

TEST_F(ComboScrollTest, ThumbDragTracksThenSetsPositionThenEnds) {
    HWND bar = Make(u"ScrollBar", u"", SBS_VERT, 300, 10, 17, 200, 41);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    zuvo::ui::ScrollBarParts parts;
    RECT rc{};
    GetClientRect(bar, &rc);
    parts = zuvo::ui::LayOutScrollBar(rc, true, si, 0);
    ASSERT_FALSE(IsRectEmpty(&parts.thumb));
    POINT grab{8, (parts.thumb.top + parts.thumb.bottom) / 2};
    POINT to{8, grab.y + 60};
    ClientToScreen(bar, &grab);
    ClientToScreen(bar, &to);
    Pump();
    notices_.clear();
    zuvo::ui::headless::MouseMove(grab.x, grab.y);
    zuvo::ui::headless::MouseDown(grab.x, grab.y);
    zuvo::ui::headless::MouseMove(grab.x, grab.y + 30);
    zuvo::ui::headless::MouseMove(to.x, to.y);
    zuvo::ui::headless::MouseUp(to.x, to.y);
    Pump();
    std::vector<UINT> codes;
    for (const ControlNotice& n : notices_)
        if (n.message == WM_VSCROLL && n.id == 41) codes.push_back(n.code);
    ASSERT_GE(codes.size(), 3u);
    for (size_t i = 0; i + 2 < codes.size(); ++i) EXPECT_EQ(codes[i], SB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    const int finalPos = notices_[notices_.size() - 2].pos;
    EXPECT_GT(finalPos, 0);
    EXPECT_LE(finalPos, 91);

    // The same drag on a window's own bar, tracked by the window system.
    // (A window of the host's class, so its own scroll requests are recorded.)
    HWND win = CreateWindowExW(0, u"ZuvoControlsHost", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 20, 20, 150, 200, host_,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(win, nullptr);
    SetScrollInfo(win, SB_VERT, &si, TRUE);
    zuvo::ui::ScrollBarParts own;
    ASSERT_TRUE(zuvo::ui::GetNonClientScrollBar(win, SB_VERT, &own));
    RECT wr{};
    GetWindowRect(win, &wr);
    POINT g{wr.left + (own.thumb.left + own.thumb.right) / 2, wr.top + (own.thumb.top + own.thumb.bottom) / 2};
    notices_.clear();
    zuvo::ui::headless::MouseMove(g.x, g.y);
    zuvo::ui::headless::MouseDown(g.x, g.y);
    zuvo::ui::headless::MouseMove(g.x, g.y + 40);
    zuvo::ui::headless::MouseUp(g.x, g.y + 40);
    Pump();
    codes.clear();
    for (const ControlNotice& n : notices_)
        if (n.message == WM_VSCROLL) codes.push_back(n.code);
    const std::vector<UINT> expected = {SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL};
    EXPECT_EQ(codes, expected);
    // An arrow scrolls a line.
    notices_.clear();
    zuvo::ui::headless::Click(wr.left + (own.arrowForward.left + own.arrowForward.right) / 2,
                              wr.top + (own.arrowForward.top + own.arrowForward.bottom) / 2);
    Pump();
    ASSERT_FALSE(notices_.empty());
    EXPECT_EQ(notices_.front().code, SB_LINEDOWN);
    EXPECT_EQ(notices_.back().code, SB_ENDSCROLL);
}

}  // namespace
}  // namespace zuvo::test
