#include "CBaseWizard.h"

#include "NResMan.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

namespace {

// The line under the page area: this far below it, this thick.
constexpr int kLineGap = 2;
constexpr int kLineWidth = 3;
constexpr COLORREF kWhite = 0xFFFFFF;

}  // namespace

BEGIN_MESSAGE_MAP(CBaseWizard, CDialogBox)
    ON_COMMAND(CBaseWizard::IDC_NEXT, &CBaseWizard::MoveNext)
    ON_COMMAND(CBaseWizard::IDC_BACK, &CBaseWizard::MoveBack)
    ON_MESSAGE(CBaseForm::WM_FORM_TAB, &CBaseWizard::OnPageTab)
END_MESSAGE_MAP()

CBaseWizard::CBaseWizard(UINT templateId, UINT headerBitmapId, CWnd* parent)
    : CDialogBox(templateId, parent, 0), m_nHeaderBitmapId(headerBitmapId) {}

CBaseWizard::~CBaseWizard() = default;

BOOL CBaseWizard::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SubClass(m_Back, IDC_BACK);
    SubClass(m_PageArea, IDC_PAGE_AREA);
    SubClass(m_Cancel, IDCANCEL);
    SubClass(m_Next, IDC_NEXT);
    if (::GetDlgItem(m_hWnd, IDC_HEADER)) {
        SubClass(m_Header, IDC_HEADER);
        m_Header.SetBitmap(m_nHeaderBitmapId, true, true);
    }
    SetNextText(NEXT_TEXT);
    CreateViews(m_PageArea.m_hWnd ? GetCtrlRect(m_PageArea) : CRect(0, 0, 0, 0));
    if (m_nPageCount == 0) {
        if (m_Back.m_hWnd) m_Back.ShowWindow(SW_HIDE);
        if (m_Next.m_hWnd) m_Next.ShowWindow(SW_HIDE);
    } else if (m_nPageCount == 1) {
        if (m_Back.m_hWnd) m_Back.ShowWindow(SW_HIDE);
        SetNextText(FINISH_TEXT);
    } else if (m_Back.m_hWnd) {
        // Nothing lies before the first page.
        m_Back.EnableWindow(FALSE);
    }
    return TRUE;
}

void CBaseWizard::AddForm(CBaseForm* page) {
    if (!page) return;
    m_Pages.Add(page);
    ++m_nPageCount;
}

CBaseForm* CBaseWizard::GetPage(int index) const {
    if (index < 0 || index >= m_nPageCount) return nullptr;
    return static_cast<CBaseForm*>(m_Pages.GetAt(index));
}

void CBaseWizard::ShowPage(int index, int show) {
    CBaseForm* page = GetPage(index);
    if (!page || !page->m_hWnd) return;
    if (show == SW_HIDE) {
        page->ShowWindow(SW_HIDE);
        return;
    }
    // Above the page area, which only marks where the pages go.
    ::SetWindowPos(page->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CBaseWizard::SetNextText(UINT stringId) {
    if (!m_Next.m_hWnd) return;
    // The same caption again would only repaint the button.
    const CString text = NResMan::LoadResString(stringId);
    CString shown;
    m_Next.GetWindowText(shown);
    if (shown != text) m_Next.SetWindowText(text.GetString());
}

void CBaseWizard::CreateViews(const CRect&) {
    for (int i = 0; i < m_nPageCount; ++i) ShowPage(i, i == 0 ? SW_SHOW : SW_HIDE);
    m_nCurrent = 0;
}

bool CBaseWizard::CanMoveBack() { return m_nCurrent != 0; }

bool CBaseWizard::CanMoveNext() { return m_nCurrent + 1 < m_nPageCount; }

void CBaseWizard::MoveNext() {
    if (CanMoveNext()) {
        ShowPage(m_nCurrent, SW_HIDE);
        ++m_nCurrent;
        ShowPage(m_nCurrent, SW_SHOW);
        if (m_nCurrent == m_nPageCount - 1) SetNextText(FINISH_TEXT);
        if (m_Back.m_hWnd) m_Back.EnableWindow(TRUE);
        return;
    }
    // Next on the last page ends the wizard without the pages' SaveChanges.
    if (m_nPageCount > 0 && m_nCurrent == m_nPageCount - 1) EndDialog(IDOK);
}

void CBaseWizard::MoveBack() {
    if (!CanMoveBack()) return;
    ShowPage(m_nCurrent, SW_HIDE);
    --m_nCurrent;
    ShowPage(m_nCurrent, SW_SHOW);
    SetNextText(NEXT_TEXT);
    if (m_Back.m_hWnd) m_Back.EnableWindow(m_nCurrent != 0);
}

void CBaseWizard::MoveToForm(CBaseForm* page, UINT captionId) {
    for (int i = 0; page && i < m_nPageCount; ++i) {
        if (GetPage(i) != page) continue;
        ShowPage(m_nCurrent, SW_HIDE);
        m_nCurrent = i;
        ShowPage(m_nCurrent, SW_SHOW);
        SetNextText(m_nCurrent == m_nPageCount - 1 ? FINISH_TEXT : NEXT_TEXT);
        if (m_Back.m_hWnd) m_Back.EnableWindow(m_nCurrent != 0);
        break;
    }
    if (captionId != 0) SetCaption(captionId);
}

BOOL CBaseWizard::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // Enter presses the button that has the focus, never the default one.
        HWND focus = ::GetFocus();
        if (focus && focus == m_Next.m_hWnd) MoveNext();
        else if (focus && focus == m_Back.m_hWnd) MoveBack();
        else if (focus && focus == m_Cancel.m_hWnd) OnCancel();
        return TRUE;
    }
    return CDialogBox::PreTranslateMessage(msg);
}

LRESULT CBaseWizard::OnPageTab(WPARAM wParam, LPARAM lParam) {
    // Only a page of this wizard is asked to give the focus on.
    for (int i = 0; i < m_nPageCount; ++i)
        if (CBaseForm* page = GetPage(i); page && reinterpret_cast<WPARAM>(page) == wParam)
            page->LeaveByTab(lParam == CBaseForm::TAB_BACKWARD);
    return 0;
}

void CBaseWizard::OnOK() {
    CDialogBox::OnOK();
    for (int i = 0; i < m_nPageCount; ++i)
        if (CBaseForm* page = GetPage(i)) page->SaveChanges();
}

void CBaseWizard::OnCancel() { CDialogBox::OnCancel(); }

BOOL CBaseWizard::OnEraseBkgnd(CDC* dc) {
    if (!dc) return FALSE;
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kWhite);
    if (m_PageArea.m_hWnd) {
        const CRect area = GetCtrlRect(m_PageArea);
        dc->FillSolidRect(&area, kWhite);
    }
    DrawBorderFrame(dc);
    return TRUE;
}

void CBaseWizard::OnPaint() {
    CDialogBox::OnPaint();
    if (!m_PageArea.m_hWnd) return;
    const CRect area = GetCtrlRect(m_PageArea);
    CClientDC dc(this);
    dc.FillSolidRect(0, area.bottom + kLineGap, area.right, kLineWidth, LINE_COLOR);
}
