// The main window's answers to the engine's and the community's events: the
// posted messages that carry them (each dropped, and freed where the window
// owns it, while the program closes down), the report dispatch, and the
// handlers' decisions: the update check and its notices, the login and
// password results, the roam failure, the connection-stage and connected
// notices, the browser and auto-login requests, the disclaimer, the premium
// notifications, the community's answers and the chat messages.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CAppSysEventsMan.h"
#include "CBaseMsgBox.h"
#include "CBaseReport.h"
#include "CC2AAPReportMsg.h"
#include "CC2AAutoConnectReportMsg.h"
#include "CC2AAutoLoginMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADisclaimerMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AMsg.h"
#include "CC2AOpenBrowserMsg.h"
#include "CC2APremiumNotificationMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CC2AVersionUpdateReqMsg.h"
#include "CCapConRes.h"
#include "CCapGetAPOwnerDataRes.h"
#include "CCapMan.h"
#include "CCapRegUsrRes.h"
#include "CCapServerRes.h"
#include "CCapUpdateRes.h"
#include "CClientPrefs.h"
#include "CCommunityStores.h"
#include "CConductorDatabase.h"
#include "CConductorMan.h"
#include "CGUIToCore.h"
#include "CLogger.h"
#include "CMachineProperty.h"
#include "CMainDlg.h"
#include "CChatView.h"
#include "CProperty.h"
#include "CTray.h"
#include "CTraySupport.h"
#include "CUserPrefs.h"
#include "CZuvoApp.h"
#include "IIM_Controller.h"
#include "NConductorGlobals.h"
#include "NCrashHandler.h"
#include "NFileOpers.h"
#include "NRegEntries.h"
#include "NResMan.h"
#include "NZuvoWeb.h"
#include "PremiumNotices.h"
#include "SGuiAPInfo.h"
#include "SGuiUserInfo.h"
#include "SpotDrawing.h"
#include "STrayNoticeLine.h"
#include "platform/Text.h"
#include "platform/ui/Sound.h"
#include "platform/ui/afx/COleDateTime.h"
#include "zuvo/resources/LangIds.h"
#include "zuvo/resources/SkinIds.h"

namespace {

constexpr unsigned kHandlersFileId = 311;
constexpr unsigned kTraceLoginResult = 752;
constexpr unsigned kTraceLoginFailed = 753;
constexpr unsigned kTraceLoginRefused = 754;
constexpr unsigned kTraceLoginRefusedError = 755;
constexpr unsigned kTraceLoginDone = 756;
constexpr unsigned kTraceRegistered = 22;
constexpr unsigned kTraceRegExists = 771;
constexpr unsigned kTraceRegFailed = 772;
constexpr unsigned kTraceUrlRefused = 780;

// The update check's values under the application key.
const WCHAR* const kStartingDateVal = u"Starting Date";
const WCHAR* const kCheckVersionVal = u"Check Version";
const WCHAR* const kDaysForUpdateVal = u"Days For Update";
constexpr UINT kDateChars = 256;
constexpr long kDefaultUpdateDays = 7;
// The date-time class's span holds no more days than this either way.
constexpr long kMaxSpanDays = 3615897;

// The current user's settings the handlers read.
const WCHAR* const kEstablishConnectionVal = u"Establish Connection";
const WCHAR* const kVerifyInternetVal = u"Verify Internet";
const WCHAR* const kAutoOpenBrowserVal = u"Auto open browser";
const WCHAR* const kAutoOtherVal = u"Auto other";
const WCHAR* const kAddedAsFriendVal = u"Added As Friend";
const WCHAR* const kWhereAmIVal = u"Where am I";
const WCHAR* const kDisableSoundsVal = u"Disable Sounds";

// Login and password statuses.
constexpr WORD kStatusOk = 0;
constexpr WORD kStatusRefused = 18;
// The registration states of the model.
constexpr WORD kRegOk = 0;
constexpr WORD kRegFailed = 3;
constexpr WORD kRegExists = 68;

// Update kinds of the engine's request.
constexpr unsigned kUpdateOptional = 1;
constexpr unsigned kUpdateMandatory = 2;
constexpr unsigned kUpdateSilent = 3;

// Notice types (the tray support's table).
constexpr int kNoticeConnecting = 0;
constexpr int kNoticeSync = 1;
constexpr int kNoticeRoamFailed = 3;
constexpr int kNoticeConnected = 4;
constexpr int kNoticeMandatoryUpdate = 6;
constexpr int kNoticeOptionalUpdate = 7;
constexpr int kConnectedStay = 5;
constexpr int kRoamFailedStay = 5;
constexpr int kSyncStay = 5;

// Connection states of a record.
constexpr int kStateAssociated = 1;
constexpr int kStateAddress = 2;
constexpr int kStateInternet = 3;
constexpr int kStateFailed = 4;
constexpr int kStateConnected = 5;
constexpr int kApInfoCaptive = 5;

// Premium notifications.
constexpr int kPremiumAvailable = 0;
constexpr int kPremiumOffer = 1;
// The user's disclaimer answer "confirmed".
constexpr int32_t kDisclaimerConfirmed = 2;

// Community user-message kinds.
constexpr int kMessageFriendRequest = 1;
constexpr int kMessageAutoAnswer = 3;
constexpr int kMessageWhereAreYou = 6;
const WCHAR* const kAutoAnswerText = u"Replied Automatically";
// A balloon holds this many characters.
constexpr size_t kBalloonChars = 255;

void Trace(LogTraceDebugLevel level, unsigned line, unsigned id, const char* format, int value) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kHandlersFileId, line, level, id, format, value);
}

