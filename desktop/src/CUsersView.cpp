#include "CUsersView.h"

#include "SGuiUserInfo.h"
#include "CMainDlg.h"
#include "CZuvoApp.h"
#include "zuvo/resources/LangIds.h"

CUsersView::CUsersView() : CBaseForm(IDD_609, 0, 0xFFFFFF) {}

CUsersView::~CUsersView() = default;

void CUsersView::OnHeaderCollapsed(bool collapsed, const CRect& rc, int headerHeight) {
    m_Place.OnHeader(*this, collapsed, rc, headerHeight);
}

void CUsersView::OnBrowserStripShown(bool shown, const CRect& rc) {
    m_Place.OnStrip(*this, shown, rc, g_pMainDlg ? g_pMainDlg->GetBannerGap() : 0);
}

UINT CUsersView::GetUserDirectionIcon(const CRefCountPtr<SGuiUserInfo>&) { return 0; }

CString CUsersView::GetUserDistanceText(const CRefCountPtr<SGuiUserInfo>&) { return CString(); }
