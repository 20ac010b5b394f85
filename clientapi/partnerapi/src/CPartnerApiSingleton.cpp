#include "CPartnerApiSingleton.h"

#include <cstring>

#include "CMacAddr.h"
#include "sdksession/CSdkSession.h"
#include "serviceproxy/CZuvoEngInt.h"
#include "zuvoeng/ZuvoEngValues.h"

namespace ze = zuvo::zuvoeng;

namespace {

ze::CZuvoEngInt& Proxy() { return ze::CZuvoEngInt::GetInstance(); }

// The public SDK's events in waiting order: status, connection status, list
// refreshed, connection failed, connected, disconnected, connection mode.
const std::vector<int> kPublicEvents{1, 2, 4, 3, 5, 7, 9};

// How long Init waits for the service to run: 600 polls a second apart.
constexpr LONG kStartTimeoutMs = 600000;

ze::CIntKey KeyOnly(const std::string& key) {
    ze::CIntKey value;
    value.SetIntKey(key);
    return value;
}

// One engine operation with the retry rule: `build` makes the request from
// the session key, `op` is the proxy's operation, `answer` receives the
// result on success only.
template <typename Request, typename Result, typename Build>
bool Run(zuvo::sdk::CSdkSession& session, bool (ze::CZuvoEngInt::*op)(const Request&, Result*), Build build,
         Result* answer, bool checkSession = true) {
    return session.Call(
        [&](const std::string& key, ze::EERROR_CODE& code) {
            const Request request = build(key);
            Result result;
            if (!(Proxy().*op)(request, &result)) {
                code = result.GetErrorCode();
                return false;
            }
            if (answer) *answer = result;
            return true;
        },
        checkSession);
}

template <typename Result>
bool RunWithKey(zuvo::sdk::CSdkSession& session, bool (ze::CZuvoEngInt::*op)(const ze::CIntKey&, Result*),
                Result* answer, bool checkSession = true) {
    return Run(session, op, KeyOnly, answer, checkSession);
}

}  // namespace

ZuvoApInfo& ZuvoApInfo::operator=(const ZuvoApInfo& other) {
    std::memcpy(bssid, other.bssid, sizeof bssid);
    std::memcpy(ssid, other.ssid, sizeof ssid);
    enc_type = other.enc_type;
    std::memcpy(enc_key, other.enc_key, sizeof enc_key);
    ap_type = other.ap_type;
    is_prefered = other.is_prefered;
    return *this;
}

ZuvoStatus& ZuvoStatus::operator=(const ZuvoStatus& other) {
    std::memcpy(this, &other, sizeof *this);
    return *this;
}

ZuvoApLocation& ZuvoApLocation::operator=(const ZuvoApLocation& other) {
    latitude = other.latitude;
    longitude = other.longitude;
    return *this;
}

CPartnerApiSingleton& CPartnerApiSingleton::GetInstance() {
    static CPartnerApiSingleton instance;
    return instance;
}

CPartnerApiSingleton::CPartnerApiSingleton()
    : m_session(std::make_unique<zuvo::sdk::CSdkSession>(kPublicEvents, false)) {
    m_session->SetDispatcher([this](size_t position) { ExecuteCallback(position); });
}

CPartnerApiSingleton::~CPartnerApiSingleton() { TerminateOnce(); }

bool CPartnerApiSingleton::Init(const char* clientKey) {
    // The process has one session: one it opened before is closed first,
    // rather than left open (and counted against the connection's and the
    // user's sessions) until the connection closes.
    if (m_session->IsInitialized()) m_session->EndSession();
    m_session->SetClientKey(clientKey);
    if (!ze::CZuvoEngInt::StartZuvoEngService(kStartTimeoutMs)) return false;
    return m_session->InitEngine();
}

bool CPartnerApiSingleton::IsInitialized() { return GetInstance().m_session->IsInitialized(); }

bool CPartnerApiSingleton::RegisterCallbacks() { return m_session->RegisterCallbacks(); }

void CPartnerApiSingleton::EndSession() { m_session->EndSession(); }

bool CPartnerApiSingleton::UnRegisterCallbacks() { return GetInstance().m_session->UnRegisterCallbacks(); }

bool CPartnerApiSingleton::KeepAlive() {
    ze::CErrorCode answer;
    return RunWithKey(*m_session, &ze::CZuvoEngInt::KeepAlive, &answer);
}

