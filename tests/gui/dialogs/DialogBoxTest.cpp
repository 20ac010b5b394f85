// Dialog boxes: nested modal runs and the current dialog, the open list and
// the close-all and hide-all walks, self-deleting modeless dialogs, missing
// templates, and placing a dialog beside a rectangle.
#include <gtest/gtest.h>

#include <functional>

#include "CDialogBox.h"
#include "CFrameDlg.h"
#include "DialogTestSupport.h"
#include "NGuiGlobals.h"
#include "platform/ui/WindowMessages.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kLayoutTemplate;
using zuvo::test::kMissingTemplate;
using zuvo::test::kSkinTemplate;
using zuvo::test::WindowRect;
namespace hl = zuvo::ui::headless;

// A dialog box that runs a step once it is up, and counts its deletion.
class BoxProbe : public CDialogBox {
public:
    explicit BoxProbe(UINT templateId = kSkinTemplate, int* deletions = nullptr)
        : CDialogBox(templateId, nullptr, 0), m_deletions(deletions) {}
    // closeWith is handled first, so deleting one dialog in the middle of a walk over the open
    // list makes a second one leave that list within the same step. The counter goes up however
    // the object ends: by its own deletion, by an owner's delete or by the end of a scope.
    ~BoxProbe() override {
        // A dialog that takes another one down with it.
        if (closeWith) closeWith->DestroyWindow();
        if (m_deletions) ++*m_deletions;
    }
    // The step is posted rather than called here, so it runs from the message loop after
    // initialisation has returned. A step can therefore call EndDialog or start another DoModal on
    // a dialog that is already up. A probe without a step posts nothing.
    BOOL OnInitDialog() override {
        CDialogBox::OnInitDialog();
        if (step) PostMessage(WM_APP);
        return TRUE;
    }
    LRESULT OnStep(WPARAM, LPARAM) {
        // The function is copied out and the member cleared before the call, so a further WM_APP
        // handled by a nested message loop finds no step and does not run it twice.
        auto run = step;
        step = nullptr;
        if (run) run(*this);
        return 0;
    }
    bool IsModeless() const { return m_bModeless; }
    using CDialogBox::PositionAtRect;
    std::function<void(BoxProbe&)> step;
    // Not owned and not cleared by the other side: the dialog it names must still exist when this
    // one is destroyed, because the destructor calls through it.
    CWnd* closeWith = nullptr;

private:
    // Not owned; null means no counting. The counter has to outlive the dialog, since it is
    // written in the destructor.
    int* m_deletions;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BoxProbe, CDialogBox)
    ON_MESSAGE(WM_APP, &BoxProbe::OnStep)
END_MESSAGE_MAP()

class DialogBoxes : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Only the object is registered here. The frame's Create is called just by the placement
        // test, so the other tests compare its address and need no window for it.
        NGuiGlobals::p_gFrameDlg = &frame;
    }
    void TearDown() override {
        // The global is cleared before the base class destroys the remaining windows, and so
        // before the frame member itself goes. No later test can then find a pointer to a frame
        // that has ended.
        NGuiGlobals::p_gFrameDlg = nullptr;
        DialogTest::TearDown();
    }
    CFrameDlg frame{kLayoutTemplate};
};

// The runs nest through their steps: outer's step blocks in inner.DoModal(), whose loop runs
// inner's step. The two different results, 5 and 7, show that each DoModal returns the value
// passed to its own dialog's EndDialog and not that of the other run.
TEST_F(DialogBoxes, NestedModalRunsAreCurrentInTurnAndTheFrameOtherwise) {
    EXPECT_EQ(NGuiGlobals::GetActiveWindow(), &frame) << "no modal dialog";
    BoxProbe outer, inner;
    CWnd* seenInOuter = nullptr;
    CWnd* seenInInner = nullptr;
    CWnd* seenAfterInner = nullptr;
    INT_PTR innerResult = 0;
    inner.step = [&](BoxProbe& self) {
        seenInInner = NGuiGlobals::GetActiveWindow();
        self.EndDialog(5);
    };
    outer.step = [&](BoxProbe& self) {
        seenInOuter = NGuiGlobals::GetActiveWindow();
        innerResult = inner.DoModal();
        // Read after the inner run has returned but before outer ends, which is the one moment
        // that shows the previous current dialog being put back instead of being reset to null.
        seenAfterInner = NGuiGlobals::GetActiveWindow();
        self.EndDialog(7);
    };
    EXPECT_EQ(outer.DoModal(), 7);
    EXPECT_EQ(innerResult, 5);
    EXPECT_EQ(seenInOuter, &outer);
    EXPECT_EQ(seenInInner, &inner);
    EXPECT_EQ(seenAfterInner, &outer);
    EXPECT_EQ(CDialogBox::sCurrDlg, nullptr);
    EXPECT_EQ(NGuiGlobals::GetActiveWindow(), &frame);
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0) << "each left the list with its window";
}

