#include "CEventsManager.h"

#include <cstdarg>
#include <new>
#include <string>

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
#include "CClassFactory.h"
#include "CClientPrefs.h"
#include "CDatabaseManager.h"
#include "CRuntimeDatabase.h"
#include "CTechWinDatabase.h"
#include "EngineTrace.h"
#include "IExtInterface.h"
#include "IZuvoTimer.h"
#include "platform/Format.h"

namespace {

constexpr unsigned FILE_ID = NEngineTrace::FILE_EVENTS_MANAGER;
constexpr unsigned MSG_C2A = 431;               // "%u|%u|" type, status
constexpr unsigned MSG_C2A_NOT_HANDLED = 432;   // warning "%u|": unknown type, or not of its type's class
constexpr unsigned MSG_REPORT_DROPPED = 433;    // "%u|": the technician window is closed
constexpr unsigned MSG_CRASH_INFO_RETRY = 434;  // "%d|": the timer was armed (its id, 0 when it could not be)

// What the events manager does with a C2A type before it signals.
enum class EHandling : uint8_t {
    None,           // not a type of the engine's: deleted without effect
    Nothing,        // known, and nothing to do: deleted
    Signal,         // only the client event
    LoginResult,    // HandleConnectedToServer
    PassRetResult,  // HandleRetrievePassword
    OpenBrowser,    // HandleOpenBrowser
    AutoLogin,      // HandleAutoLoginMsg
    Disclaimer,     // HandleDisclaimerMsg
    Premium,        // HandlePremiumNotification
    Report,         // kept by the technician window while it is open
};

constexpr int NO_EVENT = -1;

struct SC2AEntry {
    EHandling handling;
    int clientEvent;  // EXT_INTERFACE_EVENT, or NO_EVENT
};

// Indexed by the C2A type; types beyond the table are deleted without effect.
constexpr SC2AEntry C2A_TABLE[] = {
    {EHandling::LoginResult, EXT_EVENT_LOGIN_RESULT},          // 0 C2A_LoginRes
    {EHandling::Signal, EXT_EVENT_REFRESH_LIST},               // 1 C2A_RefreshList
    {EHandling::PassRetResult, EXT_EVENT_PASSWORD_RETRIEVAL},  // 2 C2A_PassRetRes
    {EHandling::Signal, EXT_EVENT_CONNECTED_TO_AP},            // 3 C2A_ConToAPInd
    {EHandling::Signal, EXT_EVENT_DISCONNECTED_FROM_AP},       // 4 C2A_DisconToAPInd
    {EHandling::OpenBrowser, EXT_EVENT_OPEN_BROWSER},          // 5 C2A_CPOpenBrowser
    {EHandling::Signal, EXT_EVENT_VERSION_UPDATE},             // 6 C2A_VerUpdateReq
    {EHandling::Report, EXT_EVENT_INTERNAL_20},                // 7 C2A_CCMPReport
    {EHandling::Report, EXT_EVENT_INTERNAL_20},                // 8 C2A_ServerResReport
    {EHandling::Report, EXT_EVENT_INTERNAL_20},                // 9 C2A_DrvResReport
    {EHandling::Report, EXT_EVENT_INTERNAL_20},                // 10 C2A_APReport
    {EHandling::Report, EXT_EVENT_INTERNAL_20},                // 11 C2A_AutoConnectReport
    {EHandling::Report, EXT_EVENT_INTERNAL_20},                // 12 C2A_GeneralReport
    {EHandling::Signal, EXT_EVENT_CONNECTION_STATE},           // 13 C2A_DrvResConState
    {EHandling::Nothing, NO_EVENT},                            // 14 C2A_HandleAskGotoOptimize
    {EHandling::Signal, EXT_EVENT_ROAM_FAILED},                // 15 C2A_RoamFailed
    {EHandling::Signal, EXT_EVENT_FOUND_HOTSPOT_GATE},         // 16 C2A_FoundHotspotGate
    {EHandling::AutoLogin, EXT_EVENT_AUTO_LOGIN},              // 17 C2A_AutoLoginMsg
    {EHandling::Report, EXT_EVENT_INTERNAL_20},                // 18 C2A_HTTPReportMsg
    {EHandling::Report, EXT_EVENT_INTERNAL_20},                // 19 C2A_DownloadMsg
    {EHandling::Signal, EXT_EVENT_FAILED_TO_CONNECT},          // 20 C2A_FailToConnect
    {EHandling::Signal, EXT_EVENT_STATUS_CHANGED},             // 21 C2A_ZuvoStatusChanged
    {EHandling::Signal, EXT_EVENT_CONNECTION_MODE_CHANGED},    // 22 C2A_ConnectionModeChanged
    {EHandling::Disclaimer, EXT_EVENT_SHOW_DISCLAIMER},        // 23 C2A_ShowDisclaimer
    {EHandling::Premium, EXT_EVENT_PREMIUM_NOTIFICATION},      // 24 C2A_PremiumNotification
};
constexpr unsigned C2A_TABLE_SIZE = sizeof C2A_TABLE / sizeof C2A_TABLE[0];

// Whether a report message is of its type's report class: the technician
// window's reader reads every stored report through that class.
bool IsReportOfItsClass(const CC2AMsg* msg) {
    switch (msg->GetMsgType()) {
    case C2A_CCMPReport: return dynamic_cast<const CC2ACCMPReportMsg*>(msg) != nullptr;
    case C2A_ServerResReport: return dynamic_cast<const CC2AServerResReportMsg*>(msg) != nullptr;
    case C2A_DrvResReport: return dynamic_cast<const CC2ADrvResReportMsg*>(msg) != nullptr;
    case C2A_APReport: return dynamic_cast<const CC2AAPReportMsg*>(msg) != nullptr;
    case C2A_AutoConnectReport: return dynamic_cast<const CC2AAutoConnectReportMsg*>(msg) != nullptr;
    case C2A_GeneralReport: return dynamic_cast<const CC2AGeneralReportMsg*>(msg) != nullptr;
    case C2A_HTTPReportMsg: return dynamic_cast<const CC2AHTTPReportMsg*>(msg) != nullptr;
    case C2A_DownloadMsg: return dynamic_cast<const CC2ADownloadReportMsg*>(msg) != nullptr;
    default: return false;
    }
}

// The report class of a report type, with an empty record; null for other types.
CC2AMsg* NewReport(WORD type) {
    switch (type) {
    case C2A_CCMPReport: return new (std::nothrow) CC2ACCMPReportMsg(static_cast<EReportState>(0));
    case C2A_ServerResReport: return new (std::nothrow) CC2AServerResReportMsg(static_cast<EServerResReportType>(0));
    case C2A_DrvResReport: return new (std::nothrow) CC2ADrvResReportMsg(static_cast<EDrvResReportState>(0));
    case C2A_APReport: return new (std::nothrow) CC2AAPReportMsg();
    case C2A_AutoConnectReport: return new (std::nothrow) CC2AAutoConnectReportMsg();
    case C2A_GeneralReport: return new (std::nothrow) CC2AGeneralReportMsg();
    case C2A_HTTPReportMsg: return new (std::nothrow) CC2AHTTPReportMsg();
    case C2A_DownloadMsg: return new (std::nothrow) CC2ADownloadReportMsg();
    default: return nullptr;
    }
}

// The login's user name (up to 64 bytes, no terminator when full) as wide text.
CZuvoString LoginUserName() {
    const CA2CLoginReq login = CDatabaseManagerGeneric::GetInstance().GetLoginReqInfo();
    CZuvoString name;
    for (unsigned i = 0; i < CA2CLoginReq::USER_SIZE && login.m_user[i] != 0; ++i) {
        const WCHAR unit[2] = {static_cast<WCHAR>(static_cast<unsigned char>(login.m_user[i])), 0};
        name += unit;
    }
    return name;
}

// Each character keeps its low byte.
std::string LowBytes(const CZuvoString& text) {
    std::string out;

    for (const WCHAR* p = text.c_str(); *p; ++p) out.push_back(static_cast<char>(*p & 0xFF));
    return out;
}

template <class TReportMsg>
void RaiseLine(const WCHAR* format, va_list args) {
    WCHAR line[CHTTPReport::buf_size];
    // A longer line is cut; the formatter always terminates it.
    ZuvoVFormatW(line, CHTTPReport::buf_size, format, args);
    auto* msg = new (std::nothrow) TReportMsg();
    if (!msg) return;
    msg->m_report.SetDescription(line);
    RaiseC2AMsg(msg);
}

}  // namespace

