#include "COptimizerView.h"

#include "zuvo/resources/LangIds.h"

COptimizerView::COptimizerView() : CBaseForm(IDD_106, 0, 0xFFFFFF) {}

COptimizerView::~COptimizerView() = default;

void COptimizerView::ShowSpotsView() {
    if (m_hWnd) ShowWindow(SW_SHOW);
}

void COptimizerView::SetDetailsExpanded(bool headerCollapsed, const CRect& rc, int headerHeight) {
    m_Place.OnHeader(*this, headerCollapsed, rc, headerHeight);
}

void COptimizerView::SetBrowserShown(bool shown, const CRect& rc, int height) {
    m_Place.OnStrip(*this, shown, rc, height);
}

void COptimizerView::SetModeButtons(bool) {}

void COptimizerView::FocusList() {
    if (m_hWnd && IsWindowVisible()) SetFocus();
}
