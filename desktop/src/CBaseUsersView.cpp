/*
 * Passes sort requests to its own list and lets the base draw only once.
 */
#include "CBaseUsersView.h"

CBaseUsersView::CBaseUsersView(UINT templateId) : CBaseForm(templateId, 0, BACK_COLOUR) {}

CBaseUsersView::~CBaseUsersView() = default;

void CBaseUsersView::ApplyUsersSort() { m_BaseList.ReloadSortMode(); }

void CBaseUsersView::OnDraw(CDC* dc) {
    if (IsFirstDraw()) CBaseForm::OnDraw(dc);
}
