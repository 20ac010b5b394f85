#include "tech/CTechLinePage.h"

#include "CBaseReport.h"
#include "tech/TechPageSupport.h"
#include "zuvo/resources/LangIds.h"

CTechLinePage::CTechLinePage(UINT templateId, int descriptionWidth)
    : CBaseForm(templateId), m_nDescriptionWidth(descriptionWidth) {}

CTechLinePage::~CTechLinePage() = default;

void CTechLinePage::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (!first) return;
    const NTechPage::SColumn columns[] = {{u"Time", 50}, {u"Description", m_nDescriptionWidth}};
    NTechPage::SetupList(*this, m_List, IDC_1621, columns, 2);
}

void CTechLinePage::AddLine(const CBaseReport& report, const WCHAR* description) {
    if (!m_List.m_hWnd) return;
    NTechPage::CFollowEnd follow(m_List);
    while (m_List.GetItemCount() >= ROW_LIMIT) follow.DeleteFirstRow();
    const int row = m_List.GetItemCount();
    m_List.InsertItem(row, NTechPage::Shown(report.GetTime()).c_str());
    m_List.SetItemText(row, 1, NTechPage::Shown(description).c_str());
    follow.Done();
    NTechPage::AutoSize(m_List, 2);
}
