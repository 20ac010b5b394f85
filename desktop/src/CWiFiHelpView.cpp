#include "CWiFiHelpView.h"

#include <time.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "CBaseMsgBox.h"
#include "CClientPrefs.h"
#include "CConductorDatabase.h"
#include "CFTPToServer.h"
#include "CGUIToCore.h"
#include "CLogger.h"
#include "CMainDlg.h"
#include "CThreadNamer.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "NCommonExports.h"
#include "NGuiGlobals.h"
#include "NResMan.h"
#include "NStrOpers.h"
#include "NSystemFunc.h"
#include "NTimeMan.h"
#include "NZuvoWeb.h"
#include "SendHitUtil.h"
#include "platform/Processes.h"
#include "platform/ToolHelp.h"
#include "platform/ui/CDC.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/afx/CWaitCursor.h"
#include "platform/ui/afx/CWinThread.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr unsigned kFileId = 205;
constexpr unsigned kTraceReport = 773;
constexpr unsigned kTraceReportSent = 774;
constexpr unsigned kTraceReportFailed = 775;
constexpr unsigned kTraceNoHost = 776;
constexpr int kGraceSeconds = 30;
constexpr unsigned kChunkDelayMs = 100;
constexpr COLORREF kTitleColour = 0xDC9D00;
constexpr COLORREF kTextColour = 0;
constexpr COLORREF kTopLineColour = 0xCCCCCC;
// Links that cannot be used at the moment (a restart or an upload under way).
constexpr COLORREF kInactiveColour = 0x999999;
constexpr int kLineStep = 20;
constexpr int kMaxDescriptionChars = 48;
constexpr DWORD kExitWaitMs = 5000;
const WCHAR* const kThreadName = u"WiFiHelpView Send FTP Thread";

// The usage hits of the help links.
constexpr int kHitAdapter = 13;
constexpr int kHitServiceStopped = 14;
constexpr int kHitOtherManager = 15;
constexpr int kHitServiceDisabled = 16;

// The fonts every help view shares, made from the form's font at the first draw.
struct SHelpFonts {
    CFont normal, underlined, title;
    bool made = false;
};

SHelpFonts& Fonts() {
    static SHelpFonts fonts;
    return fonts;
}

void MakeFonts(HWND form) {
    SHelpFonts& f = Fonts();
    if (f.made) return;
    LOGFONTW base{};
    HGDIOBJ formFont = form ? reinterpret_cast<HGDIOBJ>(::SendMessageW(form, WM_GETFONT, 0, 0)) : nullptr;
    if (!formFont || ::GetObjectW(formFont, sizeof base, &base) == 0) {
        base = LOGFONTW{};
        std::char_traits<char16_t>::copy(base.lfFaceName, u"Tahoma", 7);
    }
    base.lfQuality = static_cast<BYTE>(NGuiGlobals::GetFontQuality());
    LOGFONTW lf = base;
    lf.lfHeight = 14;
    lf.lfWeight = FW_NORMAL;
    lf.lfUnderline = 0;
    f.normal.CreateFontIndirectW(&lf);
    lf.lfUnderline = 1;
    f.underlined.CreateFontIndirectW(&lf);
    lf = base;
    lf.lfHeight = 22;
    lf.lfWeight = FW_BOLD;
    lf.lfUnderline = 0;
    f.title.CreateFontIndirectW(&lf);
    f.made = true;
}

CString Text(UINT id) { return NResMan::LoadResString(id); }

CString Joined(const WCHAR* format, UINT first, UINT second) {
    CString text;
    text.Format(format, Text(first).GetString(), Text(second).GetString());
    return text;
}

// The process-wide state of the report thread. Never destroyed: a thread
// still uploading at exit may outlive every static of the program.
struct SReportState {
    std::mutex lock;
    std::condition_variable ended;
    bool sending = false;
};

SReportState& ReportState() {
    static auto* state = new SReportState;
    return *state;
}

void TraceReport(unsigned line, LogTraceDebugLevel level, unsigned id, const char* format, const WCHAR* name,
                 unsigned value) {
    CLogger& log = CLogger::GetInstance();
    if (!log.IsEnabled()) return;
    if (name) log.LogTrace(LOG_MODULE_GENERAL, kFileId, line, level, id, format, name, value);
    else log.LogTrace(LOG_MODULE_GENERAL, kFileId, line, level, id, format, value);
}

