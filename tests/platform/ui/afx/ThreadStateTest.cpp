// The thread's last-message record: it holds the message a framework handler
// handles, Default answers whatever it holds (as a window hook sets it), and
// the previous message is back once the handler returns.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/afx/Afx.h"
#include "platform/ui/afx/AfxThreadState.h"

namespace {

constexpr UINT kSwapMessage = WM_USER + 5;
constexpr UINT kNestMessage = WM_USER + 6;

class CStateWnd : public CWnd {
public:
    MSG seen{};
    MSG seenAfterNested{};
    // Hands WM_SETTEXT to the default handling through the record, as a
    // hook passing a message on does.
    LRESULT OnSwap(WPARAM, LPARAM) {
        _AFX_THREAD_STATE* state = AfxGetThreadState();
        seen = state->m_lastSentMsg;
        const MSG saved = state->m_lastSentMsg;
        state->m_lastSentMsg = MSG{m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"set by default"), 0, {0, 0}};
        const LRESULT result = Default();
        state->m_lastSentMsg = saved;
        return result;
    }
    LRESULT OnNest(WPARAM, LPARAM) {
        SendMessage(kSwapMessage, 3, 4);
        seenAfterNested = AfxGetThreadState()->m_lastSentMsg;
        return 0;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStateWnd, CWnd)
    ON_MESSAGE(kSwapMessage, &CStateWnd::OnSwap)
    ON_MESSAGE(kNestMessage, &CStateWnd::OnNest)
END_MESSAGE_MAP()

TEST(AfxThreadStateRecord, DefaultAnswersTheRecordedMessage) {
    CStateWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"before", WS_POPUP, CRect(0, 0, 50, 20), nullptr, 0));
    EXPECT_EQ(TRUE, wnd.SendMessage(kSwapMessage, 7, 8));
    EXPECT_EQ(wnd.m_hWnd, wnd.seen.hwnd);
    EXPECT_EQ(kSwapMessage, wnd.seen.message);
    EXPECT_EQ(7u, wnd.seen.wParam);
    EXPECT_EQ(8, wnd.seen.lParam);
    WCHAR text[32] = {};
    wnd.GetWindowText(text, 32);
    EXPECT_EQ(std::u16string(u"set by default"), std::u16string(text));

    // A message handled inside another handler leaves the outer one recorded.
    wnd.SendMessage(kNestMessage, 1, 2);
    EXPECT_EQ(kSwapMessage, wnd.seen.message);
    EXPECT_EQ(kNestMessage, wnd.seenAfterNested.message);
    EXPECT_EQ(1u, wnd.seenAfterNested.wParam);
    wnd.DestroyWindow();
}

}  // namespace