std::string CPartnerApiSingleton::SessionKey() const { return m_session->Key(); }

bool CPartnerApiSingleton::Terminate() { return GetInstance().TerminateOnce(); }

bool CPartnerApiSingleton::TerminateOnce() {
    {
        std::lock_guard<std::mutex> lock(m_terminateLock);
        if (m_terminated) return true;
        m_terminated = true;
    }
    // The service stops with its last session only: the engine counts the
    // sessions, and one means this one.
    bool stopService = false;
    m_session->Close([&](const std::string& key) {
        ze::CGeneralInfo info;
        stopService = Proxy().GetGeneralInfo(KeyOnly(key), &info) && info.GetNumOfClients() == 1;
    });
    if (ze::CZuvoEngInt::NeedToTerminate) Proxy().Terminate();
    // Refused for a caller who may not stop it (a member): it keeps running.
    if (stopService) ze::CZuvoEngInt::StopZuvoEngService();
    m_session->CloseEvents();
    NullifyCallbacks();
    return true;
}

void CPartnerApiSingleton::NullifyCallbacks() {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_callbackStatusChange = nullptr;
    m_callbackConnectionStatusChange = nullptr;
    m_callbackListRefreshed = nullptr;
    m_callbackConnectionFailed = nullptr;
    m_callbackConnected = nullptr;
    m_callbackDisconnected = nullptr;
    m_callbackConnectionModeChange = nullptr;
}

#define PARTNERAPI_SETTER(Setter, Type, member)           \
    bool CPartnerApiSingleton::Setter(Type callback) {    \
        std::lock_guard<std::mutex> lock(m_callbackLock); \
        member = callback;                                \
        return true;                                      \
    }
PARTNERAPI_SETTER(SetCallbackStatusChange, ZuvoStatusChangedCallback, m_callbackStatusChange)
PARTNERAPI_SETTER(SetCallbackConnectStatusChange, ZuvoConnectionStatusChangedCallback, m_callbackConnectionStatusChange)
PARTNERAPI_SETTER(SetCallbackListRefreshed, ZuvoListRefreshedCallback, m_callbackListRefreshed)
PARTNERAPI_SETTER(SetCallbackConnectionFailed, ZuvoConnectionFailedCallback, m_callbackConnectionFailed)
PARTNERAPI_SETTER(SetCallbackConnected, ZuvoConnectedCallback, m_callbackConnected)
PARTNERAPI_SETTER(SetCallbackDisconnected, ZuvoDisconnectedCallback, m_callbackDisconnected)
PARTNERAPI_SETTER(SetCallbackConnectModeChange, ZuvoConnectionModeChangedCallback, m_callbackConnectionModeChange)
#undef PARTNERAPI_SETTER

void CPartnerApiSingleton::ExecuteCallback(size_t index) {
    // Each pointer is read under the lock and called outside it.
    std::unique_lock<std::mutex> lock(m_callbackLock);
    switch (index) {
    case CALLBACK_STATUS: {
        const auto callback = m_callbackStatusChange;
        lock.unlock();
        if (!callback) return;
        ze::CZuvoStatus answer;
        if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetZuvoStatus, &answer, false)) return;
        ZuvoStatus status;
        ConvertStatus(answer, &status);
        callback(status);
        return;
    }
    case CALLBACK_CONNECTION_STATUS: {
        const auto callback = m_callbackConnectionStatusChange;
        lock.unlock();
        if (!callback) return;
        ze::CConnectionStatus answer;
        if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetRoamAP, &answer, false)) return;
        // Without an access point in the answer the record is all zero.
        ZuvoApInfo ap{};
        if (answer.IsExistApInfo()) ConvertApInfo(answer.GetApInfo(), &ap);
        callback(static_cast<eZuvoConnectionStatus>(answer.GetConnectionStatus()), ap);
        return;
    }
    case CALLBACK_LIST_REFRESHED: {
        const auto callback = m_callbackListRefreshed;
        lock.unlock();
        if (callback) callback();
        return;
    }
    case CALLBACK_CONNECTION_FAILED: {
        const auto callback = m_callbackConnectionFailed;
        lock.unlock();
        if (!callback) return;
        ze::CConnectionStatus answer;
        if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetRoamAP, &answer, false)) return;
        callback(static_cast<eZuvoConnectionStatus>(answer.GetConnectionStatus()));
        return;
    }
    case CALLBACK_CONNECTED: {
        const auto callback = m_callbackConnected;
        lock.unlock();
        if (callback) callback();
        return;
    }
    case CALLBACK_DISCONNECTED: {
        const auto callback = m_callbackDisconnected;
        lock.unlock();
        if (callback) callback();
        return;
    }
    case CALLBACK_CONNECTION_MODE: {
        const auto callback = m_callbackConnectionModeChange;
        lock.unlock();
        if (!callback) return;
        ze::CConnectionMode answer;
        if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetConnectionMode, &answer, false)) return;
        callback(static_cast<eZuvoConnectionMode>(answer.GetConnectionMode()));
        return;
    }
    default: return;
    }
}

