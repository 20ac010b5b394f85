#include "tech/CTechDriverResView.h"

#include "CDrvResReport.h"
#include "tech/TechPageSupport.h"
#include "zuvo/resources/LangIds.h"

namespace {

constexpr NTechPage::SColumn kDriverColumns[CTechDriverResView::COLUMNS] = {
    {u"AO", 50}, {u"SSID", 50}, {u"Start Time", 50}, {u"Overall Time", 50}, {u"Status", 50}, {u"Details", 50},
};

enum EDriverColumn { COL_AO = 0, COL_SSID = 1, COL_START = 2, COL_OVERALL = 3, COL_STATUS = 4, COL_DETAILS = 5 };

// By the report's state.
enum EDriverState : unsigned {
    STATE_START = 0,
    STATE_SSID = 1,
    STATE_DETAILS = 2,
    STATE_SSID_AND_DETAILS = 3,
    STATE_END = 4,
};

constexpr const WCHAR* kActionNames[] = {u"Scan", u"F1 Connect", u"F3 DHCP"};

std::u16string SsidText(const CDrvResReport& report) { return NTechPage::ShownSsid(report.GetSSID().GetAsStdString()); }

std::u16string DetailsText(const CDrvResReport& report) { return NTechPage::Shown(report.GetDetails().c_str()); }

}  // namespace

CTechDriverResView::CTechDriverResView() : CBaseForm(IDD_622) {}

CTechDriverResView::~CTechDriverResView() = default;

void CTechDriverResView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (first) NTechPage::SetupList(*this, m_List, IDC_1621, kDriverColumns, COLUMNS);
}

void CTechDriverResView::AddDriverResEvent(const CDrvResReport* report) {
    if (!report || !m_List.m_hWnd) return;
    const unsigned state = report->GetReportType();
    const int last = m_List.GetItemCount() - 1;
    switch (state) {
    case STATE_START: {
        NTechPage::CFollowEnd follow(m_List);
        while (m_List.GetItemCount() >= ROW_LIMIT) follow.DeleteFirstRow();
        const int row = m_List.GetItemCount();
        m_List.InsertItem(row, NTechPage::NameOrNumber(kActionNames, report->GetAOID()).GetString());
        m_List.SetItemText(row, COL_SSID, SsidText(*report).c_str());
        m_List.SetItemText(row, COL_START, NTechPage::Shown(report->GetTime()).c_str());
        m_List.SetItemText(row, COL_DETAILS, DetailsText(*report).c_str());
        follow.Done();
        break;
    }
    case STATE_SSID:
    case STATE_DETAILS:
    case STATE_SSID_AND_DETAILS:
        // A step of an action whose start the page never saw has no row.
        if (last < 0) break;
        if (state != STATE_DETAILS) m_List.SetItemText(last, COL_SSID, SsidText(*report).c_str());
        if (state != STATE_SSID) m_List.SetItemText(last, COL_DETAILS, DetailsText(*report).c_str());
        break;
    case STATE_END: {
        if (last < 0) break;
        CString overall;
        overall.Format(u"%u", report->GetAOTime());
        m_List.SetItemText(last, COL_OVERALL, overall.GetString());
        m_List.SetItemText(last, COL_STATUS, report->GetStatus() != 0 ? u"Failed" : u"OK");
        break;
    }
    default: break;
    }
    NTechPage::AutoSize(m_List, COLUMNS);
}