TEST_F(DialogBoxes, CloseAllModelessDeletesEachOnceAndLeavesTheModalOneRunning) {
    int deletions = 0;
    BoxProbe modal;
    BoxProbe onStack;
    bool modalRanOn = false;
    INT_PTR listAfter = -1;
    // Everything is opened from inside the modal run, so the closing walk meets a list that holds
    // a modal dialog, three dialogs made with new and one that lives on the stack.
    modal.step = [&](BoxProbe& self) {
        auto* a = new BoxProbe(kSkinTemplate, &deletions);
        auto* b = new BoxProbe(kSkinTemplate, &deletions);
        auto* c = new BoxProbe(kSkinTemplate, &deletions);
        ASSERT_TRUE(a->Create(nullptr));
        ASSERT_TRUE(b->DoModless(nullptr));
        ASSERT_TRUE(c->Create(nullptr));
        EXPECT_TRUE(c->Create(nullptr)) << "a second open does nothing";
        ASSERT_TRUE(onStack.DoModless(nullptr));
        // Deleting a destroys b as well, so an entry can disappear while the walk is under way.
        // The final count must still be 3: b is deleted once, whichever of the two paths gets to
        // it.
        a->closeWith = b;  // b closes itself while the walk runs
        // Five entries: the running modal dialog, a, b, c and onStack. The second Create on c must
        // not have added a sixth.
        EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 5);
        CDialogBox::CloseAllModelessDlgs();
        // The list is expected to be empty although the modal dialog still has a visible window:
        // the walk takes the modal entry off the list without closing its dialog.
        listAfter = CDialogBox::m_OpenDlgs.GetSize();
        modalRanOn = ::IsWindow(self.m_hWnd) && self.IsWindowVisible();
        self.EndDialog(IDOK);
    };
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(listAfter, 0);
    EXPECT_TRUE(modalRanOn);
    EXPECT_EQ(onStack.m_hWnd, nullptr) << "a dialog not made with new loses its window only";
}

TEST_F(DialogBoxes, ModelessDialogsDeleteThemselvesOnlyWhenMadeWithNew) {
    int deletions = 0;
    auto* heap = new BoxProbe(kSkinTemplate, &deletions);
    ASSERT_TRUE(heap->Create(nullptr));
    {
        BoxProbe stack(kSkinTemplate, &deletions);
        ASSERT_TRUE(stack.Create(nullptr));
        // The window goes and with it the list entry, but the object stays, so the count is still
        // 0 and the one remaining entry belongs to heap. The count reaches 1 at the closing brace.
        stack.DestroyWindow();
        EXPECT_EQ(deletions, 0);
        EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 1);
    }
    EXPECT_EQ(deletions, 1) << "the one on the stack, by its scope";
    // The object deletes itself during this call, so heap must not be used after it. The count
    // goes from 1 to 2.
    heap->DestroyWindow();
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0);

    // A modeless dialog deleted by its owner while open goes once.
    auto* owned = new BoxProbe(kSkinTemplate, &deletions);
    ASSERT_TRUE(owned->Create(nullptr));
    // The destructor has to take the window down without setting off the self-deletion again. A
    // second deletion would show as a count of 4 instead of 3.
    delete owned;
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0);
}

TEST_F(DialogBoxes, HideAllHidesEveryOpenDialogAndKeepsTheList) {
    BoxProbe a, b;
    ASSERT_TRUE(a.DoModless(nullptr));
    ASSERT_TRUE(b.DoModless(nullptr));
    EXPECT_TRUE(a.IsWindowVisible());
    EXPECT_TRUE(b.IsModeless());
    EXPECT_NE(a.GetExStyle() & WS_EX_APPWINDOW, 0u);
    CDialogBox::HideAllDlgs();
    EXPECT_FALSE(a.IsWindowVisible());
    EXPECT_FALSE(b.IsWindowVisible());
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 2);
    // The length passed below includes the terminator, so at most 15 characters are read; the four
    // expected ones fit uncut.
    WCHAR caption[16] = {};
    a.GetWindowText(caption, 16);
    EXPECT_EQ(std::u16string(caption), u"Zuvo");
}

