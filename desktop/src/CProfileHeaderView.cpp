#include "CProfileHeaderView.h"

#include "zuvo/resources/LangIds.h"

CProfileHeaderView::CProfileHeaderView() : CBaseForm(IDD_591, 0, 0xFFFFFF) {}

CProfileHeaderView::~CProfileHeaderView() = default;

void CProfileHeaderView::Update(const WCHAR*) {}

void CProfileHeaderView::OnLinkClicked(UINT) {}