// What the report thread is handed: where to say it has ended.
struct SReportJob {
    HWND notify = nullptr;
};

UINT SendReportThread(LPVOID param) {
    std::unique_ptr<SReportJob> job(static_cast<SReportJob*>(param));
    CThreadNamer::SetCurrentThreadName(kThreadName);
    __time64_t now = 0;
    NTimeMan::GetTime64(&now);
    const CString name = CWiFiHelpView::ReportFileName(now, CClientPrefs::GetCNC(),
                                                       CUserPrefs::GetInstance().GetUserID());
    // The report lives on this thread alone: nobody waits for it to end.
    const std::string content = CWiFiHelpView::ReportContent();
    const auto length = static_cast<unsigned>(content.size());
    // The name and the length only: the report itself never reaches the log.
    TraceReport(__LINE__, LOG_LEVEL_TRACE, kTraceReport, "%S|%u|", name.GetString(), length);
    const ULONG host = NCommonExports::GetFTPServerIP();
    if (host == 0) {
        TraceReport(__LINE__, LOG_LEVEL_TRACE, kTraceNoHost, "", nullptr, 0);
    } else {
        CFTPToServer ftp(host, kChunkDelayMs);
        EFTPToServerErrorCodes rc = ftp.StartSendFileToServer(
            name.GetString(), reinterpret_cast<const unsigned char*>(content.data()), length);
        unsigned sent = 0, total = length;
        while (rc == FTP_SUCCESS && sent != total) rc = ftp.ContinueSendFileToServer(&sent, &total);
        if (rc == FTP_SUCCESS) TraceReport(__LINE__, LOG_LEVEL_TRACE, kTraceReportSent, "", nullptr, 0);
        else TraceReport(__LINE__, LOG_LEVEL_WARNING, kTraceReportFailed, "%u|", nullptr, static_cast<unsigned>(rc));
    }
    SReportState& state = ReportState();
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.sending = false;
    }
    state.ended.notify_all();
    if (job->notify) ::PostMessageW(job->notify, CWiFiHelpView::WM_REPORT_DONE, 0, 0);
    return 0;
}

CMainDlg* MainDlg() { return g_pMainDlg; }

}  // namespace

// ---- The decision ----

bool IsStartupGrace() {
    __time64_t now = 0;
    NTimeMan::GetTime64(&now);
    return now < CConductorDatabase::GetInstance().GetStartupTime() + kGraceSeconds;
}

bool IsWiFiHelpNeeded() {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    if (IsStartupGrace()) {
        std::vector<CRefCountPtr<SGuiAPInfo>> spots;
        model.GetGuiApInfoList(spots);
        if (spots.empty()) return true;
    }
    const bool allWell = model.IsAdapterEnabled() && model.IsWiFiServiceEnabled() && model.IsWiFiServiceStarted() &&
                         model.IsDHCPServiceStarted() && !model.IsOtherWifiManager();
    return !allWell;
}

// ---- The view ----

IMPLEMENT_DYNCREATE(CWiFiHelpView, CBaseUsersView)

BEGIN_MESSAGE_MAP(CWiFiHelpView, CBaseUsersView)
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_TIMER()
    ON_MESSAGE(CWiFiHelpView::WM_REPORT_DONE, &CWiFiHelpView::OnReportDone)
END_MESSAGE_MAP()

CWiFiHelpView::CWiFiHelpView() : CBaseUsersView(IDD_1744) {}

CWiFiHelpView::~CWiFiHelpView() {
    // A report still uploading at exit gets a little time, then is left to
    // end by itself.
    WaitForReport(kExitWaitMs);
}

bool CWiFiHelpView::RefreshState() {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    const bool adapter = model.IsAdapterEnabled(), started = model.IsWiFiServiceStarted(),
               dhcp = model.IsDHCPServiceStarted(), noOther = !model.IsOtherWifiManager(),
               enabled = model.IsWiFiServiceEnabled(), grace = IsStartupGrace();
    const bool changed = adapter != m_bAdapterEnabled || started != m_bServiceStarted || dhcp != m_bDhcpStarted ||
                         noOther != m_bNoOtherManager || enabled != m_bServiceEnabled || grace != m_bStartupGrace;
    m_bAdapterEnabled = adapter;
    m_bServiceStarted = started;
    m_bDhcpStarted = dhcp;
    m_bNoOtherManager = noOther;
    m_bServiceEnabled = enabled;
    m_bStartupGrace = grace;
    return changed;
}

