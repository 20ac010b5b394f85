#include "CUsersView.h"

#include "SGuiUserInfo.h"
#include "zuvo/resources/LangIds.h"

CUsersView::CUsersView() : CBaseForm(IDD_609, 0, 0xFFFFFF) {}

CUsersView::~CUsersView() = default;

void CUsersView::OnHeaderCollapsed(bool, const CRect&, int) {}

void CUsersView::OnBrowserStripShown(bool, const CRect&) {}

UINT CUsersView::GetUserDirectionIcon(const CRefCountPtr<SGuiUserInfo>&) { return 0; }

CString CUsersView::GetUserDistanceText(const CRefCountPtr<SGuiUserInfo>&) { return CString(); }
