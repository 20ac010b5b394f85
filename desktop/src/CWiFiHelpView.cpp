#include "CWiFiHelpView.h"

#include "zuvo/resources/LangIds.h"

CWiFiHelpView::CWiFiHelpView() : CBaseForm(IDD_1744, 0, 0xFFFFFF) {}

CWiFiHelpView::~CWiFiHelpView() = default;

bool CWiFiHelpView::IsWiFiHelpNeeded() { return false; }

void CWiFiHelpView::OnHeaderCollapsed(bool, const CRect&, int) {}

void CWiFiHelpView::OnBrowserStripShown(bool, const CRect&) {}
