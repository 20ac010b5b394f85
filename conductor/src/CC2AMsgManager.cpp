#include "CC2AMsgManager.h"

#include <new>
#include <string>
#include <vector>

#include "CAPListReport.h"
#include "CAutoConnectListReport.h"
#include "CC2AAPReportMsg.h"
#include "CC2AAutoConnectReportMsg.h"
#include "CC2AAutoLoginMsg.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2ADisclaimerMsg.h"
#include "CC2ADownloadReportMsg.h"
#include "CC2ADrvResConStateMsg.h"
#include "CC2ADrvResReportMsg.h"
#include "CC2AGeneralReportMsg.h"
#include "CC2AHTTPReportMsg.h"
#include "CC2AMsg.h"
#include "CC2AOpenBrowserMsg.h"
#include "CC2APremiumNotificationMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CC2AVersionUpdateReqMsg.h"
#include "CClassFactory.h"
#include "CConductorDatabase.h"
#include "CIPAddr.h"
#include "CInsiderApiSingleton.h"
#include "CPartnerApiSingleton.h"
#include "CSsid.h"
#include "CUserPrefs.h"
#include "CZuvoString.h"
#include "ConductorTrace.h"
#include "IEventsHandler.h"
#include "NStrOpers.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace ze = zuvo::zuvoeng;

namespace {

constexpr unsigned FILE_ID = NConductorTrace::FILE_C2A_MSG_MANAGER;
// The relay's record of each notification it hands on: counter and name.
constexpr unsigned MSG_DUMP_STATE = 5;

// The names of the notification types, by number.
constexpr const WCHAR* C2A_TYPE_NAMES[] = {
    u"C2A_LoginRes",
    u"C2A_RefreshList",
    u"C2A_PassRetRes",
    u"C2A_ConToAPInd",
    u"C2A_DisconToAPInd",
    u"C2A_CPOpenBrowser",
    u"C2A_VerUpdateReq",
    u"C2A_CCMPReport",
    u"C2A_ServerResReport",
    u"C2A_DrvResReport",
    u"C2A_APReport",
    u"C2A_AutoConnectReport",
    u"C2A_GeneralReport",
    u"C2A_DrvResConState",
    u"C2A_HandleAskGotoOptimize",
    u"C2A_RoamFailed",
    u"C2A_FoundHotspotGate",
    u"C2A_AutoLoginMsg",
    u"C2A_HTTPReportMsg",
    u"C2A_DownloadMsg",
    u"C2A_FailToConnect",
    u"C2A_ZuvoStatusChanged",
    u"C2A_ConnectionModeChanged",
    u"C2A_ShowDisclaimer",
    u"C2A_PremiumNotification",
    u"C2A_PremiumStatusChangeNotification",
};
static_assert(sizeof C2A_TYPE_NAMES / sizeof C2A_TYPE_NAMES[0] == C2A_PremiumStatusChangeNotification + 1);

// Cleared by the first status the relay processes: the premium flag is taken
// from the engine once per process, later changes are the desktop's own.
std::atomic<bool> g_firstStatus{true};
std::atomic<int> g_traceCounter{0};

// 8-bit text widened one byte to one code unit.
CZuvoString Widen(const std::string& text) { return CZuvoString(text.data(), text.size()); }

// The engine's report kinds are 32-bit; the reports keep their low byte.
template <typename E>
E LowByte(int32_t value) {
    return static_cast<E>(static_cast<uint8_t>(value & 0xFF));
}

std::vector<CPartitionInfoReport> PartitionReports(const std::vector<ze::CPartitionInfo>& list) {
    std::vector<CPartitionInfoReport> out;
    out.reserve(list.size());
    for (const ze::CPartitionInfo& info : list) {
        CPartitionInfoReport entry;
        entry.m_partitionId = static_cast<DWORD>(info.GetPid());
        entry.m_timeStamp = info.GetTimestamp();
        entry.m_size = static_cast<DWORD>(info.GetSize());
        out.push_back(entry);
    }
    return out;
}

}  // namespace