void CWiFiHelpView::ResetState() {
    m_bAdapterEnabled = true;
    m_bServiceStarted = true;
    m_bNoOtherManager = true;
    m_bServiceEnabled = true;
}

void CWiFiHelpView::OnHeaderCollapsed(bool collapsed, CRect rc, int delta) {
    if (collapsed == m_bHeaderCollapsed) return;
    m_bHeaderCollapsed = collapsed;
    rc.top += collapsed ? -delta : delta;
    if (!m_hWnd) return;
    SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    // Before the first draw the layout starts from the size the view has then.
    if (m_bInitialized) UpdateExpandCollapseResize(delta, collapsed);
    OnSizeEvent();
    Invalidate();
}

void CWiFiHelpView::OnBrowserStripShown(bool shown, CRect rc) {
    if (shown == m_bBrowserStripShown) return;
    m_bBrowserStripShown = shown;
    const int d = MainDlg() ? MainDlg()->GetBannerGap() : 0;
    rc.bottom += shown ? -d : d;
    if (!m_hWnd) return;
    SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_bInitialized) UpdateShowIEControlResize(d, shown);
    OnSizeEvent();
    Invalidate();
}

void CWiFiHelpView::OnDraw(CDC* dc) {
    if (!IsFirstDraw()) return;
    CBaseUsersView::OnDraw(dc);
    SubClass(m_WidthPlaceholder, IDC_1615);
    if (m_WidthPlaceholder.m_hWnd) {
        // It spans the page, whatever width the page has when first seen,
        // and follows the page's width from then on.
        CRect client, place = GetCtrlRect(m_WidthPlaceholder);
        GetClientRect(&client);
        m_WidthPlaceholder.SetWindowPos(nullptr, 0, place.top, client.Width(), place.Height(),
                                        SWP_NOZORDER | SWP_NOACTIVATE);
        SetAutoWidth(m_WidthPlaceholder);
    }
    m_Background.LoadBitmapW(IDB_274);
    m_TopPicture.LoadBitmapW(IDB_273);
    m_Bullet.LoadBitmapW(IDB_272);
    MakeFonts(m_hWnd);
    SizeEvent();
    if (m_WidthPlaceholder.m_hWnd) m_WidthPlaceholder.ShowWindow(SW_HIDE);
    if (dc) {
        CFont* old = dc->SelectObject(&Fonts().normal);
        m_nLinkWidth = dc->GetTextExtent(Text(IDS_52)).cx;
        m_nRestartLinkWidth = dc->GetTextExtent(Joined(u"%s%s", IDS_1785, IDS_1786)).cx;
        m_nOtherManagerLinkWidth = dc->GetTextExtent(Joined(u"%s%s", IDS_1792, IDS_1793)).cx;
        dc->SelectObject(old);
    }
}

void CWiFiHelpView::SizeEvent() {
    if (m_WidthPlaceholder.m_hWnd) m_nCentreX = GetCtrlRect(m_WidthPlaceholder).Width() / 2;
}

void CWiFiHelpView::OnPaint() {
    CPaintDC dc(this);
    OnDraw(&dc);
    // Step 1: the state; once help is no longer needed the main window's
    // refresh takes the page away.
    RefreshState();
    if (!m_bFirstPaint && m_bAdapterEnabled && m_bServiceStarted && m_bServiceEnabled && m_bNoOtherManager) {
        if (CMainDlg* main = MainDlg()) main->OnRefreshList();
    }
    m_bFirstPaint = false;
    Paint(dc);
}

bool CWiFiHelpView::RestartLinksActive() const { return !IsReportBeingSent() && !IsRestartWaiting(); }

