// The skinned dialog: dragged by its caption band or a free spot with the
// left button, keys dropped while disabled, tooltips relayed, and the skin
// frame that enlarges the window around its template.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "CBaseDlg.h"
#include "DialogTestSupport.h"
#include "Eventually.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Input.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CEdit.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kSkinTemplate;
using zuvo::test::WindowRect;
namespace hl = zuvo::ui::headless;

// A skinned dialog whose flags a test sets.
class SkinProbe : public CBaseDlg {
public:
    SkinProbe(bool hasIcon, bool appWindow, bool skinFrame = false)
        : CBaseDlg(kSkinTemplate, nullptr, hasIcon, appWindow) {
        m_bSkinFrame = skinFrame;
    }
    void SetMovable(bool movable) { m_bMovable = movable; }
    int CaptionBand() const { return m_nCaptionBandHeight; }
    using CBaseDlg::GetCtrlRect;
    using CBaseDlg::SetToolTipText;
    CToolTipCtrl& Tip() { return m_ToolTip; }
};

using SkinnedDialog = DialogTest;

struct DragCase {
    const char* name;
    bool hasIcon, appWindow, movable, maximised;
    int x, y;          // the press, in client coordinates (y < 0: below the caption band by -y)
    bool rightToo;     // the right button is held as well while the mouse moves
    bool dragByPress;  // the press alone starts a drag (else the first move with the left button does)
    bool moved;        // the window follows the mouse from where the drag started until the button comes up
};

TEST_F(SkinnedDialog, DraggingByTheCaptionBandOrAFreeSpotWithTheLeftButton) {
    { SkinProbe first(true, true); }  // the first dialog loads the shared pictures
    const int left = CBaseDlg::s_LeftBorderImg.Width();
    ASSERT_GT(left, 0);
    const DragCase cases[] = {
        {"caption band", true, true, true, false, 60, 5, false, true, true},
        {"below the band, then moved", true, true, true, false, 60, -20, false, false, true},
        {"icon spot with both flags", true, true, true, false, left + 8, 5, false, false, true},
        {"icon spot without the app window", true, false, true, false, left + 8, 5, false, true, true},
        {"maximised", true, true, true, true, 60, 5, false, false, false},
        {"not movable", true, true, false, false, 60, 5, false, false, false},
        {"moved with both buttons", true, true, true, false, 60, -20, true, false, false},
    };
    // The dialog's thread takes each press and move as it comes, or only
    // after the mouse has moved twice more (a busy thread): the drag still
    // starts where its press or first move was, not where the cursor is by
    // then, and a move queued before the drag began does not start it again.
    for (const bool late : {false, true}) {
        for (const DragCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (late ? ", taken late" : ""));
            SkinProbe dlg(c.hasIcon, c.appWindow);
            ASSERT_TRUE(dlg.Create(kSkinTemplate));
            dlg.SetMovable(c.movable);
            if (c.maximised) dlg.ShowWindow(SW_MAXIMIZE);
            hl::DispatchPending();
            const CRect before = WindowRect(dlg.m_hWnd);
            CPoint press(c.x, c.y >= 0 ? c.y : dlg.CaptionBand() - c.y);
            dlg.ClientToScreen(&press);
            if (c.rightToo) {
                hl::MouseDown(press.x, press.y, zuvo::ui::MouseButton::Right);
                hl::DispatchPending();
            }
            hl::MouseDown(press.x, press.y);
            if (!late) {
                hl::DispatchPending();
                // A drag holds the mouse until the button comes up.
                EXPECT_EQ(::GetCapture() == dlg.m_hWnd, c.dragByPress);
            }
            hl::MouseMove(press.x + 15, press.y + 10);
            if (!late) hl::DispatchPending();
            hl::MouseMove(press.x + 30, press.y + 20);
            if (late) {
                hl::DispatchPending();
                hl::MouseMove(press.x + 45, press.y + 30);
            }
            const CPoint last = late ? CPoint(45, 30) : CPoint(30, 20);
            hl::MouseUp(press.x + last.x, press.y + last.y);
            if (c.rightToo) hl::MouseUp(press.x + last.x, press.y + last.y, zuvo::ui::MouseButton::Right);
            hl::DispatchPending();
            const CRect after = WindowRect(dlg.m_hWnd);
            const CPoint start = c.dragByPress ? CPoint(0, 0) : CPoint(15, 10);
            const CPoint expected = c.moved ? CPoint(last.x - start.x, last.y - start.y) : CPoint(0, 0);
            EXPECT_EQ(after.left - before.left, expected.x);
            EXPECT_EQ(after.top - before.top, expected.y);
            EXPECT_EQ(::GetCapture(), nullptr);
            dlg.DestroyWindow();
            hl::DispatchPending();
        }
    }
}

