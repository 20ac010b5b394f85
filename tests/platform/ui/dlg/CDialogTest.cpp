// The framework's dialog: DoModal nesting, EndDialog from OnInitDialog, and
// PreTranslateMessage ahead of the dialog manager.
#include "DialogTestSupport.h"
#include "platform/ui/afx/Afx.h"

namespace zuvo::test {

namespace {

using zuvo::ui::headless::KeyPress;

// Points the framework at the test's resources so that dialogs and forms can find their templates
// by number. The handle is set after the base set-up and cleared before the base clean-up, so it
// is in force only while the base fixture is ready.
class FrameworkDialog : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        AfxSetResourceHandle(bundle_);
    }
    void TearDown() override {
        AfxSetResourceHandle(nullptr);
        DialogTest::TearDown();
    }
};

// A modal dialog that notes each key press before the dialog manager can act on it. It can end
// itself during initialization or keep Tab to itself.
class Box : public CDialog {
public:
    explicit Box(CWnd* parent = nullptr, bool endAtOnce = false) : CDialog(129, parent), endAtOnce_(endAtOnce) {}
    BOOL OnInitDialog() override {
        if (endAtOnce_) EndDialog(IDOK);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        // Recorded ahead of the Tab check, so a swallowed key still appears in the list. Returning
        // TRUE means the message is dealt with and goes no further.
        if (msg->message == WM_KEYDOWN) seen.push_back(static_cast<UINT>(msg->wParam));
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && swallowTab) return TRUE;
        return CDialog::PreTranslateMessage(msg);
    }
    std::vector<UINT> seen;
    bool swallowTab = false;
    bool endAtOnce_;
};

TEST_F(FrameworkDialog, EndDialogInOnInitDialogReturnsOkWithoutShowing) {
    Box box(nullptr, true);
    // Compared after DoModal to show that ending early leaves no window behind.
    int before = WindowCount();
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(box.m_hWnd, nullptr);
    EXPECT_EQ(WindowCount(), before);
}

TEST_F(FrameworkDialog, NestedDoModalDisablesTheOuterDialogThenGivesItBackTheActivation) {
    Box outer;
    bool disabledInside = false, enabledAfter = false, activeAfter = false;
    INT_PTR innerResult = 0;
    Script({[&] {
        Box inner(&outer);
        // Queued before inner.DoModal(), which does not return until the inner dialog closes. The
        // lines after that call therefore see the outer dialog as the inner one left it.
        Script({[&] { disabledInside = !outer.IsWindowEnabled(); }, [&] { KeyPress(VK_ESCAPE); }});
        innerResult = inner.DoModal();
        enabledAfter = outer.IsWindowEnabled() != FALSE;
        activeAfter = ::GetActiveWindow() == outer.m_hWnd;
        outer.EndDialog(IDOK);  // from outside its loop's own dispatch
    }});
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_TRUE(disabledInside);
    EXPECT_TRUE(enabledAfter);
    EXPECT_TRUE(activeAfter);
}

TEST_F(FrameworkDialog, PreTranslateMessageSeesEscAndTabBeforeTheDialogManager) {
    Box box;
    box.swallowTab = true;
    HWND focusBefore = nullptr, focusAfter = nullptr;
    Script({[&] {
                focusBefore = ::GetFocus();
                KeyPress(VK_TAB);
            },
            [&] {
                focusAfter = ::GetFocus();
                KeyPress(VK_ESCAPE);
            }});
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    EXPECT_EQ(box.seen, (std::vector<UINT>{VK_TAB, VK_ESCAPE}));
    EXPECT_EQ(focusBefore, focusAfter);  // the swallowed Tab moved nothing
}

TEST_F(FrameworkDialog, QuitDuringDoModalEndsTheLoopAndReachesTheLoopOutside) {
    Box box;
    Script({[&] { ::PostQuitMessage(3); }});
    // -1 sets a quit apart from the button ids that the other tests get back.
    EXPECT_EQ(box.DoModal(), -1);
    MSG m;
    // The modal loop must leave WM_QUIT, with its exit code, for the loop around it. Taking it out
    // here also keeps it from ending a later loop on this thread.
    ASSERT_TRUE(::PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(FrameworkDialog, CloseBoxGivesCancel) {
    Box box;
    // The active window is looked up when the step runs, not when the script is written, as the
    // dialog does not exist until then.
    Script({[&] { ::PostMessageW(::GetActiveWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); }});
    EXPECT_EQ(box.DoModal(), IDCANCEL);
}

}  // namespace

}  // namespace zuvo::test

// A form that counts its draws. It needs a constructor without arguments, because CreateObject has
// nothing to pass, so the template number is fixed inside.
class TestForm : public CFormView {
    DECLARE_DYNCREATE(TestForm)

public:
    TestForm() : CFormView(131) {}
    void OnDraw(CDC*) override { ++draws; }
    int draws = 0;
};

IMPLEMENT_DYNCREATE(TestForm, CFormView)

namespace zuvo::test {

namespace {

TEST_F(FrameworkDialog, FormMadeByItsRuntimeClassSitsInADialogAndDrawsOnPaint) {
    CObject* made = RUNTIME_CLASS(TestForm)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CFormView)));
    EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(TestForm)) == FALSE);
    EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "TestForm");
    auto* form = static_cast<TestForm*>(made);

    HWND dlg = ::CreateDialogParamW(bundle_, MAKEINTRESOURCEW(130), nullptr, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(
        form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 40, 310, 80), CWnd::FromHandle(dlg), 77));
    EXPECT_EQ(::GetParent(form->m_hWnd), dlg);
    EXPECT_EQ(::GetDlgCtrlID(form->m_hWnd), 77);
    EXPECT_TRUE(::GetWindowLongPtrW(form->m_hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    EXPECT_FALSE(::GetWindowLongPtrW(form->m_hWnd, GWL_STYLE) & WS_CAPTION);
    EXPECT_NE(::GetDlgItem(form->m_hWnd, 201), nullptr);
    // Creating the form must not draw it; drawing waits for the update below, which must do it
    // exactly once.
    EXPECT_EQ(form->draws, 0);
    ::UpdateWindow(dlg);
    ::UpdateWindow(form->m_hWnd);
    EXPECT_EQ(form->draws, 1);
    // Tab from the dialog's name field goes into the form.
    ::SetFocus(::GetDlgItem(dlg, 101));
    EXPECT_EQ(::GetNextDlgTabItem(dlg, ::GetDlgItem(dlg, 101), FALSE), ::GetDlgItem(dlg, 103));
    // Only the window goes here. The C++ object remains and belongs to the test, which deletes it
    // next.
    form->DestroyWindow();
    delete form;
    ::DestroyWindow(dlg);
    // Clears the temporary wrapper that FromHandle may have made for the dialog, now that its
    // window is gone.
    CWnd::DeleteTempMap();
}

}  // namespace

}  // namespace zuvo::test
