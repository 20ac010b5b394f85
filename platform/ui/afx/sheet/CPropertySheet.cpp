/*
 * Runs a property sheet or wizard as a modal dialog, built from a modeless system sheet and a
 * message loop of its own. DoModal writes one PROPSHEETPAGEW per page with the page object in
 * lParam, and PageProc reads it back to join the new window to that object. From then on the
 * sheet's PSN_ notifications reach the page's OnNotify, which turns the virtual methods' answers
 * into result codes. The page to show is kept in m_psh.nStartPage until the window exists and is
 * handled by PSM_ messages afterwards.
 */
#include "platform/ui/afx/CPropertySheet.h"

#include "AfxState.h"
#include "platform/ui/User.h"
#include "platform/ui/afx/AfxResources.h"
#include "platform/ui/afx/CWinThread.h"

// ---- CPropertyPage ----

CPropertyPage::CPropertyPage(UINT templateId) : CPropertyPage(MAKEINTRESOURCEW(templateId)) {}

CPropertyPage::CPropertyPage(LPCWSTR templateName) : CDialog(templateName) {
    m_psp.dwSize = sizeof m_psp;
    // Keeps the pointer, not a copy, so a template given by name must stay valid until DoModal has
    // run.
    m_psp.pszTemplate = templateName;
}

INT_PTR CPropertyPage::PageProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    if (msg != WM_INITDIALOG) return FALSE;
    const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* page = psp != nullptr ? reinterpret_cast<CPropertyPage*>(psp->lParam) : nullptr;
    if (page == nullptr) return TRUE;
    // Joining comes before OnInitDialog, which needs m_hWnd to reach the page's controls. A page
    // that already has its window is not joined twice.
    if (page->m_hWnd == nullptr) page->SubclassWindow(hwnd);
    return page->OnInitDialog();
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
BOOL CPropertyPage::OnKillActive() { return TRUE; }
// For Back and Next, 0 lets the wizard move and -1 keeps it on the page.
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
void CPropertyPage::OnReset() { OnCancel(); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Only the sheet, which is the page's parent, sends PSN_ codes. Notifications from the page's
    // own controls go the ordinary way, even if a code happens to be equal.
    if (header == nullptr || header->hwndFrom != ::GetParent(m_hWnd)) return CDialog::OnNotify(wParam, lParam, result);
    LRESULT answer = 0;
    switch (header->code) {
    case PSN_SETACTIVE: answer = OnSetActive() ? 0 : -1; break;
    // The sheet's sense is the reverse of the method's: FALSE from OnKillActive becomes TRUE,
    // which keeps the page active. PSN_SETACTIVE differs again and refuses with -1.
    case PSN_KILLACTIVE: answer = OnKillActive() ? FALSE : TRUE; break;
    case PSN_WIZBACK: answer = OnWizardBack(); break;
    case PSN_WIZNEXT: answer = OnWizardNext(); break;
    case PSN_WIZFINISH: answer = OnWizardFinish() ? FALSE : TRUE; break;
    case PSN_QUERYCANCEL: answer = OnQueryCancel() ? FALSE : TRUE; break;
    case PSN_RESET: OnReset(); break;
    default: return CDialog::OnNotify(wParam, lParam, result);
    }
    if (result != nullptr) *result = answer;
    return TRUE;
}

// Leaves keys untouched here, so that the sheet can treat itself and its page as one dialog in its
// own PreTranslateMessage.
BOOL CPropertyPage::PreTranslateMessage(MSG*) { return FALSE; }

// ---- CPropertySheet ----

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) : m_pParentWnd(parent) {
    m_strCaption.LoadString(captionId);
    m_psh.nStartPage = selectPage;
}

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption), m_pParentWnd(parent) {
    m_psh.nStartPage = selectPage;
}

// Null is ignored and the pointer is stored as is, so the page must outlive its use by the sheet.
// DoModal reads the list once, so a page added while the sheet is up doesn't appear in it.
void CPropertySheet::AddPage(CPropertyPage* page) {
    if (page != nullptr) m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[static_cast<size_t>(i)] == page) return i;
    return -1;
}

void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }

BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) return FALSE;
    if (m_hWnd == nullptr) {
        m_psh.nStartPage = static_cast<UINT>(index);
        return TRUE;
    }
    return SendMessage(PSM_SETCURSEL, static_cast<WPARAM>(index), 0) != 0 ? TRUE : FALSE;
}

// A page that isn't in the sheet gives index -1, which the other overload refuses with FALSE.
BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

int CPropertySheet::GetActiveIndex() const {
    if (m_hWnd == nullptr) return static_cast<int>(m_psh.nStartPage);
    const auto current = static_cast<WPARAM>(SendMessage(PSM_GETCURRENTPAGEHWND));
    return current != 0 ? static_cast<int>(SendMessage(PSM_HWNDTOINDEX, current)) : -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

// Posted, not sent, so a call from OnSetActive takes effect after the sheet has finished changing
// pages.
void CPropertySheet::SetWizardButtons(DWORD flags) { PostMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags)); }

