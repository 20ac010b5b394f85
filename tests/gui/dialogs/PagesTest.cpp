// Pages and the dialogs holding them: a form's backgrounds, its keys told to
// the holder, its controls switched together and its life apart from its
// window; the wizard's walk over three, one and no pages; the list dialog's
// pages, OK, Apply and Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <ios>
#include <string>
#include <vector>

#include "CBaseForm.h"
#include "CBaseWizard.h"
#include "CListDlg.h"
#include "CODEdit.h"
#include "DialogTestSupport.h"
#include "Eventually.h"
#include "PictureCompare.h"
#include "platform/Text.h"
#include "platform/ui/WindowDump.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/afx/AfxResources.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

using zuvo::test::DialogTest;
using zuvo::test::kListTemplate;
using zuvo::test::WindowRect;
namespace hl = zuvo::ui::headless;

// The edits page has controls 1101 to 1104, of which 1101, 1102 and 1103 are its Tab stops in that
// order; the label page has no stop at all. The keyboard tests below rest on both.
constexpr UINT kEditsPage = 9110;
constexpr UINT kLabelPage = 9111;
constexpr int kPageLabel = 1111;
constexpr UINT kListDialog = 9120;
constexpr UINT kSizedListDialog = 9123;
constexpr UINT kWizard = 9121;
constexpr UINT kWizardWithoutHeader = 9122;
constexpr UINT kPopupTemplate = 9102;

// A dialog that notes the commands and Tab notices its pages send it.
class PageHolder : public CDialogBox {
public:
    PageHolder() : CDialogBox(kListTemplate, nullptr, 0) {}
    std::vector<UINT> commands;
    std::vector<WPARAM> tabs;

protected:
    // Commands sent by code carry a zero lParam, while a control's own notice carries its window
    // handle and goes on to the base class. A noted command ends here, so an IDCANCEL from a page
    // is recorded and does not reach the dialog's own handling, and the test can go on using the
    // holder.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && lParam == 0) {
            commands.push_back(LOWORD(wParam));
            return 0;
        }
        // wParam is the address of the form object whose last stop was left, not a window handle.
        if (message == CBaseForm::WM_FORM_TAB) {
            tabs.push_back(wParam);
            return 0;
        }
        return CDialogBox::WindowProc(message, wParam, lParam);
    }
};

class PagesTest : public DialogTest {
protected:
    // The holder needs a window before a test makes a form inside it. A failed ASSERT here makes
    // gtest skip the test body.
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(holder.Create(nullptr));
        holder.ShowWindow(SW_SHOW);
    }
    // The key as the message loop hands it on.
    void Key(HWND to, UINT vk) {
        // The message is built by hand and offered to the pre-translate chain first; it is
        // translated and dispatched only if nobody there took it. Pending messages are then run,
        // so whatever was posted on account of the key has arrived before the caller checks.
        MSG msg{to, WM_KEYDOWN, vk, 0, 0, POINT{}};
        if (!CWnd::WalkPreTranslateTree(holder.m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        hl::DispatchPending();
    }
    // A member of the fixture, so it outlives the forms that a test body declares as locals and is
    // still there when they are destroyed.
    PageHolder holder;
};

using FormPages = PagesTest;

// A gradient's edge rows come within a step of its end colours.
bool Near(COLORREF a, COLORREF b) {
    // Compares the three 8-bit channels one by one. 0xFFFFFF against 0xFDFEFF differs by 2, 1 and
    // 0 and passes; against 0xFCFFFF one channel differs by 3 and it fails.
    for (int shift : {0, 8, 16}) {
        // COLORREF is unsigned, so the channels become int before the subtraction; otherwise a
        // smaller x minus a larger y would wrap to a huge number.
        const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
        if (x - y > 2 || y - x > 2) return false;
    }
    return true;
}

TEST_F(FormPages, BackgroundsAreAGradientFromWhiteOrTheSolidColourWithThePictureAtTheBottomLeft) {
    struct Case {
        const char* name;
        UINT picture;
        COLORREF back;
        COLORREF grad;
        COLORREF top;
        COLORREF bottom;
    };
    // A gradient colour of 0 means no gradient, and the back colour fills the form. The first case
    // has a green back colour too, which must not show at either end once a gradient colour is
    // set.
    const Case cases[] = {
        {"gradient", 0, 0x00FF00, 0x804020, 0xFFFFFF, 0x804020},
        {"solid", 0, 0x00FF00, 0, 0x00FF00, 0x00FF00},
    };
    for (const Case& c : cases) {
        CBaseForm form(kLabelPage, c.picture, c.back);
        form.SetGradColor(c.grad);
        ASSERT_TRUE(form.Create(&holder, CRect(0, 0, 200, 100))) << c.name;
        CClientDC screen(&form);
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        // The bitmap is made from the window's DC, since a fresh memory DC holds a monochrome
        // bitmap and one made compatible with it would have no colours. It has the form's size, so
        // rows 0 and 99 are the form's first and last.
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&screen, 200, 100);
        CBitmap* old = dc.SelectObject(&bitmap);
        // Called directly with the memory DC, so the pixels read back do not depend on what is on
        // the screen.
        form.OnEraseBkgnd(&dc);
        EXPECT_TRUE(Near(dc.GetPixel(100, 0), c.top)) << c.name << " " << std::hex << dc.GetPixel(100, 0);
        EXPECT_TRUE(Near(dc.GetPixel(100, 99), c.bottom)) << c.name << " " << std::hex << dc.GetPixel(100, 99);
        // The old bitmap goes back in before the scope ends: `bitmap` is declared after `dc` and
        // so is destroyed first, and a bitmap must not be deleted while a DC still holds it.
        dc.SelectObject(old);
    }
    // The picture's bottom-left corner at the form's.
    CBaseForm pictured(kLabelPage, IDB_4, 0x00FF00);
    ASSERT_TRUE(pictured.Create(&holder, CRect(0, 0, 200, 100)));
    CBaseBitmap picture;
    picture.LoadBitmapW(IDB_4);
    ASSERT_TRUE(picture.IsValid());
    CClientDC screen(&pictured);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 200, 100);
    CBitmap* old = dc.SelectObject(&bitmap);
    pictured.OnEraseBkgnd(&dc);
    // One pixel inside the picture and two outside it. A picture 40 high and 60 wide covers rows
    // 60 to 99 and columns 0 to 59, so row 59 and column 61 must still be green. IDB_4 has to be
    // at most 99 high and 198 wide, or these points fall outside the bitmap.
    EXPECT_NE(dc.GetPixel(1, 98), 0x00FF00u);
    EXPECT_EQ(dc.GetPixel(1, 100 - picture.Height() - 1), 0x00FF00u);
    EXPECT_EQ(dc.GetPixel(picture.Width() + 1, 98), 0x00FF00u);
    dc.SelectObject(old);
}

