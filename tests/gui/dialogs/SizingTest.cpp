// A resizable dialog dragged by its frame: its width snaps back, it stops at
// its initial height, and its registered forms follow with the corrected
// rectangle; maximising and restoring tell the forms too.
#include <gtest/gtest.h>

#include <vector>

#include "CResizeDlg.h"
#include "CResizeForm.h"
#include "DialogTestSupport.h"
#include "platform/ui/WindowMessages.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kFormTemplate;
using zuvo::test::kLayoutTemplate;
using zuvo::test::SameRect;
using zuvo::test::WindowRect;
namespace hl = zuvo::ui::headless;

// Records what the dialog reports. The latest parent rectangle overwrites the one before, while
// the sizing rectangles pile up in order, so a test can check both how often the dialog told its
// handlers and what it said each time.
class SizeProbe : public IResizeDlgEvents {
public:
    void SetParentRectangle(const CRect& rc) override { parent = rc; }
    void OnSizeEvent() override { ++sizeEvents; }
    // Stores a copy, because the rectangle belongs to the caller and is read only after the drag
    // is over.
    void OnSizingEvent(RECT* rc) override { sizing.push_back(*rc); }
    CRect parent;
    int sizeEvents = 0;
    std::vector<RECT> sizing;
};

// Lets a test drive the form's height adjustments directly. The tests hold it as a local variable,
// so PostNcDestroy does nothing and the object outlives its window.
class ProbeForm : public CResizeForm {
public:
    ProbeForm() : CResizeForm(kFormTemplate) {}
    // Counts without calling the base version.
    void SizeEvent() override { ++sizeEvents; }
    void PostNcDestroy() override {}
    using CResizeForm::UpdateExpandCollapseResize;
    using CResizeForm::UpdateShowIEControlResize;
    void SetFollowHeight(bool follow) { m_bFollowHeight = follow; }
    int sizeEvents = 0;
};

using DialogSizing = DialogTest;

// Takes screen coordinates. The press is dispatched before the mouse moves, so the dialog handles
// it with the pointer still at the starting point; both moves and the release are then queued and
// handled together.
void Drag(POINT from, POINT to) {
    hl::MouseDown(from.x, from.y);
    hl::DispatchPending();
    hl::MouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    hl::MouseMove(to.x, to.y);
    hl::MouseUp(to.x, to.y);
    hl::DispatchPending();
}

TEST_F(DialogSizing, TheFrameKeepsTheWidthAndTheLeastHeightAndTheFormsFollow) {
    CResizeDlg dlg(kLayoutTemplate, nullptr);
    ASSERT_TRUE(dlg.Create(kLayoutTemplate));
    dlg.ShowWindow(SW_SHOW);
    ProbeForm form;
    ASSERT_TRUE(form.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 60), &dlg, 0));
    form.UpdateWindow();  // its first draw takes its initial size
    SizeProbe probe;
    dlg.SetResizeHandler(&probe);
    // Handlers add up: the checks below expect the probe and the form both to be told, and the
    // null that follows must not remove either.
    dlg.SetResizeHandler(&form);
    dlg.SetResizeHandler(nullptr);
    hl::DispatchPending();
    const CRect start = WindowRect(dlg.m_hWnd);
    // Nothing has been dragged yet, so the probe got this rectangle without any sizing.
    EXPECT_TRUE(SameRect(probe.parent, start));

    // The left edge dragged outwards: the left side snaps back.
    Drag(POINT{start.left + 1, start.CenterPoint().y}, POINT{start.left - 60, start.CenterPoint().y});
    EXPECT_TRUE(SameRect(WindowRect(dlg.m_hWnd), start));
    ASSERT_FALSE(probe.sizing.empty());
    EXPECT_TRUE(SameRect(probe.sizing.back(), start)) << "the handlers get the corrected rectangle";

    // The bottom edge dragged far up stops at the initial height; dragged
    // down, the dialog and the form grow by the distance.
    Drag(POINT{start.CenterPoint().x, start.bottom - 2}, POINT{start.CenterPoint().x, start.top + 10});
    EXPECT_TRUE(SameRect(WindowRect(dlg.m_hWnd), start));
    // Measured after the two drags that had to leave the dialog unchanged, so only the next drag
    // counts towards the growth.
    const CRect formBefore = WindowRect(form.m_hWnd);
    const int sizeEventsBefore = probe.sizeEvents;
    // (Pressed elsewhere on the edge: a second press at one spot is a double click.)
    Drag(POINT{start.CenterPoint().x + 40, start.bottom - 2}, POINT{start.CenterPoint().x + 40, start.bottom + 38});
    const CRect grown = WindowRect(dlg.m_hWnd);
    // Pressed at bottom - 2 and released at bottom + 38, the edge travels 40.
    EXPECT_EQ(grown.Height(), start.Height() + 40);
    EXPECT_EQ(grown.Width(), start.Width());
    EXPECT_EQ(WindowRect(form.m_hWnd).Height(), formBefore.Height() + 40);
    EXPECT_EQ(WindowRect(form.m_hWnd).Width(), formBefore.Width());
    EXPECT_GT(probe.sizeEvents, sizeEventsBefore);
    EXPECT_GT(form.sizeEvents, 0);
}

