#include "CWiFiHelpView.h"

#include "CMainDlg.h"
#include "CZuvoApp.h"
#include "zuvo/resources/LangIds.h"

CWiFiHelpView::CWiFiHelpView() : CBaseForm(IDD_1744, 0, 0xFFFFFF) {}

CWiFiHelpView::~CWiFiHelpView() = default;

bool CWiFiHelpView::IsWiFiHelpNeeded() { return false; }

void CWiFiHelpView::OnHeaderCollapsed(bool collapsed, const CRect& rc, int headerHeight) {
    m_Place.OnHeader(*this, collapsed, rc, headerHeight);
}

void CWiFiHelpView::OnBrowserStripShown(bool shown, const CRect& rc) {
    m_Place.OnStrip(*this, shown, rc, g_pMainDlg ? g_pMainDlg->GetBannerGap() : 0);
}