TEST_F(DialogBoxes, NoTemplateOrAMissingOneMakesNothing) {
    int deletions = 0;
    // Each id goes through all three ways to open: Create and DoModless answer FALSE and DoModal
    // answers -1. None of them may leave a window, a current dialog or a list entry behind. One
    // probe per id is made with new and deleted by hand, which gives the 2 deletions at the end.
    for (UINT id : {0u, kMissingTemplate}) {
        SCOPED_TRACE(id);
        BoxProbe box(id);
        EXPECT_FALSE(box.Create(nullptr));
        EXPECT_FALSE(box.DoModless(nullptr));
        EXPECT_EQ(box.DoModal(), -1);
        EXPECT_EQ(box.m_hWnd, nullptr);
        EXPECT_EQ(CDialogBox::sCurrDlg, nullptr);
        // A caller that made it with new deletes it after the refusal.
        auto* made = new BoxProbe(id, &deletions);
        EXPECT_FALSE(made->DoModless(nullptr));
        delete made;
    }
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0);
}

// Both DoModal calls are on the stack when inner's step runs. Neither step calls EndDialog, so
// outer can return IDCANCEL only if the close-all call reached it too. innerResult is stored
// inside outer's step, hence before the outer run can finish.
TEST_F(DialogBoxes, CloseAllModalEndsNestedRunsInnermostFirst) {
    BoxProbe outer, inner;
    INT_PTR innerResult = 0;
    inner.step = [&](BoxProbe&) { CDialogBox::CloseAllModalDlgs(); };
    outer.step = [&](BoxProbe&) { innerResult = inner.DoModal(); };
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_EQ(CDialogBox::m_OpenDlgs.GetSize(), 0);
}

TEST_F(DialogBoxes, PositionAtRectPlacesTheDialogBesideTheRectangle) {
    BoxProbe box;
    ASSERT_TRUE(box.Create(nullptr));
    CRect client;
    box.GetClientRect(&client);
    // The far-right cases expect the left edge at 900 minus the client width, while the limits
    // lastX and lastY are taken from the whole window's size.
    const int w = client.Width();
    // The default screen: 1024 x 768, its work area above a 30-pixel bar.
    const CRect window = WindowRect(box.m_hWnd);
    // The furthest left and top at which the entire window still fits the work area, which is 1024
    // wide and 738 high (768 less the 30-pixel bar).
    const int lastX = 1024 - window.Width(), lastY = 738 - window.Height();
    ASSERT_TRUE(frame.Create(kLayoutTemplate));
    struct Case {
        const char* name;
        bool frameMaximised;
        CRect rc;
        int x, y;
    };
    // The maximised frame changes the result only near the left edge, 30 instead of 60; at the far
    // right both states give 900 - w. Where the wanted place would leave the work area, the
    // position is pulled back: a top of 720 becomes lastY, and a rectangle ending at 1100 gives
    // lastX.
    const Case cases[] = {
        {"near the left edge", false, CRect(10, 100, 60, 140), 60, 100},
        {"near the left edge, the frame maximised", true, CRect(10, 100, 60, 140), 30, 100},
        {"far right", false, CRect(900, 120, 980, 160), 900 - w, 120},
        {"far right, the frame maximised", true, CRect(900, 120, 980, 160), 900 - w, 120},
        // A window centred on a small screen: no room on either side; the
        // dialog stays whole on the work area, at its right edge.
        {"no room right of a wide rectangle", false, CRect(1, 100, 900, 700), lastX, 100},
        {"near the work area's bottom", false, CRect(10, 720, 60, 760), 60, lastY},
        {"right of the screen and below it", false, CRect(1, 900, 1100, 950), lastX, lastY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.ShowWindow(c.frameMaximised ? SW_MAXIMIZE : SW_RESTORE);
        const CRect before = WindowRect(box.m_hWnd);
        // The box starts from wherever the previous case left it. The expected points are
        // absolute, so only the size is compared with the rectangle taken before the move.
        box.PositionAtRect(c.rc);
        const CRect after = WindowRect(box.m_hWnd);
        EXPECT_EQ(after.left, c.x);
        EXPECT_EQ(after.top, c.y);
        EXPECT_EQ(after.Width(), before.Width());
        EXPECT_EQ(after.Height(), before.Height());
    }
}

}  // namespace