TEST_F(FormPages, EnterEscapeAndAWrappedTabReachTheHolder) {
    CBaseForm form(kEditsPage);
    ASSERT_TRUE(form.Create(&holder, CRect(10, 10, 260, 130)));
    EXPECT_FALSE(form.IsWindowVisible()) << "made hidden";
    EXPECT_EQ(form.GetDlgCtrlID(), 0);
    // The skinned edit sits inside its frame, a little lower than its row.
    CODEdit edit;
    // Control 1103 exists only once the form has been created, so the edit object is attached
    // after Create.
    form.SubClass(edit, 1103);
    ASSERT_NE(edit.m_hWnd, nullptr);
    form.ShowWindow(SW_SHOW);
    hl::DispatchPending();

    edit.SetFocus();
    Key(edit.m_hWnd, VK_RETURN);
    // The whole list is compared, so a second command from the same key would fail the test as
    // well.
    EXPECT_EQ(holder.commands, std::vector<UINT>{CBaseForm::CMD_ENTER});
    Key(edit.m_hWnd, VK_ESCAPE);
    EXPECT_EQ(holder.commands, (std::vector<UINT>{CBaseForm::CMD_ENTER, IDCANCEL}));

    // Along the top row and down: nothing; from the last back to the top: 1325.
    struct Step {
        int from;
        size_t tabs;
    };
    // `tabs` is the running total after the step, not the count for that step: only the Tab
    // pressed on 1103, the page's last stop, adds a notice.
    for (const Step& s : {Step{1101, 0}, Step{1102, 0}, Step{1103, 1}}) {
        ::SetFocus(::GetDlgItem(form.m_hWnd, s.from));
        Key(::GetFocus(), VK_TAB);
        EXPECT_EQ(holder.tabs.size(), s.tabs) << s.from;
    }
    // Stops the test here if the list is empty, before the next line reads its first entry.
    ASSERT_EQ(holder.tabs.size(), 1u);
    EXPECT_EQ(holder.tabs[0], reinterpret_cast<WPARAM>(&form));

    // A hidden page hears no keys.
    form.ShowWindow(SW_HIDE);
    const size_t before = holder.commands.size();
    MSG escape{edit.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, POINT{}};
    // The message goes straight to the form, past the holder's chain. Pending messages are run
    // before the count is compared, so a posted command could not slip in unseen after the check.
    form.PreTranslateMessage(&escape);
    hl::DispatchPending();
    EXPECT_EQ(holder.commands.size(), before);
}