CC2AMsgManager& CC2AMsgManager::GetInstance() {
    static CC2AMsgManager instance;
    return instance;
}

CC2AMsgManager::CC2AMsgManager()
    : m_eventsHandler(dynamic_cast<IEventsHandler*>(CClassFactory::GetInterface(EInterfaceType::EventsHandler))) {
    // Stored now; the SDKs call them only once their callbacks are
    // registered, when a window is bound.
    SetCallbacks(false);
}

CC2AMsgManager::~CC2AMsgManager() {
    SetCallbacks(true);
    delete m_eventsHandler;
}

void CC2AMsgManager::SetCallbacks(bool clear) {
    CPartnerApiSingleton& partner = CPartnerApiSingleton::GetInstance();
    partner.SetCallbackStatusChange(clear ? nullptr : StatusChangeCallback);
    partner.SetCallbackConnectStatusChange(clear ? nullptr : ConnectionStatusChangedCallback);
    partner.SetCallbackConnectionFailed(clear ? nullptr : ConnectionFailedCallback);
    partner.SetCallbackConnected(clear ? nullptr : ConnectedCallback);
    partner.SetCallbackDisconnected(clear ? nullptr : DisconnectedCallback);
    partner.SetCallbackConnectModeChange(clear ? nullptr : ConnectionModeChangedCallback);
    partner.SetCallbackListRefreshed(clear ? nullptr : ListRefreshedCallback);
    CInsiderApiSingleton& insider = CInsiderApiSingleton::GetInstance();
    insider.SetCallbackLoginComplete(clear ? nullptr : LoginCompletedCallback);
    insider.SetCallbackPasswordRetrieve(clear ? nullptr : RetrievePasswordCallback);
    insider.SetCallbackVersionUpdateAvailable(clear ? nullptr : ClientVersionUpdateCallback);
    insider.SetCallbackAutoLogin(clear ? nullptr : AutoLoginCallback);
    insider.SetCallbackRoamFailed(clear ? nullptr : RoamFailedCallback);
    insider.SetCallbackFoundCaptive(clear ? nullptr : FoundCaptiveCallback);
    insider.SetCallbackOpenBrowser(clear ? nullptr : OpenBrowserCallback);
    insider.SetCallbackTechWin(clear ? nullptr : TechWinCallback);
    insider.SetCallbackConfirmation(clear ? nullptr : ConfirmationCallback);
    insider.SetCallbackPremium(clear ? nullptr : PremiumCallback);
}

bool CC2AMsgManager::SetHandle(const void* window) {
    // Only a window of this process is bound: the notifications are
    // pointers into this process's memory.
    const bool bound = m_eventsHandler && m_eventsHandler->SetHandle(static_cast<HWND>(const_cast<void*>(window)));
    m_windowBound.store(bound);
    if (bound) {
        CPartnerApiSingleton::GetInstance().RegisterCallbacks();
        CInsiderApiSingleton::GetInstance().RegisterCallbacks();
    }
    SetAPList(true);
    // The window always learns the engine's last login result; a failed
    // query reads as a failed login.
    ze::ELOGIN_STATE state{};
    uint16_t status = 1;
    CInsiderApiSingleton::GetInstance().GetLoginState(state, status);
    SetLoginState(status);
    return bound;
}

void CC2AMsgManager::Init() {
    SetClientPrefs();
    SetClientVersionUpdate();
    SetAPList(true);
}

void CC2AMsgManager::SetEvent(CC2AMsg* message) {
    if (!message) return;
    DumpState(message->GetMsgType());
    // Posted, the window owns it; otherwise it is freed here, once.
    if (m_windowBound.load() && m_eventsHandler && m_eventsHandler->HandleEngineASyncEvent(message)) return;
    delete message;
}

void CC2AMsgManager::DumpState(WORD type) {
    const int counter = g_traceCounter.fetch_add(1);
    if (type > C2A_PremiumStatusChangeNotification) return;
    CAP_TRACE(LOG_LEVEL_TRACE, MSG_DUMP_STATE, "%d|%S|", counter, C2A_TYPE_NAMES[type]);
}