void TraceText(LogTraceDebugLevel level, unsigned line, unsigned id, const WCHAR* text) {
    CLogger& log = CLogger::GetInstance();
    if (log.IsEnabled()) log.LogTrace(LOG_MODULE_GENERAL, kHandlersFileId, line, level, id, "%S|", text);
}

DWORD UserSetting(const WCHAR* name) { return static_cast<DWORD>(CProperty(name, u"")); }

std::u16string AppString(const WCHAR* name) {
    WCHAR buffer[kDateChars] = {};
    if (!CProperty(name, NRegEntries::APP_PROP_PATH).GetStr(buffer, kDateChars)) return {};
    return buffer;
}

void SetAppString(const WCHAR* name, const WCHAR* value) { CProperty(name, NRegEntries::APP_PROP_PATH).Set(value); }

// Text from a network is shown, never obeyed: control characters become
// blanks, so that a name or a chat line stays on its line.
std::u16string Shown(std::u16string text) {
    for (char16_t& c : text)
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) c = u' ';
    return text;
}

// At most `chars` characters, never ending inside a surrogate pair.
std::u16string CutText(const std::u16string& text, size_t chars) {
    if (text.size() <= chars) return text;
    size_t end = chars;
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
    return text.substr(0, end);
}

STrayNoticeLine Line(const CString& text, bool bold = false, bool link = false, bool ellipsis = false) {
    return STrayNoticeLine(text.GetString(), bold, link, ellipsis);
}

STrayNoticeLine Picture(int bitmapId) { return STrayNoticeLine(u"", false, false, false, bitmapId); }

CString Text(UINT id) { return NResMan::LoadResString(id); }

CTraySupport& Notices() { return CTraySupport::GetInstance(); }

bool NoticeOfType(std::initializer_list<int> types) {
    CTraySupport& notices = Notices();
    if (!notices.IsNoticeShown()) return false;
    const int current = notices.GetNoticeType();
    return std::find(types.begin(), types.end(), current) != types.end();
}

void UpdateLines(const std::vector<STrayNoticeLine>& lines, std::initializer_list<int> indexes) {
    for (int index : indexes)
        if (index < static_cast<int>(lines.size())) Notices().UpdateNoticeLine(lines[index], index);
}

// The report a C2A report carries, or null for another message: the class
// is asked, not only the type's number.
template <class Message>
CBaseReport* ReportIn(CC2AMsg* message) {
    auto* typed = dynamic_cast<Message*>(message);
    return typed ? &typed->m_report : nullptr;
}

CBaseReport* ReportOf(CC2AMsg* message) {
    if (!message) return nullptr;
    switch (message->GetMsgType()) {
    case C2A_CCMPReport: return ReportIn<CC2ACCMPReportMsg>(message);
    case C2A_ServerResReport: return ReportIn<CC2AServerResReportMsg>(message);
    case C2A_DrvResReport: return ReportIn<CC2ADrvResReportMsg>(message);
    case C2A_APReport: return ReportIn<CC2AAPReportMsg>(message);
    case C2A_AutoConnectReport: return ReportIn<CC2AAutoConnectReportMsg>(message);
    case C2A_GeneralReport: return ReportIn<CC2AGeneralReportMsg>(message);
    case C2A_HTTPReportMsg: return ReportIn<CC2AHTTPReportMsg>(message);
    case C2A_DownloadMsg: return ReportIn<CC2ADownloadReportMsg>(message);
    default: return nullptr;
    }
}

void FreeChatRecord(InstantMessaging::MsgInfo_t* msg) {
    if (!msg) return;
    delete[] msg->text;
    delete msg;
}

}  // namespace

bool CMainDlg::IsDroppingEvents() { return CConductorMan::GetInstance().IsConductorExiting(); }

LRESULT CMainDlg::OnC2AMsg(WPARAM wParam, LPARAM) {
    auto* message = reinterpret_cast<CC2AMsg*>(wParam);
    if (IsDroppingEvents()) delete message;
    else CC2AMsgLogic::GetInstance().HandleC2AMsg(message);
    return 1;
}