TEST_F(FormPages, ControlsAreSwitchedTogetherButOneAndAFreeSpotDragsTheHolder) {
    CBaseForm form(kEditsPage);
    ASSERT_TRUE(form.Create(&holder, CRect(10, 10, 260, 130)));
    form.ShowWindow(SW_SHOW);
    HWND keep = ::GetDlgItem(form.m_hWnd, 1102);
    // The second argument is the window to leave alone, or null for no exception. 1102 therefore
    // stays enabled throughout, and the second loop need not look at it.
    form.EnableAllControls(FALSE, keep);
    for (int id : {1101, 1102, 1103, 1104})
        EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(form.m_hWnd, id)) != FALSE, id == 1102) << id;
    form.EnableAllControls(TRUE, nullptr);
    for (int id : {1101, 1103, 1104}) EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(form.m_hWnd, id))) << id;

    hl::DispatchPending();
    const CRect before = WindowRect(holder.m_hWnd);
    // The form is 250 by 120, so this client point lies near its bottom right corner, where no
    // control is. Mouse input takes screen coordinates, hence the conversion.
    CPoint spot(240, 110);
    form.ClientToScreen(&spot);
    hl::MouseDown(spot.x, spot.y);
    hl::DispatchPending();
    hl::MouseMove(spot.x + 15, spot.y + 10);
    hl::DispatchPending();
    // Both moves are counted from the point where the button went down. The holder must end 30 and
    // 20 further on, the last offset; adding the two offsets up would give 45 and 30.
    hl::MouseMove(spot.x + 30, spot.y + 20);
    hl::MouseUp(spot.x + 30, spot.y + 20);
    hl::DispatchPending();
    const CRect after = WindowRect(holder.m_hWnd);
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
}

TEST_F(FormPages, ATipShowsOverItsControlAndAPageWithoutTipsHasNoTooltipWindow) {
    CBaseForm form(kEditsPage);
    ASSERT_TRUE(form.Create(&holder, CRect(10, 10, 260, 130)));
    form.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    // While the page has no tips, asking for the tooltip control does not make its window. Once a
    // tip is set the same call does make it, so the order of the checks below matters.
    EXPECT_EQ(form.ToolTip().m_hWnd, nullptr);
    CWnd* edit = form.GetDlgItem(1101);
    ASSERT_NE(edit, nullptr);
    // Moving over a control of a page without tips shows nothing, and fails nothing.
    MSG hover{edit->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3), 0, POINT{}};
    form.PreTranslateMessage(&hover);
    EXPECT_EQ(form.ToolTip().m_hWnd, nullptr);

    form.SetToolTipText(*edit, u"The edit's tip");
    // Looks for a tooltip among the top-level windows instead of calling ToolTip(), because that
    // call would itself create the window whose absence is being checked.
    EXPECT_EQ(::FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr), nullptr)
        << "no window before the mouse comes or the control is asked for";
    ASSERT_NE(form.ToolTip().m_hWnd, nullptr);
    EXPECT_EQ(form.ToolTip().GetToolCount(), 1);
    form.SetToolTipText(*form.GetDlgItem(1102), u"Another tip");
    EXPECT_EQ(form.ToolTip().GetToolCount(), 2) << "one tooltip control for the page";
    // SetMaxTipWidth returns the width in force before the call, so getting 500 back shows that
    // the form had already set it.
    EXPECT_EQ(form.ToolTip().SetMaxTipWidth(500), 500) << "the width it was given";
    form.PreTranslateMessage(&hover);
    // A tooltip comes up after a delay run by a timer, so messages are dispatched again at each
    // poll until the window is visible.
    EXPECT_TRUE(zuvo::test::Eventually([&] {
        hl::DispatchPending();
        return form.ToolTip().IsWindowVisible() != FALSE;
    }));
}

TEST_F(FormPages, BadTemplatesMakeNoFormAndTheObjectOutlivesItsWindow) {
    // Goes through the runtime class and so through the default constructor, which leaves the form
    // with a white back colour and template 0; Create must refuse that template without harming
    // the object.
    CObject* made = RUNTIME_CLASS(CBaseForm)->CreateObject();
    auto* dynamic = dynamic_cast<CBaseForm*>(made);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetBackColor(), 0xFFFFFFu);
    EXPECT_FALSE(dynamic->Create(&holder, CRect(0, 0, 100, 100))) << "template 0";
    delete made;
    for (UINT id : {zuvo::test::kMissingTemplate, kPopupTemplate}) {
        CBaseForm form(id);
        EXPECT_FALSE(form.Create(&holder, CRect(0, 0, 100, 100))) << id;
        EXPECT_EQ(form.m_hWnd, nullptr) << id;
    }
    EXPECT_EQ(::GetWindow(holder.m_hWnd, GW_CHILD), ::GetDlgItem(holder.m_hWnd, 602)) << "nothing left behind";

    // The holder owns the form: its window's end leaves it to be deleted (ASan).
    auto* form = new CBaseForm(kLabelPage);
    ASSERT_TRUE(form->Create(&holder, CRect(0, 0, 100, 100)));
    form->DestroyWindow();
    EXPECT_EQ(form->m_hWnd, nullptr);
    // Writes to the object after its window has gone. If the window's end had freed the object,
    // both this line and the delete would touch freed memory.
    form->SetBackColor(0x123456);
    delete form;
}

// ---- CBaseWizard ----

std::vector<int> gSavedPages;

// Notes its number in a global list when asked to save, so a test can read the order of the saves
// after the dialog has closed. The list is shared between tests and has to be cleared before use.
class SavingPage : public CBaseForm {
public:
    explicit SavingPage(int number) : CBaseForm(kLabelPage), m_Number(number) {}
    void SaveChanges() override { gSavedPages.push_back(m_Number); }

private:
    int m_Number;
};