// --- the model's updates -----------------------------------------------------

void CC2AMsgManager::SetAPList(bool refreshStatus) {
    CPartnerApiSingleton& partner = CPartnerApiSingleton::GetInstance();
    if (refreshStatus) {
        ZuvoStatus status{};
        if (partner.GetZuvoStatus(&status)) SetZuvoStatus(status);
    }
    eZuvoConnectionMode mode{};
    if (partner.GetConnectionMode(&mode)) SetConnectionMode(mode);
    // Asked outside the model's lock: the rebuild takes it itself.
    ze::CApInfoExtVec list;
    CInsiderApiSingleton& insider = CInsiderApiSingleton::GetInstance();
    if (!insider.GetApList(list)) return;
    // The engine gives every access point of the joined network the
    // connected state; which one is joined is asked only when one is.
    std::string joined;
    for (const ze::CApInfoExt& ap : list.GetApInfoExtVec()) {
        if (ap.GetConnectionStatus() != ze::CONNECTION_STATUS_CONNECTED) continue;
        ze::CApInfoExt current;
        if (insider.GetConnectedAp(current)) joined = current.GetBssid();
        break;
    }
    CConductorDatabase::GetInstance().PrepareGuiAPInfoList(list, joined);
}

void CC2AMsgManager::SetZuvoStatus(const ZuvoStatus& status) {
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    model.SetAdapterEnabled(status.adapter_enabled != 0);
    model.SetOtherWifiManager(status.other_wifi_manager != 0);
    model.SetWiFiServiceStarted(status.wifi_service_started != 0);
    model.SetWiFiServiceEnabled(status.wifi_service_enabled != 0);
    model.SetDHCPServiceStarted(status.dhcp_service_started != 0);
    model.SetLanConnected(status.lan_connected != 0);
    model.SetIsInternet(status.internet_connected != 0);
    model.SetMeasuredBW(status.measured_bw != 0);
    model.SetMeasuredInternet(status.measured_internet != 0);
    model.SetIsHotspotGate(status.portal_detected != 0);

    model.SetOtherWifiManagerDesc(CZuvoString());
    std::string manager;
    if (status.other_wifi_manager && CInsiderApiSingleton::GetInstance().GetOtherWifiManager(manager))
        model.SetOtherWifiManagerDesc(Widen(manager));

    model.SetBandwidth(0);
    if (status.measured_bw) SetConnectionBandwidth();

    if (g_firstStatus.exchange(false)) {
        const bool premium = status.premium_user != 0;
        if (premium != model.GetPremiumAccount()) {
            model.SetPremiumAccount(premium);
            GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_PremiumStatusChangeNotification, 0));
        }
    }
}

void CC2AMsgManager::SetConnectionMode(eZuvoConnectionMode mode) {
    // Each flag is written once with its new value, as the GUI thread reads
    // them meanwhile: a mode the engine reports again never reads as
    // another for a moment, and the disconnected and idle flags are never
    // seen without the manual one.
    const bool disconnected = mode == ZUVO_CONNECTION_MODE_DISCONNECTED;
    const bool idle = mode == ZUVO_CONNECTION_MODE_IDLE;
    const bool manual = disconnected || idle || mode == ZUVO_CONNECTION_MODE_MANUAL;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    if (manual) model.SetManualMode(true);
    model.SetDisconnectedMode(disconnected);
    model.SetIdleMode(idle);
    if (!manual) model.SetManualMode(false);
}

void CC2AMsgManager::SetConnectionBandwidth() {
    ZuvoLong bandwidth = 0;
    CPartnerApiSingleton::GetInstance().GetConnectionBandwidth(&bandwidth);
    CConductorDatabase::GetInstance().SetBandwidth(bandwidth);
}

