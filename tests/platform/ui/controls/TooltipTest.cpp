/*
 * Shows tooltips by moving the headless mouse over a tool and dispatching messages until the delay
 * has run out. Text reaches a tip in two ways: stored with the tool, or asked for by a notice when
 * the tip is about to show. The tests cover both, along with wrapping, hiding and resizing, and
 * end with a window that names its tools through hit testing.
 */
#include <chrono>
#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "TooltipSize.h"
#include "platform/ui/afx/CToolTipCtrl.h"

namespace zuvo::test {
namespace {

using TooltipTest = ControlsTest;

// Dispatches until the window shows (or hides), with a deadline.
bool WaitVisibleTt(HWND hwnd, bool visible) {
    // The delay runs on messages, so they must be dispatched before each check. The wait of up to
    // 50 milliseconds avoids spinning, and the deadline turns a tip that never changes into a
    // failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        zuvo::ui::headless::DispatchPending();
        if ((IsWindowVisible(hwnd) != FALSE) == visible) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
}

TEST_F(TooltipTest, CallbackToolShowsItsTextWrappedAfterTheDelayAndAClickHidesIt) {
    HWND label = Make(u"Static", u"hover me", SS_NOTIFY, 20, 20, 120, 20, 61);
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, host_,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // Setting a maximum width is also what allows a tip more than one line; without it the text
    // would stay on a single one.
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 500);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(50, 0));
    TTTOOLINFOW bad{};
    // A wrong structure size has to be refused, and the tool count of 1 further down shows that
    // the refused call added nothing.
    bad.cbSize = 7;
    EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&bad)));
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    // TTF_IDISHWND makes uId a window handle, so the whole label is the tool's area. TTF_SUBCLASS
    // lets the tooltip watch the label's mouse messages itself, so the test need not relay them.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = host_;
    ti.uId = reinterpret_cast<UINT_PTR>(label);
    // No text is stored: the tooltip asks ti.hwnd, here the host, each time it needs one.
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // About 600 pixels of text.
    tipText_.clear();
    for (int i = 0; i < 12; ++i) tipText_ += u"signal strong ";

    POINT p{30, 10};
    // The mouse functions take screen coordinates, so the point inside the label is converted
    // first.
    ClientToScreen(label, &p);
    zuvo::ui::headless::MouseMove(p.x, p.y);
    ASSERT_TRUE(WaitVisibleTt(tip, true));
    ASSERT_FALSE(tipIds_.empty());
    EXPECT_EQ(tipIds_.back(), reinterpret_cast<UINT_PTR>(label));
    EXPECT_EQ(GetActiveWindow(), host_);  // the tip never activates
    RECT r{};
    GetWindowRect(tip, &r);
    EXPECT_LE(r.right - r.left, 500 + 8);
    HDC dc = GetDC(tip);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    ReleaseDC(tip, dc);
    EXPECT_GE(r.bottom - r.top, 2 * tm.tmHeight);  // wrapped onto more lines
    WCHAR cls[32];
    GetClassNameW(tip, cls, 32);
    EXPECT_EQ(std::u16string(cls), TOOLTIPS_CLASSW);

    // A press hides it.
    zuvo::ui::headless::MouseDown(p.x, p.y);
    zuvo::ui::headless::MouseUp(p.x, p.y);
    EXPECT_TRUE(WaitVisibleTt(tip, false));
    DestroyWindow(tip);

    // The framework's object: a whole-window tool with its own text.
    CToolTipCtrl fw;
    ASSERT_TRUE(fw.Create(CWnd::FromHandle(host_)));
    fw.Activate(TRUE);
    fw.SetMaxTipWidth(500);
    fw.SetDelayTime(TTDT_INITIAL, 20);
    HWND other = Make(u"Static", u"other", SS_NOTIFY, 20, 60, 120, 20, 62);
    ASSERT_TRUE(fw.AddTool(CWnd::FromHandle(other), u"fixed text"));
    EXPECT_EQ(fw.GetToolCount(), 1);
    // Remembered so that the comparison after the tip shows can prove that no new request reached
    // the host.
    const size_t asked = tipIds_.size();
    POINT q{30, 10};
    ClientToScreen(other, &q);
    zuvo::ui::headless::MouseMove(q.x, q.y);
    ASSERT_TRUE(WaitVisibleTt(fw.m_hWnd, true));
    EXPECT_EQ(tipIds_.size(), asked);  // a text of its own needs no question
    fw.Pop();
    EXPECT_FALSE(IsWindowVisible(fw.m_hWnd));
    fw.DestroyWindow();
}

