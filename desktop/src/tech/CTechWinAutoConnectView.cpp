#include "tech/CTechWinAutoConnectView.h"

#include "CAutoConnectListReport.h"
#include "tech/TechPageSupport.h"
#include "zuvo/resources/LangIds.h"

namespace {

constexpr NTechPage::SColumn kAutoConnectColumns[] = {{u"SSID", 50}};

}  // namespace

CTechWinAutoConnectView::CTechWinAutoConnectView() : CBaseForm(IDD_595) {}

CTechWinAutoConnectView::~CTechWinAutoConnectView() = default;

void CTechWinAutoConnectView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (first) NTechPage::SetupList(*this, m_List, IDC_1621, kAutoConnectColumns, 1);
}

void CTechWinAutoConnectView::UpdateAutoConnectList(const CAutoConnectListReport* report) {
    if (!report || !m_List.m_hWnd) return;
    const int mark = m_List.GetSelectionMark();
    const bool remember = mark >= 0 && mark < m_List.GetItemCount();
    const CString remembered = remember ? m_List.GetItemText(mark, 0) : CString();
    m_List.DeleteAllItems();
    m_List.SetSelectionMark(-1);
    int select = -1;
    int row = 0;
    for (const std::string& name : report->m_list) {
        const std::u16string shown = NTechPage::ShownSsid(name);
        m_List.InsertItem(row, shown.c_str());
        if (remember && select < 0 && remembered.Str() == shown) select = row;
        ++row;
    }
    if (select >= 0) {
        m_List.SetItemState(select, LVIS_SELECTED, LVIS_SELECTED);
        m_List.SetSelectionMark(select);
    }
    NTechPage::AutoSize(m_List, 1);
}