// What the wizard shows after a step.
struct WizardView {
    int page;
    std::u16string next;
    bool backShown;
    bool backEnabled;
    // Compares all four fields, so a list of expected views also pins the button caption and the
    // state of Back.
    bool operator==(const WizardView&) const = default;
};

constexpr UINT kRunStep = WM_APP + 11;

// Runs a list of steps inside its own modal loop. OnInitDialog notes the first view and posts
// kRunStep; each kRunStep message runs one step, notes the view and posts the next. When the steps
// run out the dialog ends with IDABORT, so IDOK from DoModal means that a step finished the
// wizard.
class TestWizard : public CBaseWizard {
public:
    TestWizard(int pages, UINT templateId = kWizard) : CBaseWizard(templateId, IDB_4, nullptr), m_Count(pages) {}
    ~TestWizard() override {
        // The list also has the pages whose Create failed, since a page is stored there before its
        // window is made.
        for (CBaseForm* page : m_Own) delete page;
    }
    std::vector<std::function<void(TestWizard&)>> steps;
    std::vector<WizardView> views;
    // Never created and never added, so it stands for a form that the wizard does not hold.
    CBaseForm foreign{kLabelPage};

    WizardView View() {
        CString next;
        m_Next.GetWindowText(next);
        // With no pages the index stays 0, so page 0 in a view does not prove that there is a
        // page.
        return WizardView{m_nCurrent, next.Str(), m_Back.IsWindowVisible() != FALSE, m_Back.IsWindowEnabled() != FALSE};
    }
    void Note() { views.push_back(View()); }
    bool HasHeader() const { return m_HadHeader; }
    void JumpTo(CBaseForm* page, UINT caption) { MoveToForm(page, caption); }
    HWND BackButton() const { return m_Back.m_hWnd; }
    const CRect& Area() const { return m_Area; }

    void CreateViews(const CRect& area) override {
        m_Area = area;
        for (int i = 0; i < m_Count; ++i) {
            auto* page = new SavingPage(i);
            m_Own.push_back(page);
            if (page->Create(this, area)) AddForm(page);
        }
        CBaseWizard::CreateViews(area);
    }
    BOOL OnInitDialog() override {
        CBaseWizard::OnInitDialog();
        // Remembered now, because the header's window no longer exists when DoModal has returned
        // and the test asks.
        m_HadHeader = m_Header.m_hWnd != nullptr;
        Note();
        // Posted, not called, so the first step runs from the message loop once this function has
        // returned.
        PostMessage(kRunStep);
        return TRUE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kRunStep) return CBaseWizard::WindowProc(message, wParam, lParam);
        if (m_Step < steps.size()) {
            // The index moves on before the step runs, so a step is not repeated if it lets
            // further messages through.
            steps[m_Step++](*this);
            // A step that ends the dialog hides it and gets no view. In the three-page case seven
            // steps therefore leave seven views: the first one and one each for the first six
            // steps.
            if (IsWindowVisible()) Note();
            PostMessage(kRunStep);
        } else {
            EndDialog(IDABORT);
        }
        return 0;
    }

private:
    int m_Count;
    bool m_HadHeader = false;
    size_t m_Step = 0;
    std::vector<CBaseForm*> m_Own;
    CRect m_Area;
};

// Sends the button's command to the wizard itself, so it is handled before the call returns and
// works even where the button is hidden or disabled, as with Back when there are no pages.
void PressNext(TestWizard& w) { w.SendMessage(WM_COMMAND, CBaseWizard::IDC_NEXT, 0); }
void PressBack(TestWizard& w) { w.SendMessage(WM_COMMAND, CBaseWizard::IDC_BACK, 0); }

using Wizard = DialogTest;