LRESULT CMainDlg::OnCapResult(WPARAM wParam, LPARAM lParam) {
    const auto status = static_cast<NStatusDefs::ECStatus>(wParam);
    if (!IsDroppingEvents()) {
        CCapLogic::GetInstance().HandleCapASyncMsg(status, lParam);
    } else if (status == NStatusDefs::CAP_STATUS_OK) {
        // Unhandled, the response is still freed once, as its handler would.
        delete reinterpret_cast<CCapServerRes*>(lParam);
    }
    return 1;
}

LRESULT CMainDlg::OnCapReport(WPARAM wParam, LPARAM) {
    auto* report = reinterpret_cast<CBaseReport*>(wParam);
    if (!IsDroppingEvents()) DispatchReport(report);
    delete report;
    return 1;
}

LRESULT CMainDlg::OnImEvent(WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<InstantMessaging::MsgInfo_t*>(lParam);
    if (IsDroppingEvents()) FreeChatRecord(msg);
    else CCapLogic::GetInstance().HandleImAsyncMsg(wParam, msg);
    return 1;
}

void CMainDlg::DispatchReport(CBaseReport* report) {
    if (!report || report->GetMsgType() > REPORT_TYPE_AUTO_CONNECT) return;
    AddTechWinReport(report);
}

LRESULT CMainDlg::OnConnStage(WPARAM wParam, LPARAM) {
    const CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetAPByPointer(static_cast<LONG>(wParam));
    if (ap) ShowConnectionStageNotice(ap);
    return 1;
}

void CMainDlg::OnAPReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnAutoConnectReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnGeneralReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnCCMPReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnServerResReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnDrvResReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnWebCheckReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }
void CMainDlg::OnDownloadReport(CC2AMsg* message) { DispatchReport(ReportOf(message)); }

// --- The update check ---------------------------------------------------------

bool CMainDlg::CheckVersionUpdate() {
    const std::u16string check = AppString(kCheckVersionVal);
    if (check == u"0") return true;
    const std::u16string start = AppString(kStartingDateVal);
    COleDateTime begin;
    // A date that does not parse counts as none: the check starts today.
    if (start.empty() || !begin.ParseDateTime(start.c_str()) || begin.GetStatus() != COleDateTime::valid) {
        const CString today = COleDateTime::GetCurrentTime().Format();
        SetAppString(kStartingDateVal, today.GetString());
        SetAppString(kDaysForUpdateVal, u"7");
        return true;
    }
    long days = kDefaultUpdateDays;
    const std::u16string daysText = AppString(kDaysForUpdateVal);
    if (!daysText.empty()) {
        const std::string ascii = zuvo::text::ToUtf8(daysText);
        char* end = nullptr;
        const long value = std::strtol(ascii.c_str(), &end, 10);
        // Only a whole number the span can hold; anything else is the default.
        if (end && *end == 0 && end != ascii.c_str() && value >= 0 && value <= kMaxSpanDays) days = value;
    }
    return COleDateTime::GetCurrentTime() >= begin + COleDateTimeSpan(days, 0, 0, 0);
}

void CMainDlg::OnVerUpdateReq(CC2AMsg* message) {
    const auto* request = dynamic_cast<const CC2AVersionUpdateReqMsg*>(message);
    if (!request) return;
    const unsigned kind = request->GetFlag();
    if (kind == kUpdateOptional) {
        if (!CheckVersionUpdate()) return;
        const std::vector<STrayNoticeLine> lines = {Line(Text(IDS_1821)), Line(Text(IDS_1823)),
                                                    Line(Text(IDS_1822), false, true),
                                                    Line(Text(IDS_1816), false, true)};
        Notices().ShowNotice(kNoticeOptionalUpdate, lines, 0, m_hWnd, true, true, true, nullptr);
    } else if (kind == kUpdateMandatory) {
        const std::vector<STrayNoticeLine> lines = {Line(Text(IDS_1817)), Line(Text(IDS_1818)), Line(Text(IDS_1819)),
                                                    Line(Text(IDS_1820))};
        Notices().ShowNotice(kNoticeMandatoryUpdate, lines, 0, m_hWnd, true, true, true, nullptr);
    } else if (kind == kUpdateSilent) {
        // The installer replaces the program: it ends as through its exit.
        if (CZuvoApp::RunUpdateInstaller(true)) PostMessage(WM_COMMAND, CTray::MAIN_EXIT, 0);
    }
}

// --- Login and password --------------------------------------------------------