void CPartnerApiSingleton::ConvertApInfo(const ze::CApInfo& value, ZuvoApInfo* ap) {
    if (!ap) return;
    std::memset(ap->ssid, 0, sizeof ap->ssid);
    if (value.IsExistSsid() && value.GetSsid().size() <= 32)
        std::memcpy(ap->ssid, value.GetSsid().data(), value.GetSsid().size());
    std::memset(ap->bssid, 0, sizeof ap->bssid);
    if (value.IsExistBssid() && value.GetBssid().size() == 12) {
        CMacAddr mac;
        mac.FromStdString(value.GetBssid());
        std::memcpy(ap->bssid, static_cast<const char*>(mac), sizeof ap->bssid);
    }
    std::memset(ap->enc_key, 0, sizeof ap->enc_key);
    if (value.IsExistEncKey() && value.GetEncKey().size() <= 64) {
        // One character to one byte; a character beyond 8 bits has no byte
        // of its own and becomes '?'.
        const std::u16string& key = value.GetEncKey();
        for (size_t i = 0; i < key.size(); ++i)
            ap->enc_key[i] = key[i] <= 0xFF ? static_cast<char>(static_cast<unsigned char>(key[i])) : '?';
    }
    ap->enc_type = static_cast<int32_t>(value.GetEncType());
    ap->ap_type = static_cast<int32_t>(value.GetApType());
    ap->is_prefered = value.GetIsPrefered() ? 1 : 0;
}

void CPartnerApiSingleton::ConvertStatus(const ze::CZuvoStatus& value, ZuvoStatus* status) {
    if (!status) return;
    status->adapter_enabled = value.GetAdapterEnabled() ? 1 : 0;
    status->other_wifi_manager = value.GetOtherWifiManager() ? 1 : 0;
    status->wifi_service_started = value.GetWifiServiceStarted() ? 1 : 0;
    status->dhcp_service_started = value.GetDhcpServiceStarted() ? 1 : 0;
    status->lan_connected = value.GetLanConnected() ? 1 : 0;
    status->wifi_service_enabled = value.GetWifiServiceEnabled() ? 1 : 0;
    status->internet_connected = value.GetInternetConnected() ? 1 : 0;
    status->measured_bw = value.GetMeasuredBw() ? 1 : 0;
    status->measured_internet = value.GetMeasuredInternet() ? 1 : 0;
    status->portal_detected = value.GetHotspotGate() ? 1 : 0;
    status->premium_user = value.GetPremiumUser() ? 1 : 0;
}

std::string CPartnerApiSingleton::BssidText(const unsigned char* bssid) {
    if (!bssid) return {};
    CMacAddr mac;
    mac.SetMacAddress(bssid[0], bssid[1], bssid[2], bssid[3], bssid[4], bssid[5]);
    std::string text;
    mac.ToStdString(text);
    return text;
}

std::u16string CPartnerApiSingleton::WidenKey(const char* key) {
    std::u16string wide;
    if (!key) return wide;
    for (size_t i = 0; i < 64 && key[i] != '\0'; ++i) wide += static_cast<char16_t>(static_cast<unsigned char>(key[i]));
    return wide;
}

// ---- The engine operations ----

bool CPartnerApiSingleton::GetStartupMode(eZuvoStartupMode* mode) {
    ze::CStartupMode answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetStartupMode, &answer)) return false;
    if (mode) *mode = static_cast<eZuvoStartupMode>(answer.GetStartupMode());
    return true;
}