TEST_F(Wizard, WalksByNextAndBackOverThreeOneAndNoPages) {
    const std::u16string next = u"Next >", finish = u"Finish";
    struct Case {
        const char* name;
        int pages;
        std::vector<void (*)(TestWizard&)> steps;
        std::vector<WizardView> views;
        INT_PTR end;
    };
    // The first view is the one from OnInitDialog, before any step. With no pages both steps
    // change nothing, which gives three equal views, and the wizard's own IDABORT closes the
    // dialog.
    const Case cases[] = {
        {"three",
         3,
         {PressNext, PressNext, PressBack, PressBack, PressNext, PressNext, PressNext},
         {{0, next, true, false},
          {1, next, true, true},
          {2, finish, true, true},
          {1, next, true, true},
          {0, next, true, false},
          {1, next, true, true},
          {2, finish, true, true}},
         IDOK},
        // Back hidden (and not disabled) where there is nothing to go back to.
        {"one", 1, {PressNext}, {{0, finish, false, true}}, IDOK},
        {"none",
         0,
         {PressNext, PressBack},
         {{0, next, false, true}, {0, next, false, true}, {0, next, false, true}},
         IDABORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWizard wizard(c.pages);
        for (auto step : c.steps) wizard.steps.push_back(step);
        EXPECT_EQ(wizard.DoModal(), c.end);
        EXPECT_EQ(wizard.views, c.views);
        EXPECT_TRUE(wizard.HasHeader());
    }
}

TEST_F(Wizard, EnterOnBackGoesBackAndJumpsOkAndPagesAreSavedInOrder) {
    TestWizard wizard(3);
    wizard.steps = {
        PressNext,
        PressNext,
        [](TestWizard& w) {
            ::SetFocus(w.BackButton());
            // Enter must act on the focused Back button and not as Next: from page 2 the wizard
            // has to arrive at page 1. The message counts as taken, so it goes no further.
            MSG enter{w.BackButton(), WM_KEYDOWN, VK_RETURN, 0, 0, POINT{}};
            EXPECT_TRUE(w.PreTranslateMessage(&enter));
        },
        // A page the wizard does not hold: only the caption changes.
        [](TestWizard& w) { w.JumpTo(&w.foreign, 16); },
        [](TestWizard& w) {
            // Runs after the jump to the foreign form: string 16 has become the caption, while
            // page 1 is still current, visible and in its place.
            CString caption;
            w.GetWindowText(caption);
            EXPECT_EQ(caption, CString(u"Cancel"));
            EXPECT_EQ(w.GetCurrentIndex(), 1);
            EXPECT_TRUE(w.GetPage(1)->IsWindowVisible());
            EXPECT_FALSE(w.GetPage(0)->IsWindowVisible());
            EXPECT_EQ(zuvo::test::RectInParent(w.GetPage(1)->m_hWnd), w.Area());
            // A page that the wizard does hold becomes the current one, even though it is reached
            // without Next.
            w.JumpTo(w.GetPage(2), 0);
        },
        [](TestWizard& w) { w.OnOK(); },
    };
    gSavedPages.clear();
    EXPECT_EQ(wizard.DoModal(), IDOK);
    // View 0 is the start, 1 and 2 follow the two Next presses and 3 follows Enter on Back. The
    // last view is from the jump to page 2, since OnOK closes the dialog.
    ASSERT_GE(wizard.views.size(), 4u);
    EXPECT_EQ(wizard.views[3].page, 1) << "Enter on Back went back one page";
    EXPECT_EQ(wizard.views.back().page, 2);
    EXPECT_EQ(wizard.views.back().next, u"Finish");
    // OnOK saves the pages once each in their order. Saves made by Next or by the jump as well
    // would make this list longer.
    EXPECT_EQ(gSavedPages, (std::vector<int>{0, 1, 2}));

    // Without steps the first kRunStep already ends the dialog, so only the start of a wizard with
    // no header control is tried.
    TestWizard plain(2, kWizardWithoutHeader);
    EXPECT_EQ(plain.DoModal(), IDABORT);
    EXPECT_FALSE(plain.HasHeader());
}

// The product's wizard template: its side picture whole, the largest of the
// registration pages inside the page area with the line below it, and Back,
// Next and Cancel in that order on one row under the line.
TEST_F(Wizard, TheProductsTemplateHoldsItsPictureItsPagesAndItsButtonsInARow) {
    // Uses the base class's default constructor and so its default template, and adds no pages;
    // only the layout is measured.
    class Bare : public CBaseWizard {
    public:
        CRect Rect(int id) { return zuvo::test::RectInParent(::GetDlgItem(m_hWnd, id)); }
    } wizard;
    ASSERT_TRUE(wizard.Create(nullptr));
    CBaseBitmap picture;
    picture.LoadBitmapW(IDB_141);
    ASSERT_TRUE(picture.IsValid());
    const CRect header = wizard.Rect(CBaseWizard::IDC_HEADER), area = wizard.Rect(CBaseWizard::IDC_PAGE_AREA);
    EXPECT_GE(header.Width(), picture.Width());
    EXPECT_GE(header.Height(), picture.Height());
    EXPECT_LE(header.right, area.left) << "the picture beside the pages";
    for (UINT page : {IDD_564, IDD_1687, IDD_1699}) {
        SCOPED_TRACE(page);
        HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(page), RT_DIALOG);
        HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(page), RT_DIALOG);
        ASSERT_NE(found, nullptr);
        zuvo::ui::DialogLayout layout;
        ASSERT_TRUE(zuvo::ui::ReadDialogTemplate(::LockResource(::LoadResource(module, found)),
                                                 ::SizeofResource(module, found), layout));
        // The layout is in dialog units, which depend on the font, so they are converted with the
        // wizard's own. With base units of 8 by 16, a page of 200 by 100 units becomes 400 by 200
        // pixels. Left and top are 0, so right and bottom are the size.
        RECT size{0, 0, layout.cx, layout.cy};
        ::MapDialogRect(wizard.m_hWnd, &size);
        EXPECT_GE(area.Width(), size.right);
        EXPECT_GE(area.Height(), size.bottom);
    }
    const CRect back = wizard.Rect(CBaseWizard::IDC_BACK), next = wizard.Rect(CBaseWizard::IDC_NEXT),
                cancel = wizard.Rect(IDCANCEL);
    EXPECT_TRUE(back.top == next.top && next.top == cancel.top);
    EXPECT_LE(back.right, next.left);
    EXPECT_LE(next.right, cancel.left);
    // The line: 3 pixels from 2 below the page area.
    EXPECT_GT(back.top, area.bottom + 2 + 3);
    CRect client;
    wizard.GetClientRect(&client);
    EXPECT_LE(cancel.right, client.right);
    EXPECT_LE(cancel.bottom, client.bottom);
}