// A tool's new text while its tip shows: the tip takes the text's size
// where it stands; an empty text takes the tip away.
TEST_F(TooltipTest, ATipShownFollowsItsToolsNewTextAndGoesWithAnEmptyOne) {
    HWND label = Make(u"Static", u"hover me", SS_NOTIFY, 20, 20, 120, 20, 63);
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, host_,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(20, 0));
    std::u16string text = u"short";
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = host_;
    ti.uId = reinterpret_cast<UINT_PTR>(label);
    ti.lpszText = text.data();
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    POINT p{30, 10};
    ClientToScreen(label, &p);
    zuvo::ui::headless::MouseMove(p.x, p.y);
    ASSERT_TRUE(WaitVisibleTt(tip, true));
    RECT before{};
    GetWindowRect(tip, &before);

    // The texts grow, break into two lines and shrink again, so the size has to follow in both
    // directions while the top left corner stays put.
    for (const std::u16string next : {u"a much longer text than the first one", u"two\nlines", u"x"}) {
        text = next;
        ti.lpszText = text.data();
        SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
        EXPECT_TRUE(IsWindowVisible(tip));
        RECT r{};
        GetWindowRect(tip, &r);
        // The limit of 400 must equal the one set with TTM_SETMAXTIPWIDTH above, or the two sizes
        // could wrap differently.
        const SIZE want = zuvo::test::TooltipSizeFor(next, 400);
        EXPECT_EQ(r.right - r.left, want.cx) << "width for " << std::string(next.begin(), next.end());
        EXPECT_EQ(r.bottom - r.top, want.cy) << "height for " << std::string(next.begin(), next.end());
        EXPECT_EQ(r.left, before.left);
        EXPECT_EQ(r.top, before.top);
    }
    text.clear();
    ti.lpszText = text.data();
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    // Checked without dispatching anything, so the tip has to be gone by the time the update
    // message returns.
    EXPECT_FALSE(IsWindowVisible(tip)) << "an empty text still shows";
    DestroyWindow(tip);
}

}  // namespace
}  // namespace zuvo::test

namespace zuvo::test {
namespace {

// A window whose areas are tools: area 3, row 7 under every point.
class AreaTipsTt : public CWnd {
public:
    // Collects the tool ids in the order in which texts were asked for.
    std::vector<UINT> asked;
    std::u16string text = u"row seven of area three";
    // Any result other than -1 counts as a hit. The id packs area and row as 3 * 1000 + 7 = 3007,
    // and the callback text makes the tooltip ask this window for the words.
    INT_PTR OnToolHitTest(CPoint, TTTOOLINFOW* info) const override {
        info->hwnd = m_hWnd;
        info->uId = 3 * 1000 + 7;
        info->rect = RECT{0, 0, 200, 100};
        info->lpszText = LPSTR_TEXTCALLBACKW;
        return 3 * 1000 + 7;
    }
    // The range handler is called with the sender's control id (0 for the
    // tooltip, a popup); the tool's id travels in the record.
    BOOL OnNeedText(UINT id, NMHDR* header, LRESULT* result) {
        EXPECT_EQ(id, 0u);
        asked.push_back(static_cast<UINT>(header->idFrom));
        ::SendMessageW(header->hwndFrom, TTM_SETMAXTIPWIDTH, 0, 500);
        // The tooltip reads this pointer after the handler has returned, so it points into a
        // member and not into a local string.
        reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = text.data();
        *result = 0;
        // TRUE marks the notice as handled and ends its routing.
        return TRUE;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

// The range is matched against the sender's control id, not the tool's id, so it must include 0.
BEGIN_MESSAGE_MAP(AreaTipsTt, CWnd)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &AreaTipsTt::OnNeedText)
END_MESSAGE_MAP()

using FrameworkTooltipTest = ControlsTest;

TEST_F(FrameworkTooltipTest, HitTestIdReachesTheNoticeRangeThroughPreTranslateMessage) {
    AreaTipsTt wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 300, 300, 200, 100, nullptr, nullptr));
    wnd.EnableToolTips(TRUE);
    zuvo::ui::headless::MouseMove(350, 330);
    // The thread's loop offers every message to PreTranslateMessage first.
    MSG m{wnd.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(50, 30), 0, POINT{350, 330}};
    CWnd::WalkPreTranslateTree(nullptr, &m);
    // The tooltip is looked up by class alone, so no other tooltip window may be alive at this
    // point.
    HWND tip = FindWindowW(TOOLTIPS_CLASSW, nullptr);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(WaitVisibleTt(tip, true));
    ASSERT_FALSE(wnd.asked.empty());
    EXPECT_EQ(wnd.asked.front(), 3007u);
    wnd.DestroyWindow();
}

}  // namespace
}  // namespace zuvo::test