void CWiFiHelpView::Paint(CDC& dc) {
    SHelpFonts& fonts = Fonts();
    CRect client;
    GetClientRect(&client);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.GetTextColor();
    CFont* oldFont = dc.SelectObject(&fonts.normal);
    if (m_Background.IsValid()) m_Background.Draw(&dc, client);
    dc.FillSolidRect(client.left, client.top, client.Width(), 1, kTopLineColour);
    const int topHeight = m_TopPicture.IsValid() ? m_TopPicture.Height() : 0;
    if (m_TopPicture.IsValid()) m_TopPicture.Draw(&dc, m_nCentreX - m_TopPicture.Width() / 2, 10);

    if (m_bStartupGrace) {
        dc.SelectObject(&fonts.title);
        dc.SetTextColor(kTitleColour);
        dc.TextOut(20, topHeight + 20, Text(IDS_1794));
        dc.TextOut(20, topHeight + 40, Text(IDS_1795));
        dc.SelectObject(&fonts.normal);
        dc.SetTextColor(kTextColour);
        dc.TextOut(20, topHeight + 80, Text(IDS_1787));
    } else {
        dc.SelectObject(&fonts.title);
        dc.SetTextColor(kTitleColour);
        const CString title = Text(IDS_1784);
        dc.TextOut(20, topHeight + 20, title);
        const int first = topHeight + dc.GetTextExtent(title).cy + 30;
        for (int i = 0; i < 6; ++i) m_LineSlots[i] = first + i * kLineStep;
        m_Adapter = m_ServiceDisabled = m_ServiceStopped = m_Dhcp = m_OtherManager = SLine{};

        struct SShown {
            bool shown;
            SLine* line;
            const WCHAR* format;
            UINT first, second;
            bool link;
        };
        const SShown lines[] = {
            {m_bServiceStarted && !m_bAdapterEnabled, &m_Adapter, u"%s %s", IDS_44, IDS_48, true},
            {m_bServiceStarted && m_bAdapterEnabled && !m_bServiceEnabled, &m_ServiceDisabled, u"%s %s", IDS_80, IDS_48,
             true},
            {!m_bServiceStarted, &m_ServiceStopped, u"%s %s", IDS_284, IDS_283, true},
            {!m_bDhcpStarted, &m_Dhcp, u"%s %s", IDS_292, IDS_283, false},
            {!m_bNoOtherManager, &m_OtherManager, u"%s %s", IDS_1769, IDS_57, true},
        };
        int slot = 0;
        for (const SShown& l : lines) {
            if (!l.shown) continue;
            const int y = m_LineSlots[slot++];
            const CString text = Joined(l.format, l.first, l.second);
            dc.SelectObject(&fonts.normal);
            dc.SetTextColor(kTextColour);
            dc.TextOut(20, y, text);
            const SIZE size = dc.GetTextExtent(text);
            l.line->y = y;
            if (l.link) {
                l.line->linkX = 20 + size.cx + 5;
                dc.SelectObject(&fonts.underlined);
                dc.SetTextColor(kTitleColour);
                dc.TextOut(l.line->linkX, y, Text(IDS_52));
            }
            if (l.line == &m_OtherManager) {
                dc.SelectObject(&fonts.normal);
                dc.SetTextColor(kTextColour);
                const CString description = CConductorDatabase::GetInstance().GetOtherWifiManagerDesc().c_str();
                dc.TextOut(35, y + size.cy + 5, NGuiGlobals::CutStr(description.GetString(), kMaxDescriptionChars));
            }
        }
        m_nBottomY = m_LineSlots[std::min(slot, 5)] + 30;

        const int bulletWidth = m_Bullet.IsValid() ? m_Bullet.Width() : 0;
        const int bulletHeight = m_Bullet.IsValid() ? m_Bullet.Height() : 0;
        dc.SelectObject(&fonts.normal);
        dc.SetTextColor(kTextColour);
        dc.TextOut(20, m_nBottomY, Text(IDS_68));
        if (m_Bullet.IsValid()) m_Bullet.Draw(&dc, 20, m_nBottomY + 20);
        dc.SelectObject(&fonts.underlined);
        dc.SetTextColor(RestartLinksActive() ? kTitleColour : kInactiveColour);
        dc.TextOut(bulletWidth + 25, m_nBottomY + 20, Joined(u"%s%s", IDS_1785, IDS_1786));
        if (!m_bNoOtherManager)
            dc.TextOut(bulletWidth + 25, m_nBottomY + bulletHeight + 25, Joined(u"%s%s", IDS_1792, IDS_1793));
    }
    dc.SelectObject(oldFont);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
}