bool CPartnerApiSingleton::SetStartupMode(eZuvoStartupMode mode) {
    ze::CErrorCode answer;
    return Run(
        *m_session, &ze::CZuvoEngInt::SetStartupMode,
        [mode](const std::string& key) {
            ze::CStartupMode request;
            request.SetIntKey(key);
            if (mode == ZUVO_STARTUP_MODE_AUTOMATIC) request.SetStartupMode(ze::STARTUP_MODE_AUTOMATIC);
            if (mode == ZUVO_STARTUP_MODE_IDLE) request.SetStartupMode(ze::STARTUP_MODE_IDLE);
            return request;
        },
        &answer);
}

bool CPartnerApiSingleton::SetIdleMode() {
    ze::CErrorCode answer;
    return RunWithKey(*m_session, &ze::CZuvoEngInt::SetIdleMode, &answer);
}

bool CPartnerApiSingleton::ActivateManualMode() {
    ze::CErrorCode answer;
    return RunWithKey(*m_session, &ze::CZuvoEngInt::ActivateManualMode, &answer);
}

bool CPartnerApiSingleton::GetZuvoVersion(ZuvoLong* version) {
    ze::CZuvoVersion answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetZuvoVersion, &answer)) return false;
    if (version) *version = answer.GetVersion();
    return true;
}

bool CPartnerApiSingleton::GetRoamAp(ZuvoApInfo* ap) {
    ze::CConnectionStatus answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetRoamAP, &answer)) return false;
    // An answer without an access point converts the empty value.
    if (ap) ConvertApInfo(answer.IsExistApInfo() ? answer.GetApInfo() : ze::CApInfo(), ap);
    return true;
}

bool CPartnerApiSingleton::GetLocation(ZuvoApLocation* location) {
    ze::CApLocation answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetLocation, &answer)) return false;
    if (location) {
        location->latitude = answer.GetLat();
        location->longitude = answer.GetLong();
    }
    return true;
}

bool CPartnerApiSingleton::GetConnectionStatus(eZuvoConnectionStatus* status) {
    ze::CConnectionStatus answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetRoamAP, &answer)) return false;
    if (status) *status = static_cast<eZuvoConnectionStatus>(answer.GetConnectionStatus());
    return true;
}

bool CPartnerApiSingleton::GetConnectionStatus(eZuvoConnectionStatus* status, ZuvoApInfo* ap) {
    ze::CConnectionStatus answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetRoamAP, &answer)) return false;
    if (status) *status = static_cast<eZuvoConnectionStatus>(answer.GetConnectionStatus());
    if (ap && answer.IsExistApInfo()) ConvertApInfo(answer.GetApInfo(), ap);
    return true;
}

bool CPartnerApiSingleton::GetConnectionMode(eZuvoConnectionMode* mode) {
    ze::CConnectionMode answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetConnectionMode, &answer)) return false;
    if (mode) *mode = static_cast<eZuvoConnectionMode>(answer.GetConnectionMode());
    return true;
}

namespace {

void AppendList(const ze::CApInfoVec& answer, std::vector<ZuvoApInfo>* list) {
    if (!list) return;
    for (const ze::CApInfo& value : answer.GetApInfoVec()) {
        ZuvoApInfo ap{};
        CPartnerApiSingleton::ConvertApInfo(value, &ap);
        list->push_back(ap);
    }
}

}  // namespace

bool CPartnerApiSingleton::GetSeenApList(eZuvoApType type, std::vector<ZuvoApInfo>* list) {
    ze::CApInfoVec answer;
    const bool ok = Run(
        *m_session, &ze::CZuvoEngInt::GetSeenApList,
        [type](const std::string& key) {
            ze::CApType request;
            request.SetApType(static_cast<ze::EAP_TYPE>(type));
            request.SetIntKey(key);
            return request;
        },
        &answer);
    if (ok) AppendList(answer, list);
    return ok;
}

bool CPartnerApiSingleton::GetPreferredApList(std::vector<ZuvoApInfo>* list) {
    ze::CApInfoVec answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetPreferredApList, &answer)) return false;
    AppendList(answer, list);
    return true;
}

bool CPartnerApiSingleton::GetConnectionBandwidth(ZuvoLong* bandwidth) {
    ze::CBandwidth answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetConnectionBandwidth, &answer)) return false;
    if (bandwidth) *bandwidth = answer.GetBandwidth();
    return true;
}

