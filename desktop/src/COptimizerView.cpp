#include "COptimizerView.h"

#include "zuvo/resources/LangIds.h"

COptimizerView::COptimizerView() : CBaseForm(IDD_106, 0, 0xFFFFFF) {}

COptimizerView::~COptimizerView() = default;

void COptimizerView::ShowSpotsView() {
    if (m_hWnd) ShowWindow(SW_SHOW);
}

void COptimizerView::SetDetailsExpanded(bool, const CRect&, int) {}

void COptimizerView::SetBrowserShown(bool, const CRect&) {}

void COptimizerView::SetModeButtons(bool) {}

void COptimizerView::FocusList() {
    if (m_hWnd && IsWindowVisible()) SetFocus();
}