// ---- CListDlg ----

class TestListDlg : public CListDlg {
public:
    explicit TestListDlg(UINT templateId = kListDialog) : CListDlg(templateId, nullptr, 0, 0xFFFFFF) {}
    ~TestListDlg() override {
        for (CBaseForm* page : pages) delete page;
    }
    // What SaveAllForms answers; false stands for a page that refuses its input.
    bool accept = true;
    int applied = 0;
    std::vector<CBaseForm*> pages;
    // Read when the pages are created, so it must be set before Create or DoModal.
    UINT pageTemplate = kLabelPage;

    void CreateForms() override {
        for (const char16_t* row : {u"General", u"Account Settings", u"Advanced"}) {
            auto* page = new CBaseForm(pageTemplate);
            pages.push_back(page);
            page->Create(this, m_FormRect);
            // Each page says which row it belongs to, so a picture shows
            // the selected row's own page.
            if (pageTemplate == kLabelPage) page->SetDlgItemText(kPageLabel, row);
            m_List.Add(row, DWORD_PTR{0});
        }
        pages[0]->ShowWindow(SW_SHOW);
        // Set before the row is selected, because OnListSelChange hides the form this points to
        // and so needs a valid one from the first change on.
        m_pCurrentForm = pages[0];
        m_List.Select(0u, TRUE);
    }
    void OnListSelChange() override {
        const int row = m_List.GetSelection();
        // No selection gives a negative row, which leaves the current page as it is. With three
        // pages, rows 0 to 2 pass.
        if (row < 0 || row >= static_cast<int>(pages.size())) return;
        // Hiding comes before showing, so choosing the current row again still ends with its page
        // visible.
        m_pCurrentForm->ShowWindow(SW_HIDE);
        m_pCurrentForm = pages[static_cast<size_t>(row)];
        m_pCurrentForm->ShowWindow(SW_SHOW);
    }
    bool SaveAllForms() override { return accept; }
    void ApplyChanges() override { ++applied; }
};

using ListDialog = DialogTest;

