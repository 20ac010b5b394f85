// The property sheet in wizard mode: the window system's sheet driven by
// its messages, and the framework's CPropertySheet and CPropertyPage run
// modally over five template pages, one of them holding a list view.
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ControlsTestSupport.h"
#include "platform/ui/afx/Afx.h"
#include "platform/ui/afx/CListCtrl.h"
#include "platform/ui/afx/CPropertySheet.h"
#include "platform/Text.h"
#include "platform/ui/WindowDump.h"

namespace zuvo::test {
namespace {

// Position is the page index and value the template id. They do not run in step: index 2 is 133
// and index 3 is 132.
const WORD kPageIdsWz[] = {129, 130, 133, 132, 139};

// ---- The window system's sheet, modeless, driven by its messages ----

struct PageScriptWz {
    // What each page was told, as (page index, notice).
    std::vector<std::pair<int, UINT>> told;
    // Answers by (page index, notice); 0 when none is set.
    std::map<std::pair<int, UINT>, LRESULT> answers;
};
// Reaches the script from the dialog procedure, which has no parameter for it. The fixture sets it
// in SetUp and clears it in TearDown; while it is null, notices go unhandled.
PageScriptWz* g_scriptWz = nullptr;

// Serves all five pages. Each page window learns its index from the lParam of its page record at
// WM_INITDIALOG and keeps it in DWLP_USER, so later notices can be logged and answered per page.
INT_PTR PageProcWz(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        return TRUE;
    }
    if (msg != WM_NOTIFY || g_scriptWz == nullptr) return FALSE;
    const int page = static_cast<int>(GetWindowLongPtrW(hwnd, DWLP_USER));
    const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    g_scriptWz->told.emplace_back(page, code);
    const auto it = g_scriptWz->answers.find({page, code});
    // TRUE from a dialog procedure only says the notice was handled; the answer itself travels in
    // DWLP_MSGRESULT. It is written every time, with 0 as default, because an earlier answer would
    // otherwise remain in the window.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, it != g_scriptWz->answers.end() ? it->second : 0);
    return TRUE;
}

// Prepares a modeless five-page wizard record without opening it. Tests that need a variant copy
// header_, but the copy is shallow: its ppsp still points at pages_, so changed pages need an
// array of their own.
class PropertySheetTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        bundle_ = LoadLibraryW(u"zuvo-test-wizard.dll");
        ASSERT_NE(bundle_, nullptr);
        for (int i = 0; i < 5; ++i) {
            PROPSHEETPAGEW& p = pages_[i];
            p.dwSize = sizeof p;
            p.hInstance = bundle_;
            p.pszTemplate = MAKEINTRESOURCEW(kPageIdsWz[i]);
            p.pfnDlgProc = &PageProcWz;
            // The page index, which PageProcWz stores in its window.
            p.lParam = i;
        }
        header_.dwSize = sizeof header_;
        // PSH_PROPSHEETPAGE says that ppsp is an array of records, not of page handles.
        // PSH_MODELESS makes PropertySheetW return the sheet's window at once instead of running a
        // loop.
        header_.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD | PSH_WIZARD_LITE | PSH_NOAPPLYNOW | PSH_MODELESS;
        header_.hInstance = bundle_;
        header_.pszCaption = u"Zuvo Setup";
        header_.nPages = 5;
        header_.ppsp = pages_;
        g_scriptWz = &script_;
    }
    void TearDown() override {
        // Cleared before the base teardown, so a notice arriving from then on no longer touches
        // the script. The library with the templates is released last.
        g_scriptWz = nullptr;
        ControlsTest::TearDown();
        if (bundle_ != nullptr) FreeLibrary(bundle_);
    }
    // Gives the index of the shown page, or -1 when the sheet has none, as after it has been
    // finished or cancelled.
    int Current(HWND sheet) const {
        const auto page = static_cast<WPARAM>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        return page != 0 ? static_cast<int>(SendMessageW(sheet, PSM_HWNDTOINDEX, page, 0)) : -1;
    }
    // Looks for at least one such notice; how often it came, and in what order, is not checked.
    bool Told(int page, UINT code) const {
        for (const auto& t : script_.told)
            if (t.first == page && t.second == code) return true;
        return false;
    }

    HMODULE bundle_ = nullptr;
    PROPSHEETPAGEW pages_[5]{};
    PROPSHEETHEADERW header_{};
    PageScriptWz script_;
};