CEventsManager& CEventsManager::GetInstance() {
    static CEventsManager* instance = new CEventsManager;
    return *instance;
}

CEventsManager::CEventsManager()
    : m_pTimer(dynamic_cast<IZuvoTimer*>(CClassFactory::GetInterface(EInterfaceType::Timer))),
      m_pExtInterface(dynamic_cast<IExtInterface*>(CClassFactory::GetInterface(EInterfaceType::ExtInterface))) {}

CEventsManager::~CEventsManager() {
    delete m_pTimer;
    delete m_pExtInterface;
}

void CEventsManager::Signal(int clientEvent) {
    if (m_pExtInterface && clientEvent != NO_EVENT)
        m_pExtInterface->SetEvent(static_cast<EXT_INTERFACE_EVENT>(clientEvent));
}

void CEventsManager::HandleEngineASyncEvent(CC2AMsg* msg) {
    if (!msg) return;
    const unsigned type = msg->GetMsgType();
    ENGINE_TRACE(LOG_MODULE_ENGINE_OTHER, FILE_ID, LOG_LEVEL_TRACE, MSG_C2A, "%u|%u|", type,
                 static_cast<unsigned>(msg->GetStatus()));
    const SC2AEntry entry = type < C2A_TABLE_SIZE ? C2A_TABLE[type] : SC2AEntry{EHandling::None, NO_EVENT};
    // A handler reads the message through its type's class; a message of
    // another class is dropped like an unknown type.
    bool handled = true;
    switch (entry.handling) {
    case EHandling::None: handled = false; break;
    case EHandling::Nothing: break;
    case EHandling::Signal: break;
    case EHandling::LoginResult: HandleConnectedToServer(msg->GetStatus()); break;
    case EHandling::PassRetResult: HandleRetrievePassword(msg->GetStatus()); break;
    case EHandling::OpenBrowser:
        if (auto* m = dynamic_cast<CC2AOpenBrowserMsg*>(msg)) HandleOpenBrowser(m);
        else handled = false;
        break;
    case EHandling::AutoLogin:
        if (auto* m = dynamic_cast<CC2AAutoLoginMsg*>(msg)) HandleAutoLoginMsg(m);
        else handled = false;
        break;
    case EHandling::Disclaimer:
        if (auto* m = dynamic_cast<CC2ADisclaimerMsg*>(msg)) HandleDisclaimerMsg(m);
        else handled = false;
        break;
    case EHandling::Premium:
        if (auto* m = dynamic_cast<CC2APremiumNotificationMsg*>(msg)) HandlePremiumNotification(m);
        else handled = false;
        break;
    case EHandling::Report:
        if (!IsReportOfItsClass(msg)) {
            handled = false;
            break;
        }
        if (!CRuntimeDatabase::GetInstance().GetTechWinOpened()) {
            ENGINE_TRACE(LOG_MODULE_ENGINE_OTHER, FILE_ID, LOG_LEVEL_TRACE, MSG_REPORT_DROPPED, "%u|", type);
            delete msg;
            return;
        }
        // The store takes the message (and deletes it when it is full).
        CTechWinDatabase::GetInstance().AddBaseReport(msg);
        Signal(entry.clientEvent);
        return;
    }
    if (!handled) {
        ENGINE_TRACE(LOG_MODULE_ENGINE_OTHER, FILE_ID, LOG_LEVEL_WARNING, MSG_C2A_NOT_HANDLED, "%u|", type);
        delete msg;
        return;
    }
    // The handlers stored what the clients will read; now they may read it.
    // (A login result also signals before its dump uploads start.)
    if (entry.handling != EHandling::LoginResult) Signal(entry.clientEvent);
    delete msg;
}