TEST_F(ListDialog, PagesFillThePlaceholderARowShowsItsPageAndOkApplyAndCancelApplyAsAsked) {
    TestListDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    HWND place = ::GetDlgItem(dlg.m_hWnd, CListDlg::IDC_PAGE_PLACE);
    EXPECT_FALSE(::IsWindowVisible(place));
    EXPECT_EQ(zuvo::test::RectInParent(place), dlg.GetFormRect());
    for (CBaseForm* page : dlg.pages) EXPECT_EQ(zuvo::test::RectInParent(page->m_hWnd), dlg.GetFormRect());

    // Clicks the middle of a row with real mouse input, so the list's own hit test and selection
    // notice are exercised and not just OnListSelChange.
    auto clickRow = [&](int row) {
        CRect r;
        dlg.PageList().GetItemRect(row, &r);
        CPoint at = r.CenterPoint();
        dlg.PageList().ClientToScreen(&at);
        hl::Click(at.x, at.y);
        hl::DispatchPending();
    };
    // Rows count from 0, so this is "Advanced". Until SetConToServer(true) is called the click
    // must leave the first page current.
    clickRow(2);
    EXPECT_EQ(dlg.GetCurrentForm(), dlg.pages[0]) << "\"Advanced\" is not shown yet";
    EXPECT_TRUE(dlg.pages[0]->IsWindowVisible());
    dlg.PageList().SetConToServer(true);
    clickRow(1);
    EXPECT_EQ(dlg.GetCurrentForm(), dlg.pages[1]);
    EXPECT_TRUE(dlg.pages[1]->IsWindowVisible());
    EXPECT_FALSE(dlg.pages[0]->IsWindowVisible());

    dlg.accept = false;
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    // Both OK and Apply ask SaveAllForms first; when it answers false, nothing is applied and the
    // dialog stays open.
    dlg.SendMessage(WM_COMMAND, CListDlg::IDC_APPLY, 0);
    EXPECT_EQ(dlg.applied, 0);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "a page that refuses keeps the dialog open";
    dlg.accept = true;
    dlg.SendMessage(WM_COMMAND, CListDlg::IDC_APPLY, 0);
    EXPECT_EQ(dlg.applied, 1);
    EXPECT_TRUE(dlg.IsWindowVisible());
    // Cancel closes the dialog without applying, so the count stays at the 1 left by Apply.
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dlg.applied, 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

// A list dialog sized by its frame lays its page list out with the list's
// frame, which starts at the list's place in the template whatever the
// dialog's caption: a size change and its undoing leave both where they began.
TEST_F(ListDialog, ASizeChangeAndItsUndoingLeaveThePageListAndItsFrameWhereTheyWere) {
    class Sized : public TestListDlg {
    public:
        Sized() : TestListDlg(kSizedListDialog) {}
        BOOL OnInitDialog() override {
            // The base class goes first, since the list and the buttons must have their windows
            // before they are given their resize rules.
            const BOOL result = TestListDlg::OnInitDialog();
            SetAutoHeight(m_List);
            // The ids are all made UINT because a braced list in a range-for needs a single type,
            // and IDOK and IDCANCEL are plain ints.
            for (UINT id : {UINT{IDOK}, UINT{IDCANCEL}, CListDlg::IDC_APPLY}) SetBottom(id);
            return result;
        }
    } dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.ShowWindow(SW_SHOW);
    dlg.UpdateWindow();
    hl::DispatchPending();
    HWND list = dlg.PageList().m_hWnd, frame = dlg.PageList().Frame().m_hWnd;
    ASSERT_NE(frame, nullptr);
    const CRect listAt = zuvo::test::RectInParent(list), frameAt = zuvo::test::RectInParent(frame);
    // The frame at the template's place (7, 7 dialog units), the list inside it.
    RECT place{7, 7, 87, 97};
    ::MapDialogRect(dlg.m_hWnd, &place);
    EXPECT_TRUE(zuvo::test::SameRect(frameAt, place));
    EXPECT_EQ(listAt.top, frameAt.top) << "the frame has no top side";
    const CRect start = WindowRect(dlg.m_hWnd);
    // Each number is added to the starting height, not to the last one: one pixel taller, back, 20
    // taller, back. A rest left over from any change would show in the next pass.
    for (int grow : {1, 0, 20, 0}) {
        SCOPED_TRACE(grow);
        dlg.SetWindowPos(nullptr, 0, 0, start.Width(), start.Height() + grow, SWP_NOMOVE | SWP_NOZORDER);
        hl::DispatchPending();
        CRect listNow = listAt, frameNow = frameAt;
        // Only the bottom edge follows the dialog. Top, left and right must stay as they were at
        // the start.
        listNow.bottom += grow;
        frameNow.bottom += grow;
        const CRect l = zuvo::test::RectInParent(list), f = zuvo::test::RectInParent(frame);
        EXPECT_TRUE(zuvo::test::SameRect(l, listNow)) << l.left << "," << l.top << "," << l.right << "," << l.bottom;
        EXPECT_TRUE(zuvo::test::SameRect(f, frameNow)) << f.left << "," << f.top << "," << f.right << "," << f.bottom;
    }
}

// ---- Keys ----

// Steps run in turn on the current modal dialog from a thread timer, which
// the modal loop dispatches only once the keys before it are handled.
std::deque<std::function<void(CDialogBox&)>> gKeySteps;

// Runs at most one step per tick. Until the dialog is there and visible the steps stay queued, so
// a test can fill the queue before it calls DoModal.
void KeyStepTimer(HWND, UINT, UINT_PTR, DWORD) {
    auto* dlg = static_cast<CDialogBox*>(CDialogBox::sCurrDlg);
    if (gKeySteps.empty() || !dlg || !dlg->m_hWnd || !::IsWindowVisible(dlg->m_hWnd)) return;
    // Copied and taken off the queue before it runs, so the step may end the dialog or change the
    // queue, and a tick that comes in the meantime does not run it again.
    auto step = gKeySteps.front();
    gKeySteps.pop_front();
    step(*dlg);
}

class PageKeys : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        gKeySteps.clear();
        // A timer without a window gets its id from the system, so the id is kept for KillTimer.
        timer = SetTimer(nullptr, 0, 1, &KeyStepTimer);
    }
    void TearDown() override {
        KillTimer(nullptr, timer);
        // The queued steps hold a pointer to this fixture and must not outlive it.
        gKeySteps.clear();
        DialogTest::TearDown();
    }
    // Notes the control that has the focus, then presses Tab (Shift+Tab when
    // `back`), the Shift key held over steps of its own; the last note ends
    // the dialog.
    void Walk(const std::vector<bool>& backs) {
        for (bool back : backs) {
            gKeySteps.push_back([this, back](CDialogBox&) {
                focus.push_back(::GetDlgCtrlID(::GetFocus()));
                if (back) hl::KeyDown(VK_SHIFT);
            });
            gKeySteps.push_back([](CDialogBox&) { hl::KeyPress(VK_TAB); });
            if (back) gKeySteps.push_back([](CDialogBox&) { hl::KeyUp(VK_SHIFT); });
        }
        gKeySteps.push_back([this](CDialogBox& dlg) {
            focus.push_back(::GetDlgCtrlID(::GetFocus()));
            dlg.EndDialog(IDABORT);
        });
    }
    UINT_PTR timer = 0;
    std::vector<int> focus;
};

// The product's wizard template with two pages made from `pageTemplate`.
class TwoPageWizard : public CBaseWizard {
public:
    explicit TwoPageWizard(UINT pageTemplate) : m_First(pageTemplate), m_Second(pageTemplate) {}
    void CreateViews(const CRect& area) override {
        // The pages are members, so they last as long as the wizard and nothing has to be deleted.
        // A page whose window cannot be made is left out.
        for (CBaseForm* page : {&m_First, &m_Second})
            if (page->Create(this, area)) AddForm(page);
        CBaseWizard::CreateViews(area);
    }

private:
    CBaseForm m_First, m_Second;
};