TEST_F(PropertySheetTest, BadRecordsAreRefused) {
    PROPSHEETHEADERW h = header_;
    // Four bytes short of the full record.
    h.dwSize = sizeof h - 4;
    EXPECT_EQ(PropertySheetW(&h), -1);  // modeless too
    h = header_;
    h.nPages = 0;
    EXPECT_EQ(PropertySheetW(&h), -1);
    h = header_;
    h.dwFlags &= ~(PSH_WIZARD | PSH_WIZARD_LITE | PSH_MODELESS);  // only wizards are made
    EXPECT_EQ(PropertySheetW(&h), -1);
    PROPSHEETPAGEW missing[5];
    std::copy(std::begin(pages_), std::end(pages_), missing);
    // Only the fourth page lacks its template, and a wizard would not reach it at first. The sheet
    // is still refused as a whole, before any page is told anything.
    missing[3].pszTemplate = MAKEINTRESOURCEW(999);
    h = header_;
    h.dwFlags &= ~PSH_MODELESS;
    h.ppsp = missing;
    EXPECT_EQ(PropertySheetW(&h), -1);
    EXPECT_TRUE(script_.told.empty());
    EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
    EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
}

TEST_F(PropertySheetTest, AnswersSteerTheMovesAndTheButtonsFollowTheFlags) {
    auto sheet = reinterpret_cast<HWND>(PropertySheetW(&header_));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Current(sheet), 0);
    // Only the page shown so far is made.
    EXPECT_NE(SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0), 0);
    // Index 1 exists but has no window yet, while 7 is out of range; both give 0.
    EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0), 0);
    EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOHWND, 7, 0), 0);
    HWND back = GetDlgItem(sheet, ID_WIZBACK), next = GetDlgItem(sheet, ID_WIZNEXT),
         finish = GetDlgItem(sheet, ID_WIZFINISH), cancel = GetDlgItem(sheet, IDCANCEL),
         divider = GetDlgItem(sheet, ID_WIZDIVIDER);
    ASSERT_TRUE(back && next && finish && cancel && divider);
    EXPECT_TRUE(IsWindowVisible(next));
    EXPECT_FALSE(IsWindowVisible(finish));
    RECT d{}, n{}, f{};
    GetWindowRect(divider, &d);
    EXPECT_LE(d.bottom - d.top, 3);
    GetWindowRect(next, &n);
    GetWindowRect(finish, &f);
    EXPECT_TRUE(EqualRect(&n, &f));  // Finish stands where Next is

    // A page that refuses to be left keeps the sheet where it is.
    script_.answers[{0, PSN_KILLACTIVE}] = TRUE;
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    EXPECT_EQ(Current(sheet), 0);
    EXPECT_TRUE(Told(0, PSN_WIZNEXT));
    // Without this the next press would be refused as well.
    script_.answers.erase({0, PSN_KILLACTIVE});

    // A page refusing activation is passed over in the direction of the move.
    script_.answers[{1, PSN_SETACTIVE}] = -1;
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    EXPECT_EQ(Current(sheet), 2);
    EXPECT_TRUE(Told(1, PSN_SETACTIVE));
    // Page 1 had to be made before it could be asked, so it may have a window, but it must not be
    // showing.
    EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0))));
    // Every page has the room of the largest template.
    RECT first{}, third{};
    GetWindowRect(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0)), &first);
    GetWindowRect(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, 2, 0)), &third);
    EXPECT_EQ(first.right - first.left, third.right - third.left);
    EXPECT_EQ(first.bottom - first.top, third.bottom - third.top);

    // Back answered with a template id goes to that page; -1 stays.
    script_.answers[{2, PSN_WIZBACK}] = 129;
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_BACK, 0);
    EXPECT_EQ(Current(sheet), 0);
    script_.answers[{0, PSN_WIZNEXT}] = -1;
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    EXPECT_EQ(Current(sheet), 0);

    // The id travels in lParam; 132 belongs to index 3.
    EXPECT_EQ(SendMessageW(sheet, PSM_SETCURSELID, 0, 132), TRUE);
    EXPECT_EQ(Current(sheet), 3);
    // An unknown id and an index past the last page both answer FALSE, and page 3 stays current.
    EXPECT_EQ(SendMessageW(sheet, PSM_SETCURSELID, 0, 555), FALSE);
    EXPECT_EQ(SendMessageW(sheet, PSM_SETCURSEL, 9, 0), FALSE);
    EXPECT_EQ(Current(sheet), 3);

    // Finish (an unknown bit ignored) takes Next's turn; a disabled button does not press.
    SendMessageW(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_DISABLEDFINISH | 0x100);
    EXPECT_FALSE(IsWindowVisible(next));
    EXPECT_TRUE(IsWindowVisible(finish));
    EXPECT_FALSE(IsWindowEnabled(finish));
    EXPECT_FALSE(IsWindowEnabled(back));
    // Emptied here so that the check below covers just the two presses on disabled buttons.
    script_.told.clear();
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_BACK, 0);
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    EXPECT_TRUE(script_.told.empty());
    SendMessageW(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
    EXPECT_TRUE(IsWindowEnabled(finish));
    EXPECT_TRUE(IsWindowEnabled(back));

    // A page refusing Finish keeps the sheet open; then it ends finished.
    script_.answers[{3, PSN_WIZFINISH}] = TRUE;
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    EXPECT_EQ(Current(sheet), 3);
    // The result stays -1 for as long as the sheet has not ended.
    EXPECT_EQ(SendMessageW(sheet, PSM_GETRESULT, 0, 0), -1);
    script_.answers.erase({3, PSN_WIZFINISH});
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    // Ending a modeless sheet takes away its current page but not its window, which still answers
    // PSM_GETRESULT and is left to the caller to destroy.
    EXPECT_EQ(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0);
    EXPECT_EQ(SendMessageW(sheet, PSM_GETRESULT, 0, 0), 1);
    DestroyWindow(sheet);
}