TEST_F(SkinnedDialog, KeysAreDroppedWhileDisabledAndAHoverShowsTheTip) {
    SkinProbe dlg(true, true);
    ASSERT_TRUE(dlg.Create(kSkinTemplate));
    EXPECT_EQ(dlg.Tip().m_hWnd, nullptr) << "no tooltip window before the first tip";
    HWND edit = ::GetDlgItem(dlg.m_hWnd, 201);
    ::SetFocus(edit);
    auto typeA = [&] {
        MSG msg{edit, WM_KEYDOWN, 'A', 0, 0, POINT{}};
        if (!CWnd::WalkPreTranslateTree(dlg.m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        hl::DispatchPending();
    };
    dlg.EnableWindow(FALSE);
    typeA();
    EXPECT_EQ(::GetWindowTextLengthW(edit), 0) << "dropped while disabled";
    dlg.EnableWindow(TRUE);
    typeA();
    EXPECT_EQ(::GetWindowTextLengthW(edit), 1);

    // A control the dialog lacks is not joined; one it has is.
    CEdit joined;
    dlg.SubClass(joined, 999);
    EXPECT_EQ(joined.m_hWnd, nullptr);
    dlg.SubClass(joined, 201);
    EXPECT_EQ(joined.m_hWnd, edit);
    joined.UnsubclassWindow();

    CWnd* label = dlg.GetDlgItem(202);
    ASSERT_NE(label, nullptr);
    dlg.SetToolTipText(*label, u"The label's tip");
    EXPECT_EQ(dlg.Tip().GetToolCount(), 1);
    const CRect at = dlg.GetCtrlRect(*label);
    MSG hover{label->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3), 0, POINT{}};
    dlg.PreTranslateMessage(&hover);
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        hl::DispatchPending();
        return dlg.Tip().IsWindowVisible() != FALSE;
    }));
    EXPECT_GT(at.Width(), 0);
}

TEST_F(SkinnedDialog, TheSkinFrameGrowsTheWindowAndMovesEveryChild) {
    { SkinProbe first(false, false); }  // the first dialog loads the shared pictures
    const int L = CBaseDlg::s_LeftBorderImg.Width();
    const int C = CBaseDlg::s_SimpleCaptionImg.Height();
    const int B = CBaseDlg::s_BottomImg.Height();
    ASSERT_GT(L, 0);
    ASSERT_GT(C, 0);
    ASSERT_GT(B, 0);
    // The same template without and with the skin frame.
    SkinProbe plain(false, false);
    ASSERT_TRUE(plain.Create(kSkinTemplate));
    SkinProbe framed(false, false, true);
    ASSERT_TRUE(framed.Create(kSkinTemplate));
    const CRect p = WindowRect(plain.m_hWnd), f = WindowRect(framed.m_hWnd);
    EXPECT_EQ(f.Width(), p.Width() + L + L + 2);
    EXPECT_EQ(f.Height(), p.Height() + C + B + 1);
    EXPECT_EQ(framed.CaptionBand(), C);
    // The frame counts in the initial size: a drag keeps the framed width.
    RECT dragged{f.left, f.top, f.right + 30, f.bottom - 30};
    framed.m_ResizeMan.OnSizing(WMSZ_BOTTOMRIGHT, &dragged);
    EXPECT_EQ(dragged.right - dragged.left, f.Width());
    EXPECT_EQ(dragged.bottom - dragged.top, f.Height());
    for (int id : {201, 202, 1}) {
        SCOPED_TRACE(id);
        const CRect a = plain.GetCtrlRect(*plain.GetDlgItem(id));
        const CRect b = framed.GetCtrlRect(*framed.GetDlgItem(id));
        EXPECT_EQ(b.left - a.left, L);
        EXPECT_EQ(b.top - a.top, 5);
        EXPECT_EQ(b.Width(), a.Width());
    }
    // Both carry their flags: the app window and the icon.
    SkinProbe app(true, true);
    ASSERT_TRUE(app.Create(kSkinTemplate));
    EXPECT_NE(app.GetExStyle() & WS_EX_APPWINDOW, 0u);
    EXPECT_EQ(framed.GetExStyle() & WS_EX_APPWINDOW, 0u);
    EXPECT_EQ(reinterpret_cast<HICON>(app.SendMessage(WM_GETICON, ICON_BIG)), CBaseDlg::s_AppIcon);
    EXPECT_NE(CBaseDlg::s_AppIcon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(app.SendMessage(WM_QUERYDRAGICON)), CBaseDlg::s_AppIcon);
}

}  // namespace