void CMainDlg::OnLoginRes(WORD status) {
    ++m_nLoginResults;
    Trace(LOG_LEVEL_TRACE, __LINE__, kTraceLoginResult, "%d|", status);
    // The engine's event carries no status: an unknown user's refusal can
    // read as success when the guest's connect that follows finishes first.
    // After this window's login of another user, a success that leaves the
    // guest's profile current is that refusal, unless a guest's login queued
    // before it (the start's, which the engine answers once a network is
    // joined) is still unanswered: the engine answers logins in their order,
    // so that is the guest's answer and the user's own comes after it.
    // Whether the user's login still waits is the queue's to tell, not the
    // log-in controls': the community's connect of an earlier login (the
    // guest's) enables them again when it ends after the user's login was
    // sent.
    CGUIToCore& queue = CZuvoApp::Queue();
    // Whether this is the answer to the login the window waits on.
    bool current = true;
    if (status == kStatusOk && CUserPrefs::GetInstance().IsGuest()) {
        const CString& asked = m_LoginHeader.GetEmail();
        const bool userAsked = queue.IsUserLoginDue() && !asked.IsEmpty() && !CUserPrefs::IsGuest(asked.GetString());
        if (!userAsked) queue.SetGuestLoginAnswered();
        else if (!queue.IsGuestLoginDue()) status = kStatusRefused;
        else current = false;
    } else {
        queue.SetGuestLoginAnswered();
    }
    if (current) queue.SetUserLoginAnswered();
    m_nLastLoginStatus = status;
    m_bAwaitingCommunity = status == kStatusOk && current;
    if (status == kStatusOk) {
        m_LoginHeader.RememberEmail();
        RefreshCaption(false);
        if (CUserPrefs::GetInstance().IsGuest()) CCapMan::GetInstance().LogoutFromImServer(false);
        else CCapMan::GetInstance().LoginImServer();
    } else {
        CCapMan::GetInstance().LogoutFromImServer(false);
        m_bRegWizardOpen = false;
        Trace(LOG_LEVEL_TRACE, __LINE__, kTraceLoginFailed, "%d|", status);
        if (status == kStatusRefused) {
            // The controls and the caption come back before the box: its own
            // loop handles the engine's next answers (its login of the guest
            // after the refusal) while the user reads it, and an answer that
            // still found this login in progress would be taken for a second
            // refusal, with a second box.
            RefreshCaption(false);
            SetLoginControls(true);
            NMsgBox::ShowWarnMB(IDS_561, nullptr, false);
            Trace(LOG_LEVEL_TRACE, __LINE__, kTraceLoginRefused, "%d|", status);
            Trace(LOG_LEVEL_ERROR, __LINE__, kTraceLoginRefusedError, "%d|", status);
        }
    }
    Trace(LOG_LEVEL_TRACE, __LINE__, kTraceLoginDone, "%d|", status);
}

void CMainDlg::OnClientLoggedIn() {
    NavigateBanner();
    // A crash of an earlier run goes to the diagnostics server once a user
    // is known.
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    NCrashHandler::SendCrashDump(CConductorDatabase::GetInstance().GetClientId(), prefs.GetUserID(),
                                 prefs.GetUserNameW().c_str());
}

void CMainDlg::OnPassRetRes(WORD status) {
    NMsgBox::ShowInfoMsg(status == kStatusOk ? IDS_72 : status == kStatusRefused ? IDS_97 : IDS_73);
}

// --- The spot list and the modes -------------------------------------------------

void CMainDlg::OnConnStateChanged(bool disconnected) { RefreshSpots(disconnected); }

void CMainDlg::OnAskGotoOptimize() {}

void CMainDlg::OnCaptiveFound() {}

// Whether a view is the one shown in the main window, also while the window
// rests in the tray (IsWindowVisible would answer false then).
static bool IsPageShown(const CWnd& view) { return view.m_hWnd && (view.GetStyle() & WS_VISIBLE) != 0; }

void CMainDlg::OnRefreshList() {
    CZuvoApp* app = GetZuvoApp();
    const bool help = IsWiFiHelpNeeded();
    if (help) {
        if (IsPageShown(m_SpotsView)) {
            if (m_HelpView.m_hWnd) m_HelpView.ShowWindow(SW_SHOW);
            m_SpotsView.ShowWindow(SW_HIDE);
            if (app) app->SetTrayState(CZuvoApp::TRAY_IDLE);
        }
        if (RefreshHelpState() && m_HelpView.m_hWnd) m_HelpView.Invalidate();
    } else {
        ResetHelpState();
        if (IsPageShown(m_HelpView)) ShowSpotsPage();
    }
    m_WebButton.EnableWindow(!help);
    m_MapButton.EnableWindow(!help);
    m_UsersButton.EnableWindow(!help);
    CConductorDatabase::GetInstance().SetWifiHelpMode(help);
}

void CMainDlg::OnConnectionModeChanged() {
    OnRefreshList();
    SetModeButtons(!CConductorDatabase::GetInstance().IsManualMode());
}