TEST_F(PropertySheetTest, CancelAsksTheCurrentPageThenResetsEveryPageMade) {
    auto sheet = reinterpret_cast<HWND>(PropertySheetW(&header_));
    ASSERT_NE(sheet, nullptr);
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    ASSERT_EQ(Current(sheet), 1);
    // TRUE in answer to PSN_QUERYCANCEL refuses the cancel, so page 1 stays.
    script_.answers[{1, PSN_QUERYCANCEL}] = TRUE;
    SendMessageW(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);  // as the Cancel button
    EXPECT_EQ(Current(sheet), 1);
    EXPECT_TRUE(Told(1, PSN_QUERYCANCEL));
    script_.answers.clear();
    script_.told.clear();
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_EQ(SendMessageW(sheet, PSM_GETRESULT, 0, 0), 0);
    // Page 0 is hidden by now but was made, so it hears of the reset along with the current page.
    EXPECT_TRUE(Told(0, PSN_RESET));
    EXPECT_TRUE(Told(1, PSN_RESET));
    EXPECT_FALSE(Told(2, PSN_RESET));  // never made
    DestroyWindow(sheet);
}

TEST_F(PropertySheetTest, MessageMacrosReachTheSheet) {
    auto sheet = reinterpret_cast<HWND>(PropertySheetW(&header_));
    ASSERT_NE(sheet, nullptr);
    HWND first = PropSheet_GetCurrentPageHwnd(sheet);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PropSheet_HwndToIndex(sheet, first), 0);
    EXPECT_EQ(PropSheet_IndexToHwnd(sheet, 0), first);
    // With a null page handle the index decides, here 2.
    EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 2));
    EXPECT_EQ(PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)), 2);
    // Id 130 is the template at index 1, so this moves back from index 2.
    EXPECT_TRUE(PropSheet_SetCurSelByID(sheet, 130));
    EXPECT_EQ(PropSheet_IdToIndex(sheet, 130), 1);
    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), PropSheet_IndexToHwnd(sheet, 1));
    // The buttons and the press are posted: they act when the queue is served.
    HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
    EXPECT_TRUE(PropSheet_SetWizButtons(sheet, PSWIZB_BACK | PSWIZB_FINISH));
    // Still hidden because the message waits in the queue; Pump delivers it.
    EXPECT_FALSE(IsWindowVisible(finish));
    Pump();
    EXPECT_TRUE(IsWindowVisible(finish));
    EXPECT_TRUE(PropSheet_PressButton(sheet, PSBTN_CANCEL));
    // The cancel is only queued so far, so the sheet still has a current page.
    EXPECT_NE(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
    Pump();
    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), nullptr);
    EXPECT_EQ(PropSheet_GetResult(sheet), 0);
    DestroyWindow(sheet);
}

