#include "CLocationMapDlg.h"

BEGIN_MESSAGE_MAP(CLocationMapDlg, CDialogBox)
    ON_BN_CLICKED(CLocationMapDlg::IDC_ZOOM_IN, &CLocationMapDlg::ZoomIn)
    ON_BN_CLICKED(CLocationMapDlg::IDC_ZOOM_OUT, &CLocationMapDlg::ZoomOut)
END_MESSAGE_MAP()

CLocationMapDlg::CLocationMapDlg(CWnd* parent, const std::map<UINT, CGraphicGroup>* groups)
    : CDialogBox(TEMPLATE_ID, parent, 0), m_View(groups) {}

CLocationMapDlg::~CLocationMapDlg() {
    if (m_OnGone) {
        const std::function<void()> gone = std::move(m_OnGone);
        m_OnGone = nullptr;
        gone();
    }
    if (m_View.m_hWnd) m_View.DestroyWindow();
}

BOOL CLocationMapDlg::OnInitDialog() {
    CDialogBox::OnInitDialog();
    SubClass(m_Place, IDC_PLACE);
    SubClass(m_Edit, IDC_EDIT);
    SubClass(m_ZoomIn, IDC_ZOOM_IN);
    SubClass(m_ZoomOut, IDC_ZOOM_OUT);
    m_Place.ShowWindow(SW_HIDE);
    // The field has nothing to show on this map.
    m_Edit.Hide();
    if (m_View.Create(this, GetCtrlRect(m_Place))) {
        m_View.ShowWindow(SW_SHOW);
        // The view's first draw sets it up.
        m_View.SendMessage(WM_PAINT);
    }
    return FALSE;
}

void CLocationMapDlg::ZoomIn() { m_View.ZoomIn(); }

void CLocationMapDlg::ZoomOut() { m_View.ZoomOut(); }

// The map is kept for the next request: closing it hides it.
void CLocationMapDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CLocationMapDlg::OnOK() { ShowWindow(SW_HIDE); }