int CWiFiHelpView::HitTest(CPoint point) const {
    if (m_bStartupGrace) return AREA_NONE;
    const auto onLink = [&](const SLine& line, int width) {
        return line.linkX != 0 && CRect(line.linkX, line.y, line.linkX + width, line.y + 15).PtInRect(point);
    };
    if (onLink(m_Adapter, m_nLinkWidth)) return AREA_ADAPTER;
    if (onLink(m_ServiceStopped, m_nLinkWidth)) return AREA_SERVICE_STOPPED;
    if (onLink(m_OtherManager, m_nLinkWidth)) return AREA_OTHER_MANAGER;
    if (onLink(m_ServiceDisabled, m_nLinkWidth)) return AREA_SERVICE_DISABLED;
    if (!RestartLinksActive()) return AREA_NONE;
    const int x = (m_Bullet.IsValid() ? m_Bullet.Width() : 0) + 25;
    if (CRect(x, m_nBottomY + 20, x + m_nRestartLinkWidth, m_nBottomY + 35).PtInRect(point)) return AREA_RESTART;
    if (!m_bNoOtherManager &&
        CRect(x, m_nBottomY + 40, x + std::max(m_nRestartLinkWidth, m_nOtherManagerLinkWidth), m_nBottomY + 55)
            .PtInRect(point))
        return AREA_RESTART_OTHER_MANAGER;
    return AREA_NONE;
}

BOOL CWiFiHelpView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (IsRestartWaiting()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    }
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    if (HitTest(point) != AREA_NONE) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    return CBaseUsersView::OnSetCursor(wnd, hitTest, message);
}

void CWiFiHelpView::OnLButtonDown(UINT flags, CPoint point) {
    CBaseUsersView::OnLButtonDown(flags, point);
    const int area = HitTest(point);
    if (area == AREA_NONE) return;
    CWaitCursor wait;
    const auto help = [](int hit, NZuvoWeb::EWebPagesId page) {
        SendHitUtil::SendUserBehaviorHit(static_cast<EPCUserBehaviour>(hit));
        // A page that cannot be opened leaves nothing to do.
        (void)NZuvoWeb::GoToWebPage(page);
    };
    switch (area) {
    case AREA_ADAPTER: help(kHitAdapter, NZuvoWeb::WEB_PAGE_HELP_DISABLED); break;
    case AREA_SERVICE_STOPPED: help(kHitServiceStopped, NZuvoWeb::WEB_PAGE_HELP_SERVICE); break;
    case AREA_OTHER_MANAGER: help(kHitOtherManager, NZuvoWeb::WEB_PAGE_HELP_CONFLICT); break;
    case AREA_SERVICE_DISABLED: help(kHitServiceDisabled, NZuvoWeb::WEB_PAGE_HELP_MANAGER); break;
    case AREA_RESTART: RestartAndReport(false); break;
    case AREA_RESTART_OTHER_MANAGER: RestartAndReport(true); break;
    default: break;
    }
}

void CWiFiHelpView::RestartAndReport(bool flag) {
    if (!RestartLinksActive()) return;
    CZuvoApp::Queue().RestartDriver(flag);
    m_nRestartTicks = 0;
    if (m_hWnd) {
        SetTimer(TIMER_RESTART_WAIT, RESTART_TICK_MS, nullptr);
        Invalidate();
    }
}

void CWiFiHelpView::StopRestartWait() {
    m_nRestartTicks = -1;
    if (m_hWnd) {
        KillTimer(TIMER_RESTART_WAIT);
        Invalidate();
    }
}

void CWiFiHelpView::OnTimer(UINT_PTR id) {
    if (id != TIMER_RESTART_WAIT || !IsRestartWaiting()) return;
    ++m_nRestartTicks;
    if (!IsWiFiHelpNeeded()) {
        // Wi-Fi works again: the main window puts the spots back.
        StopRestartWait();
        if (CMainDlg* main = MainDlg()) main->OnRefreshList();
        return;
    }
    if (m_nRestartTicks < MAX_RESTART_TICKS) return;
    StopRestartWait();
    CTwoButMsgBox box(IDS_71, nullptr, eButtonsOkCancel, eMsgBoxType2, false, IDD_559);
    if (box.DoModal() == IDOK) {
        StartReport(m_hWnd);
        Invalidate();
    }
}