void CC2AMsgManager::SetLoginState(WORD status) {
    if (status == 0) {
        CIPAddr address;
        unsigned port = 0;
        if (CInsiderApiSingleton::GetInstance().GetAppSrv(address, port)) {
            CConductorDatabase& model = CConductorDatabase::GetInstance();
            model.SetAppSrvIPAddr(address);
            model.SetAppSrvPort(port);
        }
        SetClientPrefs();
        SetClientVersionUpdate();
    }
    GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_LoginRes, status));
}

void CC2AMsgManager::SetClientPrefs() {
    unsigned clientId = 0, sessionId = 0, userId = 0;
    std::string userName;
    if (!CInsiderApiSingleton::GetInstance().GetClientPrefs(clientId, sessionId, userId, userName)) return;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    model.SetClientId(clientId);
    model.SetSessionId(sessionId);
    const CZuvoString name = Widen(userName);
    model.SetLastUserName(name);
    if (userName.empty()) return;
    // The profile lives in the desktop user's own folder (CUserPrefs).
    CUserPrefs& prefs = CUserPrefs::GetInstance();
    if (!prefs.Load(name.c_str(), true)) prefs.SetUserName(name.c_str());
    prefs.SetUserID(userId);
    prefs.Save(name.c_str());
}

void CC2AMsgManager::SetClientVersionUpdate() {
    ze::ECLIENT_VERSION_UPDATE update{};
    std::string installerPath;
    bool ready = false;
    if (!CInsiderApiSingleton::GetInstance().GetClientVersionUpdate(update, installerPath, ready)) return;
    CConductorDatabase& model = CConductorDatabase::GetInstance();
    model.SetInstallerPath(Widen(installerPath));
    model.SetIsInstallerReady(ready);
    const LONG kind = update >= ze::CLIENT_VERSION_UPDATE_OPTIONAL && update <= ze::CLIENT_VERSION_UPDATE_SILENT
                          ? static_cast<LONG>(update)
                          : 0;
    model.SetClientVersionUpdate(kind);
}

// --- the callbacks -----------------------------------------------------------

void CC2AMsgManager::StatusChangeCallback(const ZuvoStatus& status) {
    SetZuvoStatus(status);
    SetAPList(false);
    GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_ZuvoStatusChanged, 0));
}

void CC2AMsgManager::ConnectionStatusChangedCallback(eZuvoConnectionStatus, const ZuvoApInfo&) {
    SetAPList(true);
    GetInstance().SetEvent(new (std::nothrow) CC2ADrvResConStateMsg());
}

void CC2AMsgManager::ConnectionFailedCallback(eZuvoConnectionStatus) {}

void CC2AMsgManager::ConnectedCallback() {
    SetAPList(true);
    GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_ConToAPInd, 0));
}

void CC2AMsgManager::DisconnectedCallback() {
    SetAPList(true);
    CConductorDatabase::GetInstance().SetConnectedAP(CRefCountPtr<SGuiAPInfo>());
    GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_DisconToAPInd, 0));
}

void CC2AMsgManager::ConnectionModeChangedCallback(eZuvoConnectionMode mode) {
    SetConnectionMode(mode);
    GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_ConnectionModeChanged, 0));
}

void CC2AMsgManager::ListRefreshedCallback() {
    SetAPList(true);
    GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_RefreshList, 0));
}

void CC2AMsgManager::LoginCompletedCallback(uint16_t status) { SetLoginState(status); }

void CC2AMsgManager::RetrievePasswordCallback(uint16_t status) {
    GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_PassRetRes, status));
}

void CC2AMsgManager::ClientVersionUpdateCallback(ze::ECLIENT_VERSION_UPDATE update) {
    const unsigned kind = update >= ze::CLIENT_VERSION_UPDATE_OPTIONAL && update <= ze::CLIENT_VERSION_UPDATE_SILENT
                              ? update
                              : 0;
    GetInstance().SetEvent(new (std::nothrow) CC2AVersionUpdateReqMsg(kind));
}

