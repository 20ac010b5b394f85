#include "tech/CTechWinAPSView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CAPListReport.h"
#include "GuiValueTables.h"
#include "tech/TechPageSupport.h"
#include "zuvo/resources/LangIds.h"

namespace {

constexpr NTechPage::SColumn kColumns[CTechWinAPSView::COLUMNS] = {
    {u"SSID", 50},      {u"MAC", 50},         {u"CNR", 50},      {u"Access", 50}, {u"Enc", 50},
    {u"Type", 50},      {u"Info", 50},        {u"Category", 50}, {u"Login", 50},  {u"Cost", 50},
    {u"RSSI", 50},      {u"F1", 50},          {u"F3", 50},       {u"Aging", 50},  {u"Selected", 50},
    {u"RoamIndex", 50}, {u"AutoConnect", 50}, {u"Lat", 50},      {u"Long", 50},
};

// The report carries the engine's values; the model's tables turn them into
// the desktop's numbers and those into the names shown (empty for a number
// without one).
CString Coded(const CGuiValueTable& table, int engineValue) { return table.Name(table.FromEngine(engineValue)); }

// The signal as a whole number; a value no int holds shows as 0.
int WholeRssi(double rssi) {
    if (!std::isfinite(rssi) || std::fabs(rssi) > 2147483647.0) return 0;
    return static_cast<int>(rssi);
}

template <typename... Args>
CString Text(const WCHAR* format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    return text;
}

}  // namespace

CTechWinAPSView::CTechWinAPSView() : CBaseForm(IDD_595) {}

CTechWinAPSView::~CTechWinAPSView() = default;

void CTechWinAPSView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (first) NTechPage::SetupList(*this, m_List, IDC_1621, kColumns, COLUMNS);
}

void CTechWinAPSView::FillRow(int row, const CAPReport& ap, const std::u16string& ssid) {
    using NTechPage::ShownBytes;
    const CString cells[COLUMNS] = {
        CString(ssid.c_str()),
        CString(ShownBytes(ap.GetBssid()).c_str()),
        Text(u"%d", ap.GetCnrid()),
        CString(ShownBytes(ap.GetAccessibility()).c_str()),
        CString(ShownBytes(ap.GetEnc()).c_str()),
        Coded(NGuiValues::GUI_AP_TYPE, ap.GetApType()),
        Coded(NGuiValues::GUI_AVAILABILITY, ap.GetApInfo()),
        Coded(NGuiValues::GUI_CATEGORY, ap.GetApCategory()),
        Coded(NGuiValues::GUI_LOGIN_TYPE, ap.GetApLoginType()),
        Coded(NGuiValues::GUI_COST, ap.GetApCost()),
        Text(u"%d", WholeRssi(ap.GetRssi())),
        Text(u"%u/%d/%d", static_cast<unsigned>(ap.GetF1Status()), ap.GetF1Success(), ap.GetF1Total()),
        Text(u"%u/%d/%d", static_cast<unsigned>(ap.GetF3Status()), ap.GetF3Success(), ap.GetF3Total()),
        Text(u"%u", static_cast<unsigned>(ap.GetAging())),
        Text(u"%d", ap.GetIsSelected() ? 1 : 0),
        Text(u"%u", static_cast<unsigned>(ap.GetRoamIndex())),
        Text(u"%u", ap.GetAutoConnect() ? 1u : 0u),
        Text(u"%f", ap.GetLat()),
        Text(u"%f", ap.GetLong()),
    };
    for (int column = 0; column < COLUMNS; ++column) m_List.SetItemText(row, column, cells[column].GetString());
}

void CTechWinAPSView::UpdateApList(const CAPListReport* report) {
    if (!report || !m_List.m_hWnd) return;
    const int mark = m_List.GetSelectionMark();
    const int before = m_List.GetItemCount();
    const bool remember = mark >= 0 && mark < before;
    const CString remembered = remember ? m_List.GetItemText(mark, 0) : CString();

    // Byte-wise by network name; equal names keep the engine's order.
    struct SEntry {
        std::string ssid;
        const CAPReport* ap;
    };
    std::vector<SEntry> sorted;
    sorted.reserve(report->m_list.size());
    for (const CAPReport& ap : report->m_list) sorted.push_back({ap.GetSsid(), &ap});
    std::stable_sort(sorted.begin(), sorted.end(), [](const SEntry& a, const SEntry& b) { return a.ssid < b.ssid; });

    int select = -1;
    const int count = static_cast<int>(sorted.size());
    for (int row = 0; row < count; ++row) {
        const SEntry& entry = sorted[static_cast<size_t>(row)];
        const std::u16string ssid = NTechPage::ShownSsid(entry.ssid);
        if (row >= m_List.GetItemCount()) m_List.InsertItem(row, ssid.c_str());
        FillRow(row, *entry.ap, ssid);
        if (remember && select < 0 && remembered.Str() == ssid) select = row;
    }
    for (int row = m_List.GetItemCount() - 1; row >= count; --row) m_List.DeleteItem(row);
    // An overwritten row keeps no selection of the access point it showed.
    m_List.SetItemState(-1, 0, LVIS_SELECTED);
    if (select >= 0) {
        m_List.SetItemState(select, LVIS_SELECTED, LVIS_SELECTED);
        m_List.SetSelectionMark(select);
    } else {
        m_List.SetSelectionMark(-1);
    }
    NTechPage::AutoSize(m_List, COLUMNS);
}