void CMainDlg::OnRoamFailed() {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    const bool reachedMax = model.ReachMaxFoamFailedCounter();
    model.IncreaseRoamFailedCounter();
    if (model.IsWifiHelpMode() || model.IsManualMode() || model.IsConnectedAP()) return;
    SSpotListCounts counts = GetSpotListCounts();
    if (UserSetting(kAutoOtherVal) == 1) counts.other = 0;
    if ((counts.locked < 1 && counts.adHoc < 1 && counts.other < 1) || m_bVisible || reachedMax) {
        Notices().CloseNotice();
        return;
    }
    const std::vector<STrayNoticeLine> lines = {Line(Text(IDS_1754)), Line(Text(IDS_1780)),
                                                Line(Text(IDS_1781), false, true), Line(Text(IDS_1782), false, true)};
    if (NoticeOfType({kNoticeConnecting, kNoticeConnected})) {
        Notices().SetNoticeType(kNoticeRoamFailed);
        Notices().SetStayTime(kRoamFailedStay);
        UpdateLines(lines, {0, 1, 2, 3});
        return;
    }
    Notices().CloseNotice();
    Notices().ShowNotice(kNoticeRoamFailed, lines, kRoamFailedStay, m_hWnd, false, false, false, nullptr);
}

void CMainDlg::ShowConnectionStageNotice(const CRefCountPtr<SGuiAPInfo>& ap) {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    if (!ap || model.IsWifiHelpMode()) return;
    int state = 0;
    int apInfo = 0;
    bool premium = false;
    std::u16string name;
    {
        // The relay updates the record in place on its own thread.
        const auto hold = model.Hold();
        state = ap->m_connectionState;
        apInfo = ap->m_availability;
        premium = ap->m_premium;
        name = SsidText(ap->m_ssid).Str();
    }
    const bool show = !model.IsLanConnected() && !m_bVisible && CClientPrefs::GetDefDisplayPopups();
    if (!show) {
        if (state == kStateConnected) {
            const auto hold = model.Hold();
            ap->m_displayFlag1 = false;
        }
        return;
    }
    if (state == kStateAssociated || state == kStateAddress || state == kStateInternet) {
        if (UserSetting(kEstablishConnectionVal) != 1 || model.ReachMaxFoamFailedCounter()) return;
        CString stage;
        int picture = IDB_418;
        if (state == kStateAssociated) {
            stage = Text(IDS_734);
            picture = IDB_416;
        } else if (state == kStateAddress) {
            stage = Text(IDS_735);
            picture = IDB_417;
        } else {
            stage = Text(model.IsManualMode() && apInfo == kApInfoCaptive ? IDS_745 : IDS_736);
        }
        const std::vector<STrayNoticeLine> lines = {
            Line(Text(IDS_1788)), Line(CString(name.c_str()), true, false, true), Line(stage), Picture(picture)};
        if (NoticeOfType({kNoticeConnecting})) {
            UpdateLines(lines, {1, 2, 3});
        } else if (NoticeOfType({kNoticeRoamFailed, kNoticeConnected})) {
            Notices().SetNoticeType(kNoticeConnecting);
            Notices().SetStayTime(0);
            UpdateLines(lines, {0, 1, 2, 3});
        } else {
            Notices().CloseNotice();
            Notices().ShowNotice(kNoticeConnecting, lines, 0, m_hWnd, false, false, false, nullptr);
        }
        return;
    }
    if (state == kStateFailed) {
        if (!model.IsManualMode()) return;
        Notices().CloseNotice();
        if (premium) ShowConnectFailedNotice(CString(name.c_str()));
        return;
    }
    if (state == kStateConnected) ShowConnectedNotice(ap);
}

void CMainDlg::ShowConnectedNotice(const CRefCountPtr<SGuiAPInfo>& ap) {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    bool premium = false;
    std::u16string name;
    {
        const auto hold = model.Hold();
        // Once per connection: the mark is set again when the spot stops
        // being the connected one.
        if (!ap->m_displayFlag1) return;
        ap->m_displayFlag1 = false;
        premium = ap->m_premium;
        name = SsidText(ap->m_ssid).Str();
    }
    if (UserSetting(kVerifyInternetVal) != 1) return;
    const STrayNoticeLine first = premium ? Line(u"Connected to Zuvo Premium spot", true, false, true)
                                          : Line(Text(IDS_1758));
    const STrayNoticeLine network = Line(CString(name.c_str()), true, false, true);
    const STrayNoticeLine signal = Line(NResMan::FormatString(IDS_1757, GetSignalText().GetString()), false, false,
                                        true);
    if (NoticeOfType({kNoticeConnected})) {
        Notices().UpdateNoticeLine(network, 1);
        Notices().UpdateNoticeLine(signal, 2);
        return;
    }
    if (NoticeOfType({kNoticeRoamFailed, kNoticeConnecting})) {
        Notices().SetNoticeType(kNoticeConnected);
        Notices().SetStayTime(kConnectedStay);
        Notices().UpdateNoticeLine(first, 0);
        Notices().UpdateNoticeLine(network, 1);
        const int verified = model.GetNumOfVerifiedAp();
        if (!model.IsManualMode() && verified > 1) {
            Notices().UpdateNoticeLine(Line(Text(IDS_1759), false, false, true), 2);
            Notices().UpdateNoticeLine(Line(NResMan::FormatString(IDS_1760, verified), false, false, true), 3);
        } else {
            Notices().UpdateNoticeLine(signal, 2);
            Notices().UpdateNoticeLine(Line(CString()), 3);
        }
        return;
    }
    Notices().CloseNotice();
    Notices().ShowNotice(kNoticeConnected, {first, network, signal}, kConnectedStay, m_hWnd, false, false, false,
                         nullptr);
}

