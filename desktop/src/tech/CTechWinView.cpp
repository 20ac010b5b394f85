#include "tech/CTechWinView.h"

#include <cmath>
#include <vector>

#include "CConductorDatabase.h"
#include "CGeneralReport.h"
#include "CUserPrefs.h"
#include "NTimeMan.h"
#include "SGuiAPInfo.h"
#include "platform/Locale.h"
#include "platform/Time.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Gdi.h"
#include "tech/TechPageSupport.h"
#include "zuvo/resources/LangIds.h"

namespace {

// The two servers the report gives, under the names of the outside-host
// table's entries that they are.
constexpr WCHAR kGateKeeperHost[] = u"SERVER";
constexpr WCHAR kWebHost[] = u"WEB";

// By the report's Internet status; 0 and 1 show nothing.
constexpr const WCHAR* kInternetStatus[] = {
    u"",
    u"",
    u"Success on HTTP",
    u"Received RX Packets",
    u"Skip HTTP Check first time",
    u"Failed HTTP",
    u"Skip HTTP Check white list",
};

constexpr const WCHAR* kRoamReasons[] = {
    u"No roam was performed",
    u"AP activity detector failed",
    u"Internet detector failed",
    u"Changed to manual mode",
    u"Captive portal detected (not manual mode)",
    u"Disconnection Detected",
};

constexpr int kRuleLength = 54;
// The last second the run time's local-time conversion takes (the end of
// the year 3000); later stamps do not convert.
constexpr INT64 kLastConvertibleSecond = 32535215999LL;
constexpr int kTimeTextChars = 128;

DWORD (*g_bootClock)() = nullptr;

void Line(CString& text, const CString& line) {
    text += line;
    text += u"\r\n";
}

template <typename... Args>
void LineF(CString& text, const WCHAR* format, const Args&... args) {
    CString line;
    line.Format(format, args...);
    Line(text, line);
}

void Partitions(CString& text, const WCHAR* title, const std::vector<CPartitionInfoReport>& list) {
    Line(text, u"");
    LineF(text, title, static_cast<unsigned>(list.size()));
    for (const CPartitionInfoReport& partition : list) {
        CString date, time;
        CTechWinView::StampTexts(partition.m_timeStamp, date, time);
        LineF(text, u"pid [%u], size [%u], timestamp [%s %s]", partition.m_partitionId, partition.m_size,
              date.GetString(), time.GetString());
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CTechWinView, CBaseForm)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTechWinView::CTechWinView() : CBaseForm(IDD_594) {}

HBRUSH CTechWinView::OnCtlColor(CDC* dc, CWnd* ctl, UINT ctlColor) {
    // The read-only text is white, as the page and the other pages' lists
    // are; a read-only edit would take the dialogs' grey.
    if (ctl && ctl->m_hWnd && ctl->m_hWnd == m_Text.m_hWnd) {
        dc->SetBkColor(RGB(255, 255, 255));
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    return CBaseForm::OnCtlColor(dc, ctl, ctlColor);
}

CTechWinView::~CTechWinView() = default;

void CTechWinView::OnDraw(CDC* dc) {
    const bool first = IsFirstDraw();
    CBaseForm::OnDraw(dc);
    if (!first) return;
    SubClass(m_Text, IDC_1488);
    if (m_Text.m_hWnd) SetAutoWidthHeight(m_Text);
}

void CTechWinView::SetBootClock(DWORD (*now)()) { g_bootClock = now; }

void CTechWinView::StampTexts(UINT64 stampMs, CString& date, CString& time) {
    date.Empty();
    time.Empty();
    const UINT64 seconds = stampMs / 1000;
    if (seconds > static_cast<UINT64>(kLastConvertibleSecond)) return;
    const INT64 at = static_cast<INT64>(seconds);
    const INT64 local = at + static_cast<INT64>(zuvo::timeconv::ZoneOffsetsAt(at).currentMinutes) * 60;
    if (local < 0) return;
    const ULONGLONG ticks = zuvo::timeconv::UnixToFileTime(local, 0);
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&ft, &st)) return;
    WCHAR buffer[kTimeTextChars] = {};
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, kTimeTextChars) > 0) date = buffer;
    buffer[0] = 0;
    if (GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, kTimeTextChars) > 0) time = buffer;
}

CString CTechWinView::BuildGeneralText(const CGeneralReport& report) {
    using NTechPage::NameOrNumber;
    using NTechPage::ShownBytes;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    CString text;
    Line(text, u"General Info:");
    LineF(text, u"%s address: %s", kGateKeeperHost, ShownBytes(report.GetGateKeeperServer()).c_str());
    LineF(text, u"%s address: %s", kWebHost, ShownBytes(report.GetZuvoServer()).c_str());
    LineF(text, u"CNC = %u, CNU = %u, SessionID = %u", model.GetClientId(), CUserPrefs::GetInstance().GetUserID(),
          model.GetSessionId());
    Line(text, u"");
    Line(text, u"Current AP:");
    if (CRefCountPtr<SGuiAPInfo> ap = model.GetConnectedAP()) {
        std::u16string mac, ssid;
        long rssi = 0;
        {
            // The relay updates the record's fields in place on its thread.
            auto hold = model.Hold();
            mac = ap->m_bssid.ToString().c_str();
            ssid = NTechPage::ShownSsid(ap->m_ssid.GetAsStdString());
            // Tenths, as the spots list shows the signal.
            const double tenths = static_cast<double>(ap->m_normalRssi) * 10.0;
            rssi = std::isfinite(tenths) && std::fabs(tenths) < 1e9 ? std::lround(tenths) : 0;
        }
        LineF(text, u"MAC: %s", mac.c_str());
        LineF(text, u"SSID: %s", ssid.c_str());
        LineF(text, u"RSSI ave: %d", static_cast<int>(rssi));
    } else {
        Line(text, u"No AP is connected");
    }
    LineF(text, u"Internet activity status: %s",
          NameOrNumber(kInternetStatus, static_cast<unsigned>(report.GetInternetStatus())).GetString());
    LineF(text, u"Skip no Internet: %d", report.GetSkipNoInternet());
    const DWORD now = g_bootClock ? g_bootClock() : NTimeMan::GetMilliSecSinceBoot();
    const DWORD since = now - static_cast<DWORD>(report.GetRoamTime());
    LineF(text, u"Last Roam Reason: %s (%dms)",
          NameOrNumber(kRoamReasons, static_cast<unsigned>(report.GetRoamReason())).GetString(),
          static_cast<int>(since));
    LineF(text, u"Measured BW = %d [Kbps]", static_cast<int>(static_cast<double>(model.GetBandwidth()) * 0.001));
    LineF(text, u"LAN connected: %d", model.IsLanConnected() ? 1 : 0);
    LineF(text, u"Internet connected: %d", model.GetIsInternet() ? 1 : 0);
    Line(text, u"");
    Line(text, u"");
    Line(text, u"Cache information");
    Line(text, CString(std::u16string(kRuleLength, u'-').c_str()));
    LineF(text, u"Total # of APs in local cache: %u", static_cast<unsigned>(report.GetApCacheSize()));
    Partitions(text, u"Total # of verified partitions: %u", report.GetVerifiedPartitionsVec());
    Partitions(text, u"Total # of captive partitions: %u", report.GetCaptivePartitionsVec());
    Partitions(text, u"Total # of category partitions: %u", report.GetCategoryPartitionsVec());
    return text;
}

void CTechWinView::UpdateGeneralInfo(const CGeneralReport* report) {
    if (!report || !m_Text.m_hWnd) return;
    m_Text.SetWindowText(BuildGeneralText(*report));
}
