#include "CLoginHeaderView.h"

#include "zuvo/resources/LangIds.h"

CLoginHeaderView::CLoginHeaderView() : CBaseForm(IDD_587, 0, 0xFFFFFF) {}

CLoginHeaderView::~CLoginHeaderView() = default;

void CLoginHeaderView::FillEmailList() {}

void CLoginHeaderView::FillLoginFields() {}

bool CLoginHeaderView::Validate(bool) { return false; }

void CLoginHeaderView::Login() {}

void CLoginHeaderView::SendLogin() {}

void CLoginHeaderView::OnEnter() {}

void CLoginHeaderView::LoginAsGuest() {}

void CLoginHeaderView::LoginWith(const WCHAR*, const WCHAR*) {}

void CLoginHeaderView::SetFields(const WCHAR*, const WCHAR*) {}

void CLoginHeaderView::RememberEmail() {}

void CLoginHeaderView::EnableLoginControls(bool) {}

void CLoginHeaderView::SaveCheckBoxes() {}

void CLoginHeaderView::ClearPassword() {}

void CLoginHeaderView::OnLinkClicked(UINT) {}
