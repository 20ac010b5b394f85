#include "CListDlg.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"

BEGIN_MESSAGE_MAP(CListDlg, CDialogBox)
    ON_COMMAND(CListDlg::IDC_APPLY, &CListDlg::OnApply)
    ON_MESSAGE(CBaseForm::WM_FORM_TAB, &CListDlg::OnPageTab)
END_MESSAGE_MAP()

CListDlg::CListDlg(UINT templateId, CWnd* parent, UINT bottomBitmapId, COLORREF buttonColour)
    : CDialogBox(templateId, parent, bottomBitmapId),
      m_OK(buttonColour),
      m_Cancel(buttonColour),
      m_Apply(buttonColour) {}

CListDlg::~CListDlg() = default;

BOOL CListDlg::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SubClass(m_OK, IDOK);
    SubClass(m_Cancel, IDCANCEL);
    SubClass(m_Apply, IDC_APPLY);
    SubClass(m_List, IDC_PAGE_LIST);
    SubClass(m_Placeholder, IDC_PAGE_PLACE);
    m_List.SetListHandler(this);
    if (m_Placeholder.m_hWnd) {
        m_FormRect = GetCtrlRect(m_Placeholder);
        m_Placeholder.ShowWindow(SW_HIDE);
    }
    CreateForms();
    return FALSE;
}

void CListDlg::OnOK() {
    if (!SaveAllForms()) return;
    ApplyChanges();
    CDialogBox::OnOK();
}

void CListDlg::OnApply() {
    if (SaveAllForms()) ApplyChanges();
}

LRESULT CListDlg::OnPageTab(WPARAM wParam, LPARAM lParam) {
    // The page list posts the same message; the dialog's own Tab handling
    // has already moved the focus on from it. A page hands the focus on.
    if (m_pCurrentForm && reinterpret_cast<WPARAM>(m_pCurrentForm) == wParam)
        m_pCurrentForm->LeaveByTab(lParam == CBaseForm::TAB_BACKWARD);
    return 0;
}

void CListDlg::ApplyChanges() {}

bool CListDlg::SaveAllForms() { return true; }