LRESULT CMainDlg::OnShowSyncNotice(WPARAM, LPARAM) {
    const std::vector<STrayNoticeLine> lines = {Line(Text(IDS_1751)), Line(Text(IDS_1749)),
                                                Line(Text(IDS_1748), false, true)};
    Notices().ShowNotice(kNoticeSync, lines, kSyncStay, m_hWnd, false, false, false, nullptr);
    return 1;
}

// --- The engine's requests -------------------------------------------------------

void CMainDlg::OnOpenBrowser(CC2AMsg* message) {
    const auto* request = dynamic_cast<const CC2AOpenBrowserMsg*>(message);
    if (!request) return;
    CZuvoApp::Queue().SetOpenBrowser(request->GetMacAddr(), request->GetCaptive());
    if (!request->GetForce() && UserSetting(kAutoOpenBrowserVal) == 0) return;
    // The address comes from a network: only a plain web address opens,
    // on either path; a refused one is traced by its length alone.
    const CZuvoString url = request->GetURL();
    if (!NZuvoWeb::ValidateURL(url.c_str())) {
        Trace(LOG_LEVEL_WARNING, __LINE__, kTraceUrlRefused, "%d|", url.Length());
        return;
    }
    NZuvoWeb::OpenURL(url.c_str());
}

void CMainDlg::OnAutoLogin(CC2AMsg* message) {
    const auto* request = dynamic_cast<const CC2AAutoLoginMsg*>(message);
    if (!request) return;
    const CRefCountPtr<SGuiAPInfo> ap = CConductorDatabase::GetInstance().GetConnectedAP();
    if (!ap) return;
    std::string bssid;
    {
        const auto hold = CConductorDatabase::GetInstance().Hold();
        ap->m_bssid.ToStdString(bssid);
    }
    if (bssid != request->GetBSSID()) return;
    bool answered = true;
    switch (static_cast<int>(request->GetMessageType())) {
    case 0: answered = AskAutoLoginCredentials(ap, false); break;
    case 1: answered = AskAutoLoginCredentials(ap, true); break;
    default: break;
    }
    CZuvoApp::Queue().SetAutoLoginCredDlgState(ap, !answered);
}

void CMainDlg::OnShowDisclaimer(CC2AMsg* message) {
    const auto* request = dynamic_cast<const CC2ADisclaimerMsg*>(message);
    if (!request) return;
    CSsid ssid;
    ssid.FromStdString(request->GetSSID());
    const CRefCountPtr<SGuiAPInfo> connected = CConductorDatabase::GetInstance().GetConnectedAP();
    if (connected) {
        const auto hold = CConductorDatabase::GetInstance().Hold();
        if (!(connected->m_ssid == ssid)) return;
    }
    // A user who turned the disclaimer off answers it at once: a member
    // cannot store that choice in the machine's hive, which the engine reads.
    if (static_cast<DWORD>(CProperty(NRegEntries::PROP_DONT_SHOW_DISCLAIMER, NRegEntries::APP_PROP_PATH)) == 1) {
        CZuvoApp::Queue().SetConfirmation(request->GetMacAddr(), kDisclaimerConfirmed, true);
        return;
    }
    AskConfirmConnection(request->GetMacAddr(), ssid, true, false);
}

void CMainDlg::OnPremiumNotification(CC2AMsg* message) {
    const auto* request = dynamic_cast<const CC2APremiumNotificationMsg*>(message);
    if (!request) return;
    const CString ssid(Shown(request->GetSSID().c_str()).c_str());
    switch (static_cast<int>(request->GetNotificationType())) {
    case kPremiumAvailable:
        // The user's standing answer stands for the notice's (a member's
        // answer is kept only in the user's hive, which the engine does not
        // read).
        switch (GetPremiumStanding()) {
        case EPremiumStanding::Connect: ConnectToNamedNetwork(CString(request->GetSSID().c_str())); break;
        case EPremiumStanding::Decline: break;
        case EPremiumStanding::Ask: ShowPremiumAvailableNotice(ssid); break;
        }
        break;
    case kPremiumOffer: ShowPremiumOfferNotice(ssid); break;
    default: break;
    }
}