TEST_F(DialogSizing, ABorderDragMovesTheBottomControlsByTheDistanceAndDraggingBackPutsThemBack) {
    CResizeDlg dlg(kLayoutTemplate, nullptr);
    ASSERT_TRUE(dlg.Create(kLayoutTemplate));
    dlg.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    // Both controls are set up before the drag: 105 has to move with the bottom edge, 101 has to
    // keep its top and stretch.
    dlg.SetBottom(105);
    dlg.SetAutoHeight(*dlg.GetDlgItem(101));
    HWND bottom = ::GetDlgItem(dlg.m_hWnd, 105), fills = ::GetDlgItem(dlg.m_hWnd, 101);
    const CRect bottomBefore = zuvo::test::RectInParent(bottom), fillsBefore = zuvo::test::RectInParent(fills);
    const CRect start = WindowRect(dlg.m_hWnd);

    const int x = start.CenterPoint().x;
    Drag(POINT{x, start.bottom - 2}, POINT{x, start.bottom + 23});
    // From bottom - 2 to bottom + 23 is 25. The test stops here on a mismatch, as the control
    // positions below are worked out from this distance.
    ASSERT_EQ(WindowRect(dlg.m_hWnd).Height(), start.Height() + 25);
    CRect lowered = bottomBefore;
    lowered.OffsetRect(0, 25);
    EXPECT_TRUE(SameRect(zuvo::test::RectInParent(bottom), lowered));
    CRect higher = fillsBefore;
    higher.bottom += 25;
    EXPECT_TRUE(SameRect(zuvo::test::RectInParent(fills), higher));

    // (Pressed elsewhere on the edge: a second press at one spot is a double click.)
    Drag(POINT{x + 30, start.bottom + 23}, POINT{x + 30, start.bottom - 2});
    // The edge now lies at start.bottom + 25, so the press at start.bottom + 23 is again 2 inside
    // it, and the release at start.bottom - 2 takes the 25 off.
    ASSERT_TRUE(SameRect(WindowRect(dlg.m_hWnd), start));
    EXPECT_TRUE(SameRect(zuvo::test::RectInParent(bottom), bottomBefore));
    EXPECT_TRUE(SameRect(zuvo::test::RectInParent(fills), fillsBefore));
}

// Tells two reports apart: a size event comes with a plain resize as well, a sizing rectangle only
// with a drag or with maximising and restoring.
TEST_F(DialogSizing, MaximisingAndRestoringTellTheFormsAndAPlainResizeDoesNot) {
    CResizeDlg dlg(kLayoutTemplate, nullptr);
    ASSERT_TRUE(dlg.Create(kLayoutTemplate));
    dlg.ShowWindow(SW_SHOW);
    SizeProbe probe;
    dlg.SetResizeHandler(&probe);
    const CRect start = WindowRect(dlg.m_hWnd);
    const CSize orig = dlg.GetOrigSize();

    dlg.SetWindowPos(nullptr, 0, 0, start.Width() + 30, start.Height() + 30, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(probe.sizing.empty()) << "a plain resize";
    EXPECT_EQ(probe.sizeEvents, 1);

    dlg.ShowWindow(SW_MAXIMIZE);
    ASSERT_EQ(probe.sizing.size(), 1u);
    EXPECT_EQ(probe.sizing[0].left, 0);
    // The handlers are not given the full maximised width; only the height may exceed the initial
    // one.
    EXPECT_EQ(probe.sizing[0].right - probe.sizing[0].left, orig.cx + 4) << "corrected to the initial width";
    EXPECT_GE(probe.sizing[0].bottom - probe.sizing[0].top, orig.cy);

    dlg.ShowWindow(SW_RESTORE);
    ASSERT_EQ(probe.sizing.size(), 2u);
    EXPECT_EQ(probe.sizing[1].right - probe.sizing[1].left, orig.cx + 4);

    dlg.SetWindowPos(nullptr, 0, 0, start.Width(), start.Height(), SWP_NOMOVE | SWP_NOZORDER);
    // The count stays at 2: once restored, the dialog must not take a later size change for
    // another restore.
    EXPECT_EQ(probe.sizing.size(), 2u) << "a plain resize after the restore";
    // A minimise lays nothing out and tells nobody.
    const int events = probe.sizeEvents;
    dlg.ShowWindow(SW_MINIMIZE);
    EXPECT_EQ(probe.sizeEvents, events);
}

}  // namespace