void CPropertySheet::PressButton(int button) { PostMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0); }

void CPropertySheet::EndDialog(int result) {
    m_ended = true;
    m_endResult = result;
    // Wakes GetMessageW in DoModal; without a message the loop would not look at m_ended until
    // some other input came.
    if (m_hWnd != nullptr) PostMessage(WM_NULL);
}

BOOL CPropertySheet::OnInitDialog() { return static_cast<BOOL>(Default()); }

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hWnd != nullptr)
        return ::IsDialogMessageW(m_hWnd, msg);
    return FALSE;
}

namespace {

HWND MakeSheet(void* context) {
    // With PSH_MODELESS the return value is the window handle, or -1 on failure, which becomes
    // null for CreateJoined.
    const INT_PTR made = PropertySheetW(static_cast<const PROPSHEETHEADERW*>(context));
    return made == -1 ? nullptr : reinterpret_cast<HWND>(made);
}

}  // namespace

INT_PTR CPropertySheet::DoModal() {
    if (m_pages.empty() || m_hWnd != nullptr) return -1;
    HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (parent == nullptr)
        if (CWnd* main = AfxGetMainWnd(); main != nullptr && main != this) parent = main->m_hWnd;
    // The owner to disable must be a top-level window, so a child given as parent is replaced by
    // its root.
    HWND top = parent != nullptr ? ::GetAncestor(parent, GA_ROOT) : nullptr;

    m_records.clear();
    for (CPropertyPage* page : m_pages) {
        PROPSHEETPAGEW record = page->m_psp;
        record.dwSize = sizeof record;
        // Without this flag pszTemplate is read as a resource name or id instead of a template in
        // memory.
        record.dwFlags &= ~PSP_DLGINDIRECT;
        record.hInstance = AfxFindResourceHandle(record.pszTemplate, RT_DIALOG);
        record.pfnDlgProc = &CPropertyPage::PageProc;
        record.lParam = reinterpret_cast<LPARAM>(page);
        m_records.push_back(record);
    }
    PROPSHEETHEADERW header = m_psh;
    header.dwSize = sizeof header;
    // Modeless creation returns at once, which leaves the loop to this method. Clearing
    // PSH_USEPSTARTPAGE makes the sheet read nStartPage, which shares its storage with a page
    // name.
    header.dwFlags = (header.dwFlags | PSH_PROPSHEETPAGE | PSH_MODELESS) & ~PSH_USEPSTARTPAGE;
    header.hwndParent = top;
    if (header.hInstance == nullptr) header.hInstance = AfxGetResourceHandle();
    if (header.pszCaption == nullptr && !m_strCaption.IsEmpty()) header.pszCaption = m_strCaption;
    header.nPages = static_cast<UINT>(m_records.size());
    // Taken once the vector is complete, since a further push_back could move the records.
    header.ppsp = m_records.data();

    // An owner that was already disabled, for instance by another modal dialog, is left so at the
    // end.
    const bool enableTop = top != nullptr && ::IsWindowEnabled(top);
    if (enableTop) ::EnableWindow(top, FALSE);
    // Reset before creation, so an EndDialog called from OnInitDialog still counts and the loop is
    // skipped.
    m_ended = false;
    INT_PTR result = -1;
    if (zuvo::afx::CreateJoined(this, &MakeSheet, &header) != nullptr) {
        MSG msg;
        // A modeless sheet reports no current page once OK or Cancel has finished it; the window
        // itself remains until it is destroyed.
        while (!m_ended && m_hWnd != nullptr && SendMessage(PSM_GETCURRENTPAGEHWND) != 0) {
            if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
                // The loop outside ends too: the quit goes on to it with its code.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                m_ended = true;
                m_endResult = -1;
                break;
            }
            CWinThread* thread = AfxGetThread();
            BOOL taken = thread != nullptr ? thread->PreTranslateMessage(&msg)
                                           : CWnd::WalkPreTranslateTree(nullptr, &msg);
            if (!taken) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        if (m_ended) result = m_endResult;
        else if (m_hWnd != nullptr) result = SendMessage(PSM_GETRESULT) > 0 ? ID_WIZFINISH : IDCANCEL;
        if (m_hWnd != nullptr)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // The owner is enabled before the sheet is destroyed, otherwise Windows could activate another
    // program's window.
    if (enableTop) ::EnableWindow(top, TRUE);
    if (top != nullptr && ::IsWindow(top)) ::SetActiveWindow(top);
    if (m_hWnd != nullptr) DestroyWindow();
    m_records.clear();
    return result;
}