bool CPartnerApiSingleton::GetManualAp(ZuvoApInfo* ap) {
    ze::CApInfo answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetManualAp, &answer)) return false;
    ConvertApInfo(answer, ap);
    return true;
}

bool CPartnerApiSingleton::GetConnectedAp(ZuvoApInfo* ap) {
    ze::CApInfo answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetConnectedAp, &answer)) return false;
    ConvertApInfo(answer, ap);
    return true;
}

bool CPartnerApiSingleton::GetApBySSID(const char* ssid, ZuvoApInfo* ap) {
    const std::string name = ssid ? ssid : "";
    ze::CApInfo answer;
    const bool ok = Run(
        *m_session, &ze::CZuvoEngInt::GetApInfoBySsid,
        [&name](const std::string& key) {
            ze::CSsid request;
            request.SetSsid(name);
            request.SetIntKey(key);
            return request;
        },
        &answer);
    if (ok) ConvertApInfo(answer, ap);
    return ok;
}

bool CPartnerApiSingleton::GetApByBSSID(const unsigned char* bssid, ZuvoApInfo* ap) {
    const std::string text = BssidText(bssid);
    ze::CApInfo answer;
    const bool ok = Run(
        *m_session, &ze::CZuvoEngInt::GetApInfoByBssid,
        [&text](const std::string& key) {
            ze::CBssid request;
            request.SetBssid(text);
            request.SetIntKey(key);
            return request;
        },
        &answer);
    if (ok) ConvertApInfo(answer, ap);
    return ok;
}

bool CPartnerApiSingleton::GetZuvoStatus(ZuvoStatus* status) {
    ze::CZuvoStatus answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::GetZuvoStatus, &answer)) return false;
    ConvertStatus(answer, status);
    return true;
}

namespace {

bool SetState(zuvo::sdk::CSdkSession& session, bool (ze::CZuvoEngInt::*op)(const ze::CState&, ze::CErrorCode*),
              bool state) {
    ze::CErrorCode answer;
    return Run(
        session, op,
        [state](const std::string& key) {
            ze::CState request;
            request.SetState(state);
            request.SetIntKey(key);
            return request;
        },
        &answer);
}

}  // namespace

bool CPartnerApiSingleton::DisableLogs() { return SetState(*m_session, &ze::CZuvoEngInt::SetLogs, false); }

bool CPartnerApiSingleton::EnableLogs() { return SetState(*m_session, &ze::CZuvoEngInt::SetLogs, true); }

bool CPartnerApiSingleton::IgnoreOtherWifiManager(bool ignore) {
    return SetState(*m_session, &ze::CZuvoEngInt::IgnoreOtherWifiManager, ignore);
}

bool CPartnerApiSingleton::Disconnect() {
    ze::CErrorCode answer;
    return RunWithKey(*m_session, &ze::CZuvoEngInt::Disconnect, &answer);
}

bool CPartnerApiSingleton::Connect() {
    ze::CErrorCode answer;
    return RunWithKey(*m_session, &ze::CZuvoEngInt::Connect, &answer);
}

bool CPartnerApiSingleton::ConnectByBSSID(const std::string& bssidText, const std::u16string& key) {
    ze::CErrorCode answer;
    return Run(
        *m_session, &ze::CZuvoEngInt::ConnectByBssid,
        [&](const std::string& sessionKey) {
            ze::CBssid request;
            request.SetBssid(bssidText);
            request.SetIntKey(sessionKey);
            request.SetEncKey(key);
            return request;
        },
        &answer);
}

bool CPartnerApiSingleton::ConnectByBSSID(const unsigned char* bssid, const char* key) {
    return ConnectByBSSID(BssidText(bssid), WidenKey(key));
}

bool CPartnerApiSingleton::ConnectBySSID(const char* ssid, const char* key) {
    const std::string name = ssid ? ssid : "";
    const std::u16string wideKey = WidenKey(key);
    ze::CErrorCode answer;
    return Run(
        *m_session, &ze::CZuvoEngInt::ConnectBySsid,
        [&](const std::string& sessionKey) {
            ze::CSsid request;
            request.SetSsid(name);
            request.SetIntKey(sessionKey);
            request.SetEncKey(wideKey);
            return request;
        },
        &answer);
}
