// The frame dialog: its state at destruction recorded under the application
// key, and a size change that makes every control paint again.
#include <gtest/gtest.h>

#include "CFrameDlg.h"
#include "CProperty.h"
#include "DialogTestSupport.h"
#include "NRegEntries.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WindowMessages.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kLayoutTemplate;
namespace hl = zuvo::ui::headless;

using FrameDialog = DialogTest;

TEST_F(FrameDialog, TheStateAtDestructionIsRecorded) {
    struct Case {
        const char* name;
        int show;
        DWORD expected;
    };
    const Case cases[] = {
        {"maximised", SW_MAXIMIZE, 1},
        {"minimised", SW_MINIMIZE, 2},
        {"neither", SW_SHOW, 0},
    };
    CProperty state(CFrameDlg::REG_SIZE_STATE_VAL, NRegEntries::APP_PROP_PATH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 7 is none of the expected values, so a frame that records nothing fails every case,
        // including the one that expects 0.
        state.Set(7);
        CFrameDlg frame(kLayoutTemplate);
        ASSERT_TRUE(frame.Create(kLayoutTemplate));
        frame.ShowWindow(c.show);
        // The window is destroyed explicitly, so the value is written before the check below and
        // not at the end of the scope, when the frame object goes.
        frame.DestroyWindow();
        EXPECT_EQ(static_cast<DWORD>(state), c.expected);
    }
}

TEST_F(FrameDialog, ASizeChangeMakesEveryControlPaintAgain) {
    CFrameDlg frame(kLayoutTemplate);
    ASSERT_TRUE(frame.Create(kLayoutTemplate));
    frame.ShowWindow(SW_SHOW);
    // All pending painting is finished first, and the loop below confirms that no child has an
    // update region left. What is found after the WM_SIZE message can then come from that message
    // alone.
    frame.UpdateWindow();
    hl::DispatchPending();
    CRect client;
    frame.GetClientRect(&client);
    for (HWND child = ::GetWindow(frame.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT pending{};
        EXPECT_FALSE(::GetUpdateRect(child, &pending, FALSE));
    }
    // The size the frame has already: the layout moves nothing, yet all repaints.
    frame.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    RECT pending{};
    EXPECT_TRUE(::GetUpdateRect(frame.m_hWnd, &pending, FALSE));
    // Counting the children keeps the loop from passing without having checked anything: the
    // layout template has five controls, 101 to 105.
    int children = 0;
    for (HWND child = ::GetWindow(frame.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        ++children;
        EXPECT_TRUE(::GetUpdateRect(child, &pending, FALSE)) << ::GetDlgCtrlID(child);
    }
    EXPECT_EQ(children, 5);
}

}  // namespace