// The button PressOnOpenWz is to press. It is global because the sheet callback takes no data of
// its own; the test sets it before each sheet.
int g_pressWz = PSBTN_FINISH;

// Ends a modal sheet from inside. Both messages are posted, so they wait until the sheet's loop
// runs, and in this order: Finish must be enabled before a press on it counts.
int PressOnOpenWz(HWND sheet, UINT message, LPARAM) {
    if (message == PSCB_INITIALIZED) {
        PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_FINISH);
        PostMessageW(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(g_pressWz), 0);
    }
    return 0;
}

TEST_F(PropertySheetTest, ModalSheetReturnsOneWhenFinishedAndZeroWhenCancelled) {
    const std::pair<int, INT_PTR> cases[] = {{PSBTN_FINISH, 1}, {PSBTN_CANCEL, 0}};
    for (const auto& [button, expected] : cases) {
        g_pressWz = button;
        PROPSHEETHEADERW h = header_;
        // Without PSH_MODELESS the call blocks until the sheet ends and returns its result.
        // PSH_USECALLBACK is what makes the sheet look at pfnCallback.
        h.dwFlags = (h.dwFlags & ~PSH_MODELESS) | PSH_USECALLBACK;
        h.pfnCallback = &PressOnOpenWz;
        script_.told.clear();
        EXPECT_EQ(PropertySheetW(&h), expected) << button;
        EXPECT_TRUE(Told(0, PSN_SETACTIVE));
        // Comparing with the button checks both directions: PSN_WIZFINISH must come on Finish and
        // must be absent on Cancel, and the next line does the reverse for PSN_RESET.
        EXPECT_EQ(Told(0, PSN_WIZFINISH), button == PSBTN_FINISH);
        EXPECT_EQ(Told(0, PSN_RESET), button == PSBTN_CANCEL);
    }
}

// ---- The framework's wizard, run modally ----

std::u16string CellWz(int exchange, int column) {
    // Builds a text that differs by row and column: the column's letter repeated column % 4 + 1
    // times, then the exchange number. CellWz(16, 5) gives x, two times f, then 61.
    std::u16string s = u"x" + std::u16string(static_cast<size_t>(column % 4 + 1), static_cast<char16_t>(u'a' + column));
    // Digits are taken from the lowest up, so 16 is written as 61; an exchange of 0 would add
    // none.
    for (int n = exchange; n; n /= 10) s.push_back(static_cast<char16_t>(u'0' + n % 10));
    return s;
}

class WizardSheetWz;