void CMainDlg::OnPremiumStatusChange(CC2AMsg*) { RefreshConnStatusPanel(); }

// --- The community -----------------------------------------------------------------

void CMainDlg::OnSetUserProfileFailed() {
    NMsgBox::ShowInfoMsg(IDS_63);
    EnableOptionsButtons(true);
}

void CMainDlg::OnSetUserProfileDone() {
    NMsgBox::ShowInfoMsg(IDS_62);
    RefreshCaption(false);
    EnableOptionsButtons(true);
}

void CMainDlg::OnCapInfoNotice() { NMsgBox::ShowInfoMsg(IDS_113); }

void CMainDlg::OnRegUserFailed() {
    m_bRegWizardOpen = false;
    SetLoginControls(true);
    NMsgBox::ShowWarnMB(IDS_259, nullptr, false);
}

void CMainDlg::OnUserMessageArrived(const WCHAR* senderName, UINT senderId, const WCHAR* picturePath,
                                    EMessageItemType type, const WCHAR* text) {
    const int kind = static_cast<int>(type);
    if (kind == kMessageFriendRequest) {
        if (UserSetting(kAddedAsFriendVal) != 1) {
            CCapLogic::GetInstance().SendUserMessage(senderId, static_cast<EMessageItemType>(kMessageAutoAnswer),
                                                     kAutoAnswerText);
            return;
        }
    } else if (kind != kMessageWhereAreYou || UserSetting(kWhereAmIVal) != 1) {
        return;
    }
    const std::u16string name = Shown(senderName ? senderName : u"");
    ShowUserMessage(name.c_str(), senderId, picturePath, type, text);
}

void CMainDlg::OnSysEventsArrived(bool eventsAdded, bool loginTwice) {
    if (eventsAdded && UserSetting(kDisableSoundsVal) == 0) {
        const CString sound = NResMan::SaveSndResToFile(IDR_WAV_228);
        // No sound device plays nothing and changes nothing else.
        if (!sound.IsEmpty() && NFileOpers::FileExists(sound.GetString())) sndPlaySoundW(sound.GetString(), SND_ASYNC);
    }
    if (loginTwice) {
        SetLoginControls(false);
        CCapMan::GetInstance().LogoutFromImServer(false);
        m_LoginHeader.LoginAsGuest();
        NMsgBox::ShowWarnMB(IDS_128, nullptr, false);
    }
}

void CMainDlg::OnCapConnected(const CCapConRes*, const WCHAR* picturePath) {
    m_bAwaitingCommunity = false;
    const bool guest = CCapLogic::GetInstance().IsGuestUser();
    if (!guest) {
        RegWizardSetBandwidthFlag();
        m_LoginHeader.RememberEmail();
    }
    UpdateProfile(picturePath);
    UpdateHeader();
    ShowUsersConnecting();
    SetLoginControls(true);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    if (model.IsLoginNewUser() && NConductorGlobals::IsLoginNewUserReqAndNotLogginInState()) {
        model.SetLoginNewUser(false);
        SetLoginControls(false);
        m_LoginHeader.LoginWith(m_NewUserName.GetString(), m_NewPassword.GetString());
        if (!CCapLogic::GetInstance().IsGuestUser()) {
            RegWizardSetBandwidthFlag();
            m_LoginHeader.RememberEmail();
        }
    }
    ApplyUserPreferences();
}

void CMainDlg::OnCapConnectFailed() {
    // Once for the login whose answer came: the logic tries the connect
    // again on its own and tells each failure, and a later success is
    // OnCapConnected as ever. The log-in controls come back to try again,
    // and a user who logged in from the header is told why the login did
    // not finish; the program's own logins (the guest's, the start's) were
    // nobody's request.
    if (!m_bAwaitingCommunity) return;
    m_bAwaitingCommunity = false;
    if (!CConductorDatabase::GetInstance().IsLoggingIn()) return;
    SetLoginControls(true);
    // The login button follows the state at the header's next paint.
    if (m_LoginHeader.m_hWnd) m_LoginHeader.Invalidate();
    const CString& asked = m_LoginHeader.GetEmail();
    const bool userAsked = !asked.IsEmpty() && !CUserPrefs::IsGuest(asked.GetString());
    if (userAsked && !CCapLogic::GetInstance().IsGuestUser()) NMsgBox::ShowWarnMB(IDS_65, nullptr, false);
}