bool CEventsManager::IsInternalClientConnected() {
    return m_pExtInterface && m_pExtInterface->IsInternalClientConnected();
}

void CEventsManager::OnTimerExpired(DWORD timerId) {
    if (timerId == CRASH_INFO_RESEND_TIMER_ID) SendCrashInfoToServer();
}

void CEventsManager::HandleConnectedToServer(WORD status) {
    CRuntimeDatabase::GetInstance().SetLoginStatus(status);
    Signal(EXT_EVENT_LOGIN_RESULT);
    if (status != 0) return;
    SendCaptiveInfoToServer();
    SendCrashInfoToServer();
    SendSpotInfoToServer();
}

void CEventsManager::HandleRetrievePassword(WORD status) { CRuntimeDatabase::GetInstance().SetRetPassStatus(status); }

void CEventsManager::HandleOpenBrowser(CC2AOpenBrowserMsg* msg) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    runtime.SetOpenBrowserUrl(LowBytes(msg->GetURL()));
    runtime.SetOpenBrowserForce(msg->GetForce());
    runtime.SetOpenBrowserCaptive(msg->GetCaptive());
    runtime.SetOpenBrowserMac(msg->GetMacAddr());
}

void CEventsManager::HandleAutoLoginMsg(CC2AAutoLoginMsg* msg) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    runtime.SetAutoLoginBssid(msg->GetBSSID());
    runtime.SetAutoLoginType(msg->GetMessageType());
}