// Writes each framework call as a word and the page's template id, such as "kill 130", into a log
// shared by all pages. The log is held by reference, so it has to outlive the pages.
class LoggingPageWz : public CPropertyPage {
public:
    LoggingPageWz(UINT id, std::vector<std::string>& log) : CPropertyPage(id), id_(id), log_(log) {}
    BOOL OnSetActive() override {
        Note("set");
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        Note("kill");
        return TRUE;
    }
    LRESULT OnWizardNext() override {
        Note("next");
        // A test can replace the page's answer through onNext; when it is empty, the framework's
        // own answer applies.
        return onNext ? onNext() : CPropertyPage::OnWizardNext();
    }
    LRESULT OnWizardBack() override {
        Note("back");
        return CPropertyPage::OnWizardBack();
    }
    BOOL OnWizardFinish() override {
        Note("finish");
        return TRUE;
    }
    BOOL OnQueryCancel() override {
        Note("query");
        return refuseCancel ? FALSE : TRUE;
    }
    void OnCancel() override { Note("reset"); }

    bool refuseCancel = false;

    std::function<LRESULT()> onNext;

private:
    void Note(const char* what) { log_.push_back(std::string(what) + " " + std::to_string(id_)); }
    UINT id_;
    std::vector<std::string>& log_;
};

// Taken from the WM_APP range, which keeps it apart from the PSM_ messages based on WM_USER that
// the sheet itself handles.
constexpr UINT kStepWz = WM_APP + 7;