void CC2AMsgManager::AutoLoginCallback(const std::string& bssid, long kind) {
    GetInstance().SetEvent(new (std::nothrow)
                               CC2AAutoLoginMsg(bssid, static_cast<CC2AAutoLoginMsg::eMessageType>(kind)));
}

void CC2AMsgManager::RoamFailedCallback() { GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_RoamFailed, 0)); }

void CC2AMsgManager::FoundCaptiveCallback() {
    GetInstance().SetEvent(new (std::nothrow) CC2AMsg(C2A_FoundHotspotGate, 0));
}

void CC2AMsgManager::OpenBrowserCallback(const std::string& mac, const std::string& url, bool force, bool captive) {
    GetInstance().SetEvent(new (std::nothrow) CC2AOpenBrowserMsg(mac, Widen(url).c_str(), force, captive));
}

void CC2AMsgManager::ConfirmationCallback(const std::string& ssid, const std::string& mac) {
    GetInstance().SetEvent(new (std::nothrow) CC2ADisclaimerMsg(ssid, mac));
}

void CC2AMsgManager::PremiumCallback(const std::u16string& ssid, ze::EPREMIUM_NOTIFICATION type) {
    // Only the two kinds the window knows are shown.
    if (type != ze::PREMIUM_NOTIFICATION_PREMIUM_AVAIL && type != ze::PREMIUM_NOTIFICATION_PREMIUM_CONFIRM) return;
    GetInstance().SetEvent(new (std::nothrow) CC2APremiumNotificationMsg(CZuvoString(ssid.c_str(), ssid.size()),
                                                                         static_cast<ePremiumNotificationType>(type)));
}