void CEventsManager::HandleDisclaimerMsg(CC2ADisclaimerMsg* msg) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    runtime.SetConfirmationSSID(msg->GetSSID());
    runtime.SetConfirmationMac(msg->GetMacAddr());
}

void CEventsManager::HandlePremiumNotification(CC2APremiumNotificationMsg* msg) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    runtime.SetPremiumNotifType(msg->GetNotificationType());
    runtime.SetPremiumSSID(msg->GetSSID());
}

void CEventsManager::SendCaptiveInfoToServer() {
    std::lock_guard<std::mutex> hold(m_dumpLock);
    const CClientPrefs& prefs = CClientPrefs::GetInstance();
    m_captiveInfo.SetUser(prefs.GetClientID(), prefs.GetUserID(), LoginUserName().c_str());
    if (m_captiveInfo.IsCaptiveInfoAvailable() != CAPTIVE_INFO_READY) return;
    ReportHTTP(u"Send captive info to the server");
    m_captiveInfo.SendCaptiveInfoToServer();
}

void CEventsManager::SendCrashInfoToServer() {
    std::lock_guard<std::mutex> hold(m_dumpLock);
    const CClientPrefs& prefs = CClientPrefs::GetInstance();
    m_crashInfo.SetUser(prefs.GetClientID(), prefs.GetUserID(), LoginUserName().c_str());
    switch (m_crashInfo.IsCrashInfoAvailable()) {
    case CRASH_INFO_READY:
        ReportHTTP(u"Send crash info to the server");
        m_crashInfo.SendCrashInfoToServer();
        break;
    case CRASH_INFO_FAILED: {
        // Not readable yet (the application may still be writing it).
        const DWORD armed = m_pTimer ? m_pTimer->Set(CRASH_INFO_RESEND_TIMER_ID, CRASH_INFO_RESEND_INTERVAL, this) : 0;
        ENGINE_TRACE(LOG_MODULE_ENGINE_OTHER, FILE_ID, LOG_LEVEL_TRACE, MSG_CRASH_INFO_RETRY, "%d|",
                     static_cast<int>(armed));
        break;
    }
    default: break;
    }
}

void CEventsManager::SendSpotInfoToServer() {
    std::lock_guard<std::mutex> hold(m_dumpLock);
    const CClientPrefs& prefs = CClientPrefs::GetInstance();
    m_spotInfo.SetUser(prefs.GetClientID(), prefs.GetUserID(), LoginUserName().c_str());
    if (m_spotInfo.IsSpotInfoAvailable() != SPOT_INFO_READY) return;
    ReportHTTP(u"Send spot info to the server");
    m_spotInfo.SendSpotInfoToServer();
}

void RaiseC2A(WORD type, WORD status) {
    CC2AMsg* msg = NewReport(type);
    if (!msg) msg = new (std::nothrow) CC2AMsg(static_cast<EC2AMsgType>(type), status);
    RaiseC2AMsg(msg);
}

void RaiseC2AMsg(CC2AMsg* msg) { CEventsManager::GetInstance().HandleEngineASyncEvent(msg); }

void ReportHTTP(const WCHAR* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    RaiseLine<CC2AHTTPReportMsg>(format, args);
    va_end(args);
}

void ReportDownload(const WCHAR* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    RaiseLine<CC2ADownloadReportMsg>(format, args);
    va_end(args);
}