// A modal sheet that drives itself. DoModal blocks the test, so the test fills steps beforehand,
// and the sheet runs them one at a time from a message it posts to itself, with its loop serving
// other messages in between.
class WizardSheetWz : public CPropertySheet {
public:
    WizardSheetWz() : CPropertySheet(u"Zuvo Setup") {}
    BOOL OnInitDialog() override {
        const BOOL r = CPropertySheet::OnInitDialog();
        // As the installer's sheet does: no caption, a hidden thin divider,
        // renamed buttons moved down, the first step after the layout.
        ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
        if (HWND divider = ::GetDlgItem(m_hWnd, ID_WIZDIVIDER)) {
            RECT d{};
            ::GetWindowRect(divider, &d);
            // Kept for the test to check after the sheet has gone; it stays -1 if no divider is
            // found.
            dividerHeight = d.bottom - d.top;
            if (dividerHeight <= 3) ::ShowWindow(divider, SW_HIDE);
        }
        const std::pair<int, const char16_t*> names[] = {
            {IDCANCEL, u"Cancel"}, {ID_WIZNEXT, u"Next >"}, {ID_WIZBACK, u"< Back"}, {ID_WIZFINISH, u"Finish"}};
        // Each rectangle is read in screen coordinates and mapped to the sheet's client area,
        // because SetWindowPos places a child relative to its parent. The button keeps its size
        // and moves down by 4 pixels.
        for (const auto& [id, text] : names) {
            HWND b = ::GetDlgItem(m_hWnd, id);
            RECT rc{};
            ::GetWindowRect(b, &rc);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
            ::SetWindowTextW(b, text);
            ::SetWindowPos(b, nullptr, rc.left, rc.top + 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Posted, not sent, so that the first step runs from the modal loop, after initialization
        // has returned.
        PostMessage(kStepWz);
        return r;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kStepWz) {
            // One step per message; a message after the last step finds the
            // sheet still open, which must not hang the test.
            if (step < steps.size()) {
                steps[step++]();
                // Posted after the step returns, so messages the step itself posted are ahead of
                // the next step in the queue.
                PostMessage(kStepWz);
            } else if (MSG input{}; ::PeekMessageW(&input, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ||
                                    ::PeekMessageW(&input, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
                // Posted messages are retrieved before keyboard and mouse input, so a click or key
                // made by the last step can still be waiting here.
                PostMessage(kStepWz);  // the last step's input comes first
            } else {
                ADD_FAILURE() << "the wizard is still open after its last step";
                // Ends the loop with a result that is neither ID_WIZFINISH nor IDCANCEL, so the
                // DoModal check fails too.
                EndDialog(-2);
            }
            return 0;
        }
        return CPropertySheet::WindowProc(message, wParam, lParam);
    }
    // The installer's sheet asks the user first; here a switch decides.
    void OnCancelRequest() {
        ++cancelRequests;
        // Default hands the command on to the framework, which then goes on to ask the page.
        // Without it the request stops here and the sheet stays open.
        if (passCancel) Default();
    }

    std::vector<std::function<void()>> steps;
    size_t step = 0;
    int cancelRequests = 0;
    bool passCancel = false;
    LONG dividerHeight = -1;

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WizardSheetWz, CPropertySheet)
    ON_COMMAND(IDCANCEL, &WizardSheetWz::OnCancelRequest)
END_MESSAGE_MAP()

class CommonControls : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        bundle_ = LoadLibraryW(u"zuvo-test-wizard.dll");
        ASSERT_NE(bundle_, nullptr);
        // The pages are given only a template id, so the framework has to be told which module
        // holds the templates.
        AfxSetResourceHandle(bundle_);
    }
    void TearDown() override {
        // Reset before the library is freed, so the framework does not keep the handle of an
        // unloaded module.
        AfxSetResourceHandle(nullptr);
        ControlsTest::TearDown();
        if (bundle_ != nullptr) FreeLibrary(bundle_);
    }
    // Dumps the sheet into the test's machine root, and to the file an
    // environment variable names (the README's pictures).
    void DumpSheet(HWND sheet, const char* name, const char* variable) {
        const std::u16string path = zuvo::text::FromUtf8(m_root.Path() + "/" + name);
        EXPECT_TRUE(DumpWindowToPng(sheet, path.c_str()));
        // The second picture is written only when the variable is set, and its outcome is not
        // checked.
        if (const char* docs = std::getenv(variable)) DumpWindowToPng(sheet, zuvo::text::FromUtf8(docs).c_str());
    }
    HMODULE bundle_ = nullptr;
};

TEST_F(CommonControls, WizardWalksItsPagesAndListViewKeepsFifteenAutosizedRows) {
    std::vector<std::string> log;
    WizardSheetWz sheet;
    std::vector<std::unique_ptr<LoggingPageWz>> pages;
    for (WORD id : kPageIdsWz) {
        // The sheet is given plain pointers. Ownership stays with this vector, and unique_ptr
        // keeps each page at its address while the vector grows.
        pages.push_back(std::make_unique<LoggingPageWz>(id, log));
        sheet.AddPage(pages.back().get());
    }
    sheet.m_psh.dwFlags |= PSH_WIZARD_LITE;
    sheet.SetWizardMode();
    // The options page picks its follower itself, as the installer's pages do.
    pages[1]->onNext = [&sheet, &pages] {
        // Moves from index 1 straight to index 3. The -1 returned afterwards keeps the sheet from
        // making its usual move on top of this one.
        sheet.SetActivePage(pages[3].get());
        return LRESULT{-1};
    };
    // Compares and then empties the log, so each check covers only the calls since the previous
    // one.
    auto expectLog = [&log](std::vector<std::string> want) {
        EXPECT_EQ(log, want);
        log.clear();
    };
    // A reference, because the window does not exist until DoModal runs; a copy taken here would
    // stay null in the steps.
    HWND& hwnd = sheet.m_hWnd;
    int autosizeChecked = 0;
    // The steps capture locals by reference, which holds because they run inside DoModal below.
    // Most of them check what the action at the end of the step before has caused.
    sheet.steps = {
        [&] {
            expectLog({"set 129"});
            EXPECT_EQ(sheet.GetActivePage(), pages[0].get());
            EXPECT_FALSE(sheet.GetStyle() & WS_CAPTION);
            ::SendDlgItemMessageW(pages[0]->m_hWnd, 1006, BM_SETCHECK, BST_CHECKED, 0);
            ::SetDlgItemTextW(pages[0]->m_hWnd, 1004, u"C:\\Program Files\\Zuvo");
            DumpSheet(hwnd, "wizard.png", "ZUVO_WIZARD_PNG");
            sheet.PressButton(PSBTN_NEXT);
        },
        [&] {
            expectLog({"next 129", "kill 129", "set 130"});
            EXPECT_EQ(sheet.GetActiveIndex(), 1);
            // The protocol page's list: 16 exchanges of 11 columns keep 15 rows.
            CListCtrl list;
            ASSERT_TRUE(list.Attach(::GetDlgItem(pages[1]->m_hWnd, 1040)));
            list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
            for (int c = 0; c < 11; ++c) {
                std::u16string title = u"Column " + std::u16string(1, static_cast<char16_t>(u'A' + c));
                EXPECT_EQ(list.InsertColumn(c, title.c_str(), LVCFMT_LEFT, 50), c);
            }
            for (int e = 1; e <= 16; ++e) {
                // Exchange 16 finds 15 rows and removes the oldest, so the list ends with
                // exchanges 2 to 16 and row 0 shows exchange 2.
                if (list.GetItemCount() == 15) list.DeleteItem(0);
                const int row = list.InsertItem(list.GetItemCount(), CellWz(e, 0).c_str());
                for (int c = 1; c < 11; ++c) list.SetItemText(row, c, CellWz(e, c).c_str());
            }
            EXPECT_EQ(list.GetItemCount(), 15);
            EXPECT_EQ(list.GetItemText(0, 0), CString(CellWz(2, 0).c_str()));
            HDC dc = ::GetDC(list.m_hWnd);
            // A fresh device context has the default font; the measured widths only compare with
            // the list's if its own font is selected.
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(list.SendMessage(WM_GETFONT)));
            for (int c = 0; c < 11; ++c) {
                ASSERT_TRUE(list.SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER));
                std::u16string title = u"Column " + std::u16string(1, static_cast<char16_t>(u'A' + c));
                // Exchange 16 has two digits where 2 to 9 have one, so its text is among the
                // longest in the column.
                const std::u16string widest = CellWz(16, c);
                SIZE t{}, cell{};
                GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &t);
                GetTextExtentPoint32W(dc, widest.c_str(), static_cast<int>(widest.size()), &cell);
                EXPECT_GE(list.GetColumnWidth(c), t.cx) << c;
                EXPECT_GE(list.GetColumnWidth(c), cell.cx) << c;
                ++autosizeChecked;
            }
            ::ReleaseDC(list.m_hWnd, dc);
            list.SetItemState(4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            DumpSheet(hwnd, "wizard-list.png", "ZUVO_LISTVIEW_PNG");
            // The window belongs to the page, so the wrapper lets go of it before leaving scope.
            list.Detach();
            sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
            sheet.PressButton(PSBTN_NEXT);
        },
        [&] {
            // The page's own jump, with -1: the offer page is passed by.
            expectLog({"next 130", "kill 130", "set 132"});
            EXPECT_EQ(sheet.GetActivePage(), pages[3].get());
            // The jump from index 1 to 3 never made the page between them.
            EXPECT_EQ(pages[2]->m_hWnd, nullptr);
            sheet.PressButton(PSBTN_BACK);
        },
        [&] {
            // Back goes by page order, not by the path taken: from index 3 it leads to 2, although
            // the sheet came from 1.
            expectLog({"back 132", "kill 132", "set 133"});
            EXPECT_NE(pages[2]->m_hWnd, nullptr);
            // Cancel and the close command go through the sheet's own handler.
            sheet.PressButton(PSBTN_CANCEL);
            sheet.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
        },
        [&] {
            // One request from the button and one from SC_CLOSE. passCancel is false here, so both
            // end in the handler, and the log below has no "query" entry.
            EXPECT_EQ(sheet.cancelRequests, 2);
            EXPECT_EQ(sheet.GetActiveIndex(), 2);
            // A direct move logs only "kill" and "set"; no page is asked through "next" or "back".
            EXPECT_TRUE(sheet.SetActivePage(4));
            expectLog({"kill 133", "set 139"});
            sheet.SetWizardButtons(PSWIZB_DISABLEDFINISH);
        },
        [&] {
            HWND finish = ::GetDlgItem(hwnd, ID_WIZFINISH), next = ::GetDlgItem(hwnd, ID_WIZNEXT);
            EXPECT_TRUE(::IsWindowVisible(finish));
            EXPECT_FALSE(::IsWindowEnabled(finish));
            EXPECT_FALSE(::IsWindowVisible(next));
            // Moved to the sheet's corner, then enabled: a click on it finishes.
            RECT client{}, rc{};
            ::GetClientRect(hwnd, &client);
            ::GetWindowRect(finish, &rc);
            const int w = rc.right - rc.left, h = rc.bottom - rc.top;
            ::SetWindowPos(finish, nullptr, client.right - w - 10, client.bottom - h - 10, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            sheet.SetWizardButtons(PSWIZB_FINISH);
        },
        [&] {
            HWND finish = ::GetDlgItem(hwnd, ID_WIZFINISH);
            EXPECT_TRUE(::IsWindowEnabled(finish));
            WCHAR text[32]{};
            ::GetWindowTextW(finish, text, 32);
            // The caption given in OnInitDialog has to survive the button changes made since.
            EXPECT_EQ(std::u16string(text), u"Finish");
            RECT rc{};
            ::GetClientRect(finish, &rc);
            // The click is queued input, so the step message posted next may be handled first;
            // WindowProc then waits for the click.
            ClickIn(finish, rc.right / 2, rc.bottom / 2);
        },
    };
    // The framework reports the button's id, where PropertySheetW itself returns 1 for a finished
    // sheet.
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(sheet.step, sheet.steps.size());
    // Finishing does not deactivate the page first: no "kill 139" comes before it.
    EXPECT_EQ(log, std::vector<std::string>{"finish 139"});
    EXPECT_LE(sheet.dividerHeight, 3);
    EXPECT_GE(sheet.dividerHeight, 0);
    // A failed ASSERT only leaves its own step, so this count confirms that the column loop ran to
    // its end.
    EXPECT_EQ(autosizeChecked, 11);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    for (const auto& p : pages) EXPECT_EQ(p->m_hWnd, nullptr);
}

