#include "tech/CTechWinProtocolView.h"

#include "CIPAddr.h"
#include "CProtocolReport.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Gdi.h"
#include "tech/TechPageSupport.h"
#include "zuvo/resources/LangIds.h"

namespace {

constexpr NTechPage::SColumn kProtocolColumns[CTechWinProtocolView::COLUMNS] = {
    {u"ID", 50},
    {u"State", 50},
    {u"Result", 50},
    {u"Connect Time", 50},
    {u"Data Received Time", 50},
    {u"OverAll Time", 50},
    {u"Bytes sent", 50},
    {u"Bytes received", 50},
    {u"Address", 50},
    {u"ReceivedSetCookie", 50},
    {u"Start Time", 50},
};

enum EProtocolColumn {
    COL_ID = 0,
    COL_STATE = 1,
    COL_RESULT = 2,
    COL_CONNECT = 3,
    COL_DATA_RECEIVED = 4,
    COL_OVERALL = 5,
    COL_SENT = 6,
    COL_RECEIVED = 7,
    COL_ADDRESS = 8,
    COL_COOKIE = 9,
    COL_START = 10,
};

// Results of a connected state that ask the engine for more than the state.
constexpr WORD kRestartCcmpResult = 72;
constexpr WORD kResendTopologyResult = 73;

struct SResultName {
    WORD result;
    const WCHAR* name;
};
// A finished exchange's result; any other is "Failed".
constexpr SResultName kResults[] = {
    {0, u"OK"},           {2, u"Canceled"},    {3, u"Timeout"},    {4, u"Param Error"},
    {48, u"Con Timeout"}, {49, u"Not a CCMP"}, {50, u"Not a CAP"},
};

const WCHAR* ResultName(WORD result) {
    for (const SResultName& entry : kResults)
        if (entry.result == result) return entry.name;
    return u"Failed";
}

std::u16string CookieText(const CProtocolReport& report) {
    return NTechPage::Shown(report.GetReceivedSetCookie().c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CTechWinProtocolView, CBaseForm)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTechWinProtocolView::CTechWinProtocolView() : CBaseForm(IDD_605) {}

HBRUSH CTechWinProtocolView::OnCtlColor(CDC* dc, CWnd* ctl, UINT ctlColor) {
    // The read-only line above the list is white, as the page and its list
    // are; a read-only edit would take the dialogs' grey.
    if (ctl && ctl->m_hWnd && ctl->m_hWnd == m_Edit.m_hWnd) {
        dc->SetBkColor(RGB(255, 255, 255));
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    return CBaseForm::OnCtlColor(dc, ctl, ctlColor);
}

CTechWinProtocolView::~CTechWinProtocolView() = default;

std::u16string CTechWinProtocolView::GetRequestName(unsigned) const { return {}; }

void CTechWinProtocolView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (!first) return;
    NTechPage::SetupList(*this, m_List, IDC_1623, kProtocolColumns, COLUMNS);
    SubClass(m_Edit, IDC_1624);
    if (m_Edit.m_hWnd) SetAutoWidth(m_Edit);
}

void CTechWinProtocolView::SetCell(int row, int column, const std::u16string& text) {
    m_List.SetItemText(row, column, text.c_str());
}

void CTechWinProtocolView::SetNumber(int row, int column, DWORD value) {
    CString text;
    text.Format(u"%u", value);
    m_List.SetItemText(row, column, text.GetString());
}

void CTechWinProtocolView::AddProtocolEvent(const CProtocolReport* report) {
    if (!report || !m_List.m_hWnd) return;
    const unsigned state = report->GetState();
    if (state > REPORT_STATE_FINISHED) return;
    const DWORD boot = report->GetBootTime();
    const std::u16string stateName = CProtocolReport::StateStrings[state];

    if (state == REPORT_STATE_CONNECTING) {
        NTechPage::CFollowEnd follow(m_List);
        while (m_List.GetItemCount() > ROW_LIMIT - 1) follow.DeleteFirstRow();
        const int row = m_List.GetItemCount();
        CString id, address;
        id.Format(u"%s(%u)", NTechPage::Shown(GetRequestName(report->GetID())).c_str(), report->GetID());
        // At the start the size fields carry the server's address and port.
        address.Format(u"%s (%u)", CIPAddr(static_cast<UINT64>(report->GetDataSize())).ToString().c_str(),
                       report->GetExpectedLen());
        m_List.InsertItem(row, id.GetString());
        SetCell(row, COL_STATE, stateName);
        SetCell(row, COL_ADDRESS, address.Str());
        SetCell(row, COL_COOKIE, CookieText(*report));
        SetCell(row, COL_START, NTechPage::Shown(report->GetTime()));
        m_nBytesSent = 0;
        m_nBytesReceived = 0;
        m_nStartTime = boot;
        follow.Done();
        return;
    }

    // Every later state belongs to the exchange in the last row.
    const int row = m_List.GetItemCount() - 1;
    if (row < 0) return;
    const DWORD elapsed = boot - m_nStartTime;
    switch (state) {
    case REPORT_STATE_CONNECTED:
        if (report->GetResult() == kRestartCcmpResult) SetCell(row, COL_STATE, u"Restart CCMP required");
        else if (report->GetResult() == kResendTopologyResult) SetCell(row, COL_STATE, u"Re-send Topology required");
        else SetCell(row, COL_STATE, stateName);
        SetNumber(row, COL_CONNECT, elapsed);
        break;
    case REPORT_STATE_SENDING:
        SetCell(row, COL_STATE, stateName);
        m_nBytesSent = NTechPage::SaturatingAdd(m_nBytesSent, report->GetDataSize());
        SetNumber(row, COL_SENT, m_nBytesSent);
        break;
    case REPORT_STATE_RECEIVING: {
        SetCell(row, COL_STATE, stateName);
        // Until the first bytes arrive the time is that of the last attempt.
        if (m_nBytesReceived == 0) SetNumber(row, COL_DATA_RECEIVED, elapsed);
        m_nBytesReceived = NTechPage::SaturatingAdd(m_nBytesReceived, report->GetDataSize());
        CString received;
        received.Format(u"%u/%u", m_nBytesReceived, report->GetExpectedLen());
        SetCell(row, COL_RECEIVED, received.Str());
        SetCell(row, COL_COOKIE, CookieText(*report));
        break;
    }
    case REPORT_STATE_CANCELED:
        SetCell(row, COL_STATE, stateName);
        SetNumber(row, COL_OVERALL, elapsed);
        NTechPage::AutoSize(m_List, COLUMNS);
        break;
    case REPORT_STATE_FINISHED:
        SetCell(row, COL_STATE, stateName);
        SetNumber(row, COL_OVERALL, elapsed);
        SetCell(row, COL_RESULT, ResultName(report->GetResult()));
        NTechPage::AutoSize(m_List, COLUMNS);
        break;
    default: break;
    }
}