TEST_F(PageKeys, AWizardsFirstFocusIsItsFirstEnabledStop) {
    // Back is disabled on the first page: a page without stops leaves the
    // focus to Next, a page with stops takes it itself.
    const struct {
        UINT page;
        int first;
    } cases[] = {{kLabelPage, CBaseWizard::IDC_NEXT}, {kEditsPage, 1101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // The notes pile up in the fixture, so those of the previous case are dropped first.
        focus.clear();
        // No moves: the single note is the focus the dialog opened with.
        Walk({});
        TwoPageWizard wizard(c.page);
        EXPECT_EQ(wizard.DoModal(), IDABORT);
        EXPECT_EQ(focus, std::vector<int>{c.first});
    }
}

TEST_F(PageKeys, TabAndShiftTabLeaveAWizardsPageForTheWizardsNextAndPreviousStops) {
    // Five moves forward and three back give nine notes.
    Walk({false, false, false, false, false, true, true, true});
    TwoPageWizard wizard(kEditsPage);
    EXPECT_EQ(wizard.DoModal(), IDABORT);
    // Along the page, out to Next (Back is disabled), Cancel, round into the
    // page; back out of it to Cancel, Next, and into the page at its end.
    EXPECT_EQ(focus, (std::vector<int>{1101, 1102, 1103, CBaseWizard::IDC_NEXT, IDCANCEL, 1101, IDCANCEL,
                                       CBaseWizard::IDC_NEXT, 1103}));
}

TEST_F(PageKeys, TabAndShiftTabLeaveAListDialogsPageForTheDialogsNextAndPreviousStops) {
    // Queued ahead of the walk, so the focus is already on the page's first edit when the first
    // note is taken.
    gKeySteps.push_back([](CDialogBox& dlg) {
        // The cast holds because the dialog this test runs is a TestListDlg.
        auto& list = static_cast<TestListDlg&>(dlg);
        ::SetFocus(::GetDlgItem(list.GetCurrentForm()->m_hWnd, 1101));
    });
    Walk({true, false, false, false, false, true});
    TestListDlg dlg;
    dlg.pageTemplate = kEditsPage;
    EXPECT_EQ(dlg.DoModal(), IDABORT);
    // Back out of the page to Apply, into it again and along it, out to the
    // page list, and back from the list into the page at its end.
    EXPECT_EQ(focus, (std::vector<int>{1101, CListDlg::IDC_APPLY, 1101, 1102, 1103, CListDlg::IDC_PAGE_LIST, 1103}));
}

// ---- Pictures ----

// The window as dumped against its fixture; also written where the
// environment variable `copyTo` names, when set (the README's copies).
::testing::AssertionResult PageDumpMatches(HWND hwnd, const std::string& name, const char* copyTo) {
    const std::string output = ZUVO_GUI_TEST_OUTPUT;
    const std::string path = output + "/" + name + ".dump.png";
    zuvo::test::TestPicture picture;
    // The picture is read only if the dump was written; either failure is reported as a missing
    // dump and not as a difference.
    if (!DumpWindowToPng(hwnd, zuvo::text::FromUtf8(path).c_str()) || !zuvo::test::ReadTestPicture(path, picture))
        return ::testing::AssertionFailure() << "no dump of " << name;
    // Written before the comparison, so the copy is made even when the picture does not match its
    // fixture.
    if (const char* to = std::getenv(copyTo)) DumpWindowToPng(hwnd, zuvo::text::FromUtf8(to).c_str());
    return zuvo::test::MatchesFixturePicture(picture, std::string(ZUVO_GUI_PICTURES) + "/" + name + ".png", output);
}

class PictureWizard : public CBaseWizard {
public:
    PictureWizard() : CBaseWizard(kWizard, IDB_4, nullptr) {}
    void CreateViews(const CRect& area) override {
        // One page: no button changes its state (a graphic button fades
        // between states on a timer, which a picture must not depend on).
        if (m_Page.Create(this, area)) AddForm(&m_Page);
        CBaseWizard::CreateViews(area);
    }

private:
    CBaseForm m_Page{kEditsPage};
};

using PagePictures = DialogTest;

TEST_F(PagePictures, TheWizardsLastPageAndAListDialogWithItsPageList) {
    PictureWizard wizard;
    ASSERT_TRUE(wizard.Create(nullptr));
    wizard.ShowWindow(SW_SHOW);
    hl::DispatchPending();
    EXPECT_TRUE(PageDumpMatches(wizard.m_hWnd, "wizard-last-page", "ZUVO_WIZARD_PNG"));

    TestListDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.ShowWindow(SW_SHOW);
    // Lets the pending messages, painting among them, run before the window is dumped.
    hl::DispatchPending();
    EXPECT_TRUE(PageDumpMatches(dlg.m_hWnd, "list-dialog", "ZUVO_LIST_DIALOG_PNG"));
}

}  // namespace