LRESULT CWiFiHelpView::OnReportDone(WPARAM, LPARAM) {
    Invalidate();
    return 0;
}

// ---- The report ----

CString CWiFiHelpView::ReportFileName(__time64_t when, unsigned clientId, unsigned userId) {
    CString name;
    name.Format(u"C%d_,U%d_,CV%d_", static_cast<int>(clientId), static_cast<int>(userId),
                static_cast<int>(CZuvoApp::CLIENT_VERSION));
    int day = 0, month = 0, year = 0, hour = -1, minute = -1, second = -1;
    const auto seconds = static_cast<time_t>(when);
    struct tm local {};
    if (static_cast<__time64_t>(seconds) == when && localtime_r(&seconds, &local)) {
        day = local.tm_mday;
        month = local.tm_mon + 1;
        year = local.tm_year + 1900;
        hour = local.tm_hour;
        minute = local.tm_min;
        second = local.tm_sec;
    }
    name.AppendFormat(u"%d_%d_%d_%d_%d_%d_", day, month, year, hour, minute, second);
    name += u"WifiError.txt";
    return name;
}

std::string CWiFiHelpView::ReportContent() {
    DWORD major = 0, minor = 0, build = 0, platformId = 0;
    WCHAR servicePack[128] = {};
    WORD spMajor = 0, spMinor = 0, suiteMask = 0;
    BYTE productType = 0, reserved = 0;
    NSystemFunc::GetSysInfo(major, minor, build, platformId, servicePack, spMajor, spMinor, suiteMask, productType,
                            reserved);
    // A zero byte written as a character would end the text there and drop
    // the programs: it is written as the digit.
    const auto asChar = [](BYTE b) { return static_cast<WCHAR>(b == 0 ? u'0' : b); };
    CString text;
    text.Format(u"%d.%d %s (%d %d %d %d %d %c %c)", static_cast<int>(major), static_cast<int>(minor), servicePack,
                static_cast<int>(build), static_cast<int>(platformId), static_cast<int>(spMajor),
                static_cast<int>(spMinor), static_cast<int>(suiteMask), asChar(productType), asChar(reserved));
    text += u",\r\nProcesses:";
    DWORD ids[1024] = {};
    DWORD bytes = 0;
    if (EnumProcesses(ids, sizeof ids, &bytes)) {
        const DWORD count = std::min<DWORD>(bytes / sizeof(DWORD), 1024);
        for (DWORD i = 0; i < count; ++i) {
            if (ids[i] == 0) continue;
            HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
            if (!process) continue;
            HMODULE module = nullptr;
            DWORD needed = 0;
            WCHAR name[260] = {};
            if (EnumProcessModules(process, &module, sizeof module, &needed) &&
                GetModuleBaseNameW(process, module, name, 260) > 0) {
                text += name;
                text += u",";
            }
            CloseHandle(process);
        }
    }
    // 8-bit text: a character without an 8-bit form becomes '?', and the
    // text is cut so that it and its zero fit.
    std::u16string wide(text.GetString(), static_cast<size_t>(text.GetLength()));
    for (char16_t& c : wide)
        if (c > 0xFF || c == 0) c = u'?';
    if (wide.size() > MAX_REPORT_BYTES - 1) wide.resize(MAX_REPORT_BYTES - 1);
    char buffer[MAX_REPORT_BYTES] = {};
    NStrOpers::UnicodeToAnsi(wide.c_str(), static_cast<int>(MAX_REPORT_BYTES), buffer);
    return std::string(buffer, std::char_traits<char>::length(buffer) + 1);
}

bool CWiFiHelpView::StartReport(HWND notify) {
    SReportState& state = ReportState();
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (state.sending) return false;
        state.sending = true;
    }
    auto* job = new SReportJob{notify};
    if (AfxBeginThread(&SendReportThread, job)) return true;
    delete job;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.sending = false;
    }
    state.ended.notify_all();
    return false;
}

bool CWiFiHelpView::IsReportBeingSent() {
    SReportState& state = ReportState();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.sending;
}

bool CWiFiHelpView::WaitForReport(DWORD ms) {
    SReportState& state = ReportState();
    std::unique_lock<std::mutex> hold(state.lock);
    return state.ended.wait_for(hold, std::chrono::milliseconds(ms), [&] { return !state.sending; });
}
