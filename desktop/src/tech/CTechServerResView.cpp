#include "tech/CTechServerResView.h"

#include "CCMPReqStrings.h"
#include "CServerResReport.h"
#include "tech/TechPageSupport.h"
#include "zuvo/resources/LangIds.h"

namespace {

constexpr NTechPage::SColumn kServerColumns[] = {
    {u"Command", 50}, {u"Time", 50}, {u"Detail", 50}, {u"Is Logged", 50}, {u"Pas Flag", 50}, {u"Status", 50},
};
constexpr int kAutoSizedColumns = 5;

// By the event's type.
enum EServerEvent : unsigned {
    EVENT_LOGIN_FLAG = 0,
    EVENT_PASS_FLAG = 1,
    EVENT_START_CCMP = 2,
    EVENT_END_CCMP = 3,
    EVENT_ADD_AO = 4,
    EVENT_CANCEL_CCMP = 5,
};

constexpr const WCHAR* kEventNames[] = {
    u"Change login flag", u"Change Pass ret flag", u"Start CCMP", u"End CCMP", u"Add AO", u"Cancel CCMP",
};

// The actions an "Add AO" event names by its data.
constexpr const WCHAR* kActionNames[] = {
    u"Connect report", u"Trip notify", u"AP Reg", u"Do Login", u"Password ret", u"Timer",
};

}  // namespace

CTechServerResView::CTechServerResView() : CBaseForm(IDD_621) {}

CTechServerResView::~CTechServerResView() = default;

void CTechServerResView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (first) NTechPage::SetupList(*this, m_List, IDC_1621, kServerColumns, 6);
}

void CTechServerResView::AddServerResEvent(const CServerResReport* report) {
    if (!report || !m_List.m_hWnd) return;
    const unsigned type = report->GetReportType();
    const DWORD data = report->GetData();
    CString detail;
    switch (type) {
    case EVENT_LOGIN_FLAG: m_nIsLogged = static_cast<int>(data); break;
    case EVENT_PASS_FLAG: m_nPassFlag = static_cast<int>(data); break;
    case EVENT_START_CCMP:
        // The library's table names the requests it knows; past it, the number.
        if (data < CCcmpReqStringTable::COUNT) detail.Format(u"CCMP: %s", CCMPReqStrings[data]);
        else detail.Format(u"CCMP: %u", data);
        break;
    case EVENT_ADD_AO: detail.Format(u"AO: %s", NTechPage::NameOrNumber(kActionNames, data).GetString()); break;
    case EVENT_CANCEL_CCMP: m_nStatus = -1; break;
    default: break;
    }

    NTechPage::CFollowEnd follow(m_List);
    while (m_List.GetItemCount() >= ROW_LIMIT) follow.DeleteFirstRow();
    const int row = m_List.GetItemCount();
    m_List.InsertItem(row, NTechPage::NameOrNumber(kEventNames, type).GetString());
    m_List.SetItemText(row, 1, NTechPage::Shown(report->GetTime()).c_str());
    m_List.SetItemText(row, 2, detail.GetString());
    CString number;
    number.Format(u"%d", m_nIsLogged);
    m_List.SetItemText(row, 3, number.GetString());
    number.Format(u"%d", m_nPassFlag);
    m_List.SetItemText(row, 4, number.GetString());
    follow.Done();
    NTechPage::AutoSize(m_List, kAutoSizedColumns);
}