TEST_F(CommonControls, WizardCancelAsksThePageAndEndsWithCancel) {
    std::vector<std::string> log;
    WizardSheetWz sheet;
    sheet.passCancel = true;
    LoggingPageWz first(129, log), second(130, log);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    // Refused before any page is made, hence the empty log. The same sheet object can be run again
    // once wizard mode is set.
    EXPECT_EQ(sheet.DoModal(), -1);  // only wizards are made
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_TRUE(log.empty());
    sheet.SetWizardMode();
    // Called before the window exists, this picks the page the sheet opens on. With two pages,
    // index 2 is out of range.
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_FALSE(sheet.SetActivePage(2));
    sheet.steps = {
        [&] {
            // Here the log is compared without being emptied, so the check at the end sees the
            // whole sequence.
            EXPECT_EQ(log, std::vector<std::string>{"set 130"});
            second.refuseCancel = true;
            sheet.PressButton(PSBTN_CANCEL);
        },
        [&] {
            EXPECT_EQ(sheet.GetActiveIndex(), 1);
            second.refuseCancel = false;
            // Esc in a page's control reaches the sheet's dialog manager, which presses Cancel.
            ::SetFocus(::GetDlgItem(second.m_hWnd, 1011));
            zuvo::ui::headless::KeyPress(VK_ESCAPE);
        },
    };
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // One request from the pressed button and one from Esc; both reach the same handler and are
    // passed on.
    EXPECT_EQ(sheet.cancelRequests, 2);
    // Only the page that was made hears of the cancel.
    EXPECT_EQ(log, (std::vector<std::string>{"set 130", "query 130", "query 130", "reset 130"}));
}

}  // namespace
}  // namespace zuvo::test