void CMainDlg::OnApOwnerDataArrived(const CCapGetAPOwnerDataRes* response) {
    // The store's lock is released before the model's are taken: the list
    // rebuild takes the model's first, then the store's.
    const CString text = CAPsMan::GetInstance().NewAPInfoArrived(response);
    if (!text.IsEmpty()) UpdateProfile(text.GetString());
    CConductorDatabase::GetInstance().UpdateCapGetApOwnerResults();
}

void CMainDlg::OnUsersLocationArrived(const WCHAR* picturePath) {
    UpdateUsers();
    UpdateProfile(picturePath);
}

void CMainDlg::OnCapUpdate(const CCapUpdateRes* response) {
    if (!response) return;
    const auto* element = static_cast<const unsigned char*>(response->GetIEPointer(NCap::IE_USERS_LIST));
    if (!element) return;
    const unsigned count = element[NCap::IE_HEADER_SIZE + NCap::USERS_LIST_COUNT] |
                           (static_cast<unsigned>(element[NCap::IE_HEADER_SIZE + NCap::USERS_LIST_COUNT + 1]) << 8);
    if (count == 0) ShowUsersNotListed();
}

void CMainDlg::OnRegUserResult(const CCapRegUsrRes* response, const WCHAR* userName, const WCHAR* password) {
    m_bRegWizardOpen = false;
    SetLoginControls(true);
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    const bool success = response && response->IsSuccess();
    const bool exists = response && response->IsUsrAlreadyExist();
    if (!success && !exists) {
        RegWizardShowFailed();
        model.SetIsRegSuccess(kRegFailed);
        Trace(LOG_LEVEL_ERROR, __LINE__, kTraceRegFailed, "%d|", 0);
        return;
    }
    if (exists && !success) {
        model.SetIsRegSuccess(kRegExists);
        RegWizardShowEmailExists();
        TraceText(LOG_LEVEL_TRACE, __LINE__, kTraceRegExists, userName ? userName : u"");
        return;
    }
    model.SetIsRegSuccess(kRegOk);
    RegWizardShowRegistered();
    if (!userName || !*userName) return;
    m_LoginHeader.SetFields(userName, password);
    m_CaptionLink.ShowWindow(SW_HIDE);
    if (!model.IsLoggingIn()) {
        SetLoginControls(false);
        m_LoginHeader.SaveCheckBoxes();
        m_LoginHeader.LoginWith(userName, password ? password : u"");
        if (!CCapLogic::GetInstance().IsGuestUser()) {
            RegWizardSetBandwidthFlag();
            m_LoginHeader.RememberEmail();
        }
    } else {
        model.SetLoginNewUser(true);
        m_NewUserName = userName;
        m_NewPassword = password ? password : u"";
    }
    TraceText(LOG_LEVEL_TRACE, __LINE__, kTraceRegistered, userName);
}

// --- Chat --------------------------------------------------------------------------

void CMainDlg::OnImMessageArrived(InstantMessaging::MsgInfo_t* msg) {
    if (!msg) return;
    CCapMan& cap = CCapMan::GetInstance();
    // The chat's names are UTF-8; an id without a name and a number still
    // names its sender.
    const std::u16string nick = CChatView::GetSenderName(msg->from).Str();
    CRefCountPtr<SGuiUserInfo> user = FindUserByNick(nick.c_str());
    if (!user) {
        // A sender in no list still gets a conversation, under the chat id's name.
        user = CRefCountPtr<SGuiUserInfo>(new SGuiUserInfo);
        user->m_nickName = CZuvoString(nick.c_str());
        user->m_userId = static_cast<UINT>(std::strtoul(cap.GetCnuFromJabberName(msg->from).c_str(), nullptr, 10));
    }
    const bool chatWasShown = IsChatViewShown();
    OpenChat(user, false, !chatWasShown);
    if (!HasChatView()) {
        FreeChatRecord(msg);
        return;
    }
    const std::u16string text = msg->text ? std::u16string(msg->text) : std::u16string();
    const std::u16string line = nick + u": " + text;
    ChatReceiveMessage(msg, line.c_str());
    FreeChatRecord(msg);
    if (IsChatViewShown()) {
        ShowChatViewInFront();
        return;
    }
    // A balloon shows the line on one line, cut on a character boundary.
    ShowChatBalloon(CutText(Shown(line), kBalloonChars).c_str());
}

void CMainDlg::OnImMessageError(InstantMessaging::MsgInfo_t* msg) {
    if (!msg) return;
    // A bounce carries the receiver it could not reach, not a sender.
    const std::u16string name = CChatView::GetSenderName(msg->from.empty() ? msg->to : msg->from).Str();
    FreeChatRecord(msg);
    NMsgBox::ShowSysMsgBox(NResMan::FormatString(IDS_36, name.c_str()).GetString(), nullptr);
}

void CMainDlg::ShowChatBalloon(const WCHAR* line) {
    CTray& tray = CTray::GetInstance();
    tray.ShowBalloon(line);
    tray.SetChatWaiting(true);
}