void CC2AMsgManager::TechWinCallback(const ze::CTechWinReport& report) {
    if (!CConductorDatabase::GetInstance().GetIsTechWinOpen()) return;
    CC2AMsgManager& relay = GetInstance();

    for (const ze::CTechWinHTTPReport& entry : report.GetHttpReportVec()) {
        auto* message = new (std::nothrow) CC2AHTTPReportMsg();
        if (!message) continue;
        message->m_report.SetDescription(Widen(entry.GetDescription()).c_str());
        message->m_report.SetTime(Widen(entry.GetTime()).c_str());
        relay.SetEvent(message);
    }
    for (const ze::CTechWinDownloadReport& entry : report.GetDownloadReportVec()) {
        auto* message = new (std::nothrow) CC2ADownloadReportMsg();
        if (!message) continue;
        message->m_report.SetDescription(Widen(entry.GetDescription()).c_str());
        message->m_report.SetTime(Widen(entry.GetTime()).c_str());
        relay.SetEvent(message);
    }
    for (const ze::CTechWinDriverReport& entry : report.GetDriverReportVec()) {
        auto* message = new (std::nothrow) CC2ADrvResReportMsg(LowByte<EDrvResReportState>(entry.GetReportType()));
        if (!message) continue;
        CDrvResReport& out = message->m_report;
        out.SetAOTime(static_cast<DWORD>(entry.GetAoTime()));
        out.SetStatus(static_cast<WORD>(entry.GetStatus() & 0xFFFF));
        out.SetAOID(static_cast<DWORD>(entry.GetAoId()));
        WCHAR ssidText[260] = {};
        NStrOpers::AnsiToUnicode(entry.GetSsid().c_str(), 260, ssidText);
        CSsid ssid;
        ssid = ssidText;
        out.SetSSID(ssid);
        out.SetDetails(Widen(entry.GetDetails()).c_str());
        out.SetTime(Widen(entry.GetTime()).c_str());
        relay.SetEvent(message);
    }
    for (const ze::CTechWinProtocolReport& entry : report.GetProtocolReportVec()) {
        auto* message = new (std::nothrow) CC2ACCMPReportMsg(LowByte<EReportState>(entry.GetReportType()));
        if (!message) continue;
        CProtocolReport& out = message->m_report;
        out.SetID(static_cast<DWORD>(entry.GetId()));
        out.SetDataSize(static_cast<DWORD>(entry.GetDataSize()));
        out.SetResult(static_cast<WORD>(entry.GetResult() & 0xFFFF));
        out.SetExpectedLen(static_cast<DWORD>(entry.GetExpectedLen()));
        out.SetBootTime(static_cast<DWORD>(entry.GetBootTime()));
        out.SetReceivedCookie(Widen(entry.GetReceivedCookie()).c_str());
        out.SetTime(Widen(entry.GetTime()).c_str());
        relay.SetEvent(message);
    }
    for (const ze::CTechWinServerReport& entry : report.GetServerReportVec()) {
        auto* message = new (std::nothrow) CC2AServerResReportMsg(LowByte<EServerResReportType>(entry.GetReportType()));
        if (!message) continue;
        message->m_report.SetData(static_cast<DWORD>(entry.GetData()));
        message->m_report.SetTime(Widen(entry.GetTime()).c_str());
        relay.SetEvent(message);
    }

    // The general page is sent whether or not the engine filled it.
    if (auto* message = new (std::nothrow) CC2AGeneralReportMsg()) {
        const ze::CTechWinGeneralReport& general = report.GetGeneralReport();
        CGeneralReport& out = message->m_report;
        out.SetGateKeeperServer(general.GetGateKeeperServer());
        out.SetZuvoServer(general.GetZuvoServer());
        out.SetInternetStatus(general.GetInternetStatus());
        out.SetSkipNoInternet(general.GetSkipNoInternet());
        out.SetRoamReason(general.GetRoamReason());
        // The boot time of the last roam: the page shows how long ago it was.
        out.SetRoamTime(general.GetRoamTime());
        out.SetApCacheSize(general.GetApCacheSize());
        out.SetVerifiedPartitionsVec(PartitionReports(general.GetVerifiedPartitionInfoVec()));
        out.SetCaptivePartitionsVec(PartitionReports(general.GetCaptivePartitionInfoVec()));
        out.SetCategoryPartitionsVec(PartitionReports(general.GetCategoryPartitionInfoVec()));
        relay.SetEvent(message);
    }

    if (auto* message = new (std::nothrow) CC2AAPReportMsg()) {
        for (const ze::CTechWinApReport& entry : report.GetApReportVec()) {
            CAPReport ap;
            ap.SetSsid(entry.GetSsid());
            ap.SetBssid(entry.GetBssid());
            ap.SetF1Status(entry.GetF1Status());
            ap.SetF1Total(entry.GetF1Total());
            ap.SetF1Success(entry.GetF1Success());
            ap.SetF3Status(entry.GetF3Status());
            ap.SetF3Total(entry.GetF3Total());
            ap.SetF3Success(entry.GetF3Success());
            ap.SetApInfo(entry.GetApInfo());
            ap.SetApCategory(entry.GetApCategory());
            ap.SetApLoginType(entry.GetApLoginType());
            ap.SetApType(entry.GetApType());
            ap.SetApCost(entry.GetApCost());
            ap.SetRoamIndex(entry.GetRoamIndex());
            ap.SetIsSelected(entry.GetIsSelected());
            ap.SetAccessibility(entry.GetAccessibility());
            ap.SetRssi(entry.GetRssi());
            ap.SetCnrid(entry.GetCnrid());
            ap.SetEnc(entry.GetEnc());
            ap.SetAging(entry.GetAging());
            ap.SetAutoConnect(entry.GetAutoConnect());
            ap.SetLat(entry.GetLat());
            ap.SetLong(entry.GetLong());
            message->m_report.m_list.push_back(ap);
        }
        // An empty list is no report.
        if (message->m_report.m_list.empty()) delete message;
        else relay.SetEvent(message);
    }

    ze::CAutoConnectVec autoConnect;
    if (CInsiderApiSingleton::GetInstance().GetAutoConnectList(autoConnect)) {
        if (auto* message = new (std::nothrow) CC2AAutoConnectReportMsg()) {
            message->m_report.m_list = autoConnect.GetAutoConnectVec();
            relay.SetEvent(message);
        }
    }
}