namespace {

// Calls the form's sizing handler with rectangles made by hand, so no mouse or dialog layout takes
// part.
TEST_F(DialogSizing, AFormsExpandAndShowAdjustmentsChangeTheHeightItFollowsWith) {
    CResizeDlg dlg(kLayoutTemplate, nullptr);
    ASSERT_TRUE(dlg.Create(kLayoutTemplate));
    dlg.ShowWindow(SW_SHOW);
    ProbeForm form;
    ASSERT_TRUE(form.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 60), &dlg, 0));
    form.UpdateWindow();
    dlg.SetResizeHandler(&form);
    const CRect parent = WindowRect(dlg.m_hWnd);
    const int h = WindowRect(form.m_hWnd).Height(), w = WindowRect(form.m_hWnd).Width();
    struct Step {
        const char* name;
        int expand, show;  // deltas given to the adjustments (0: none), sign: the flag
        bool follow;
        int grow;    // how much higher the sizing rectangle is than the dialog
        int height;  // the form's height afterwards
    };
    // The adjustments carry over from step to step, so the order matters. Expanding by 20 gives h
    // + 20; collapsing cancels that, and the 5 the parent grew gives h + 5; showing 15 takes the
    // height to h - 15; hiding cancels that, and the parent's 40 is ignored because the form no
    // longer follows, which leaves h.
    const Step steps[] = {
        {"expanded by 20", 20, 0, true, 0, h + 20},
        {"collapsed again", -20, 0, true, 5, h + 5},
        {"a control shown", 0, 15, true, 0, h - 15},
        {"hidden again, not following the height", 0, -15, false, 40, h},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        // The sign becomes the flag and the amount is passed as positive: -20 turns into 20 with
        // false. A delta of 0 makes no call.
        if (st.expand) form.UpdateExpandCollapseResize(st.expand > 0 ? st.expand : -st.expand, st.expand > 0);
        if (st.show) form.UpdateShowIEControlResize(st.show > 0 ? st.show : -st.show, st.show > 0);
        form.SetFollowHeight(st.follow);
        // Starts from the dialog's own rectangle each time, so unlike the adjustments the growth
        // does not add up over the steps.
        RECT rc = parent;
        rc.bottom += st.grow;
        form.OnSizingEvent(&rc);
        EXPECT_EQ(WindowRect(form.m_hWnd).Height(), st.height);
        EXPECT_EQ(WindowRect(form.m_hWnd).Width(), w);
        // The same rectangle again changes nothing.
        ::SetWindowPos(form.m_hWnd, nullptr, 0, 0, w, 1, SWP_NOMOVE | SWP_NOZORDER);
        // The form was just set to a height of 1 by hand. A new layout would bring back the step's
        // height, so staying at 1 shows that the repeated rectangle was skipped.
        form.OnSizingEvent(&rc);
        EXPECT_EQ(WindowRect(form.m_hWnd).Height(), 1);
        RECT other = rc;
        // One pixel more makes this a new rectangle, so it is not skipped as a repeat. Then rc
        // differs from it in turn, and is the last rectangle the form has seen when the next step
        // begins.
        other.right += 1;
        form.OnSizingEvent(&other);
        form.OnSizingEvent(&rc);
    }
}

}  // namespace
