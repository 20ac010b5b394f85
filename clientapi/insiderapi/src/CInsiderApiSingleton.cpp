#include "CInsiderApiSingleton.h"

#include "NCommonExports.h"
#include "platform/Services.h"
#include "sdksession/CSdkSession.h"
#include "serviceproxy/CZuvoEngInt.h"

namespace ze = zuvo::zuvoeng;

namespace {

ze::CZuvoEngInt& Proxy() { return ze::CZuvoEngInt::GetInstance(); }

// The internal events in waiting order: login complete, password retrieve,
// version update, auto-login, roam failed, captive found, open browser,
// technician window, confirmation, premium.
const std::vector<int> kInternalEvents{10, 11, 12, 13, 15, 16, 18, 20, 21, 22};

ze::CIntKey KeyOnly(const std::string& key) {
    ze::CIntKey value;
    value.SetIntKey(key);
    return value;
}

ze::CState StateWithKey(bool state, const std::string& key) {
    ze::CState value;
    value.SetState(state);
    value.SetIntKey(key);
    return value;
}

// One engine operation with the retry rule: `build` makes the request from
// the session key (again for the repeat), `op` is the proxy's operation.
// With `intoCaller` the proxy's answer lands in `*answer` whether or not the
// call succeeded; otherwise only on success.
template <typename Request, typename Result, typename Build>
bool Run(zuvo::sdk::CSdkSession& session, bool (ze::CZuvoEngInt::*op)(const Request&, Result*), Build build,
         Result* answer, bool checkSession = true, bool intoCaller = false) {
    return session.Call(
        [&](const std::string& key, ze::EERROR_CODE& code) {
            const Request request = build(key);
            Result result;
            const bool ok = (Proxy().*op)(request, &result);
            if (answer && (ok || intoCaller)) *answer = result;
            if (!ok) code = result.GetErrorCode();
            return ok;
        },
        checkSession);
}

template <typename Result>
bool RunWithKey(zuvo::sdk::CSdkSession& session, bool (ze::CZuvoEngInt::*op)(const ze::CIntKey&, Result*),
                Result* answer, bool checkSession = true, bool intoCaller = false) {
    return Run(session, op, KeyOnly, answer, checkSession, intoCaller);
}

// An operation whose answer is only its error code.
template <typename Request, typename Build>
bool RunPlain(zuvo::sdk::CSdkSession& session, bool (ze::CZuvoEngInt::*op)(const Request&, ze::CErrorCode*),
              Build build) {
    ze::CErrorCode answer;
    return Run(session, op, build, &answer);
}

bool RunKeyOnly(zuvo::sdk::CSdkSession& session, bool (ze::CZuvoEngInt::*op)(const ze::CIntKey&, ze::CErrorCode*)) {
    return RunPlain(session, op, KeyOnly);
}

}  // namespace

CInsiderApiSingleton& CInsiderApiSingleton::GetInstance() {
    static CInsiderApiSingleton instance;
    return instance;
}

CInsiderApiSingleton::CInsiderApiSingleton()
    : m_session(std::make_unique<zuvo::sdk::CSdkSession>(kInternalEvents, true)) {
    m_session->SetDispatcher([this](size_t position) { ExecuteCallback(position); });
    // The desktop application starts the service through the public SDK
    // before it makes this object; nothing is started here.
    m_session->Open(NCommonExports::BUILT_IN_CLIENT_KEY);
}

CInsiderApiSingleton::~CInsiderApiSingleton() { TerminateOnce(); }

bool CInsiderApiSingleton::IsInitialized() { return GetInstance().m_session->IsInitialized(); }

bool CInsiderApiSingleton::RegisterCallbacks() { return m_session->RegisterCallbacks(); }

bool CInsiderApiSingleton::UnRegisterCallbacks() { return GetInstance().m_session->UnRegisterCallbacks(); }

bool CInsiderApiSingleton::KeepAlive() { return RunKeyOnly(*m_session, &ze::CZuvoEngInt::IntKeepAlive); }

std::string CInsiderApiSingleton::SessionKey() const { return m_session->Key(); }

bool CInsiderApiSingleton::Terminate() { return GetInstance().TerminateOnce(); }

bool CInsiderApiSingleton::TerminateOnce() {
    {
        std::lock_guard<std::mutex> lock(m_terminateLock);
        if (m_terminated) return true;
        m_terminated = true;
    }
    // The proxy is shared with the public SDK, which ends it; the service
    // runs on for the other clients.
    m_session->Close(nullptr);
    m_session->CloseEvents();
    NullifyCallbacks();
    return true;
}

bool CInsiderApiSingleton::SetServiceStartType(bool automatic) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, u"Warden", SERVICE_CHANGE_CONFIG);
    if (!service) {
        CloseServiceHandle(manager);
        return false;
    }
    const BOOL changed = ChangeServiceConfigW(service, SERVICE_NO_CHANGE,
                                              automatic ? SERVICE_AUTO_START : SERVICE_DEMAND_START, SERVICE_NO_CHANGE,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return changed != FALSE;
}

void CInsiderApiSingleton::NullifyCallbacks() {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_LoginCompleteCallback = nullptr;
    m_PasswordRetrieveCallback = nullptr;
    m_VersionUpdateAvailableCallback = nullptr;
    m_AutoLoginCallback = nullptr;
    m_RoamFailedCallback = nullptr;
    m_FoundCaptiveCallback = nullptr;
    m_OpenBrowserCallback = nullptr;
    m_TechWinCallback = nullptr;
    m_ConfirmationCallback = nullptr;
    m_PremiumCallback = nullptr;
}

#define INSIDERAPI_SETTER(Setter, Type, member)           \
    bool CInsiderApiSingleton::Setter(Type callback) {    \
        std::lock_guard<std::mutex> lock(m_callbackLock); \
        member = callback;                                \
        return true;                                      \
    }
INSIDERAPI_SETTER(SetCallbackLoginComplete, InsiderLoginCompleteCallback, m_LoginCompleteCallback)
INSIDERAPI_SETTER(SetCallbackPasswordRetrieve, InsiderPasswordRetrieveCallback, m_PasswordRetrieveCallback)
INSIDERAPI_SETTER(SetCallbackVersionUpdateAvailable, InsiderVersionUpdateAvailableCallback,
                  m_VersionUpdateAvailableCallback)
INSIDERAPI_SETTER(SetCallbackAutoLogin, InsiderAutoLoginCallback, m_AutoLoginCallback)
INSIDERAPI_SETTER(SetCallbackRoamFailed, InsiderRoamFailedCallback, m_RoamFailedCallback)
INSIDERAPI_SETTER(SetCallbackFoundCaptive, InsiderFoundCaptiveCallback, m_FoundCaptiveCallback)
INSIDERAPI_SETTER(SetCallbackOpenBrowser, InsiderOpenBrowserCallback, m_OpenBrowserCallback)
INSIDERAPI_SETTER(SetCallbackTechWin, InsiderTechWinCallback, m_TechWinCallback)
INSIDERAPI_SETTER(SetCallbackConfirmation, InsiderConfirmationCallback, m_ConfirmationCallback)
INSIDERAPI_SETTER(SetCallbackPremium, InsiderPremiumCallback, m_PremiumCallback)
#undef INSIDERAPI_SETTER

void CInsiderApiSingleton::ExecuteCallback(size_t index) {
    // Each pointer is read under the lock and called outside it; a null one
    // asks the engine nothing. The queries run without the session check; a
    // refused key there re-opens the session on a helper thread.
    std::unique_lock<std::mutex> lock(m_callbackLock);
    switch (index) {
    case CALLBACK_LOGIN_COMPLETE: {
        const auto callback = m_LoginCompleteCallback;
        lock.unlock();
        if (!callback) return;
        ze::ELOGIN_STATE state{};
        uint16_t status = 0;
        if (GetLoginState(state, status)) callback(status);
        return;
    }
    case CALLBACK_PASSWORD_RETRIEVE: {
        const auto callback = m_PasswordRetrieveCallback;
        lock.unlock();
        if (!callback) return;
        uint16_t status = 0;
        if (GetRetrievePasswordStatus(status)) callback(status);
        return;
    }
    case CALLBACK_VERSION_UPDATE: {
        const auto callback = m_VersionUpdateAvailableCallback;
        lock.unlock();
        if (!callback) return;
        ze::CClientVersionUpdate answer;
        if (RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetClientVersionUpdate, &answer, false))
            callback(answer.GetClientVersionUpdate());
        return;
    }
    case CALLBACK_AUTO_LOGIN: {
        const auto callback = m_AutoLoginCallback;
        lock.unlock();
        if (!callback) return;
        ze::CAutoLoginMsg answer;
        if (RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetAutoLoginMsg, &answer, false))
            callback(answer.GetBssid(), static_cast<long>(answer.GetMsgType()));
        return;
    }
    case CALLBACK_ROAM_FAILED: {
        const auto callback = m_RoamFailedCallback;
        lock.unlock();
        if (callback) callback();
        return;
    }
    case CALLBACK_FOUND_CAPTIVE: {
        const auto callback = m_FoundCaptiveCallback;
        lock.unlock();
        if (callback) callback();
        return;
    }
    case CALLBACK_OPEN_BROWSER: {
        const auto callback = m_OpenBrowserCallback;
        lock.unlock();
        if (!callback) return;
        ze::COpenBrowserInfo answer;
        if (RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetOpenBrowserInfo, &answer, false))
            callback(answer.GetBssid(), answer.GetUrl(), answer.GetForce(), answer.GetCaptive());
        return;
    }
    case CALLBACK_TECH_WIN: {
        const auto callback = m_TechWinCallback;
        lock.unlock();
        if (!callback) return;
        // The report is read straight into the value the callback gets: it
        // may hold a thousand records, and the values have no cheap move.
        ze::CTechWinReport answer;
        const bool read = m_session->Call(
            [&](const std::string& key, ze::EERROR_CODE& code) {
                const bool ok = Proxy().IntGetTechWinReport(KeyOnly(key), &answer);
                if (!ok) code = answer.GetErrorCode();
                return ok;
            },
            false);
        if (read) callback(answer);
        return;
    }
    case CALLBACK_CONFIRMATION: {
        const auto callback = m_ConfirmationCallback;
        lock.unlock();
        if (!callback) return;
        ze::CApData answer;
        if (RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetConfirmationData, &answer, false))
            callback(answer.GetSsid(), answer.GetMac());
        return;
    }
    case CALLBACK_PREMIUM: {
        const auto callback = m_PremiumCallback;
        lock.unlock();
        if (!callback) return;
        ze::CPremiumNotificationData answer;
        if (RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetPremiumNotifData, &answer, false))
            callback(answer.GetSsid(), answer.GetType());
        return;
    }
    default: return;
    }
}

// ---- Engine operations ----

bool CInsiderApiSingleton::GetOtherWifiManager(std::string& name) {
    ze::COtherWifiManager answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetOtherWifiManager, &answer)) return false;
    name = answer.GetOtherWifiManager();
    return true;
}

bool CInsiderApiSingleton::GetApList(ze::CApInfoExtVec& list) {
    return RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetApList, &list, true, true);
}

bool CInsiderApiSingleton::GetConnectedAp(ze::CApInfoExt& ap) {
    return RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetConnectedAp, &ap, true, true);
}

bool CInsiderApiSingleton::SetCaptureHtmlEvent() {
    return RunKeyOnly(*m_session, &ze::CZuvoEngInt::IntSetCaptureHtmlEvent);
}

bool CInsiderApiSingleton::RetrievePassword(const std::string& email) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntRetrievePassword, [&](const std::string& key) {
        ze::CUserInfo user;
        user.SetEmail(email);
        user.SetIntKey(key);
        return user;
    });
}

bool CInsiderApiSingleton::Login(const std::string& email, const std::string& password) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntLogin, [&](const std::string& key) {
        ze::CUserInfo user;
        user.SetEmail(email);
        user.SetPassword(password);
        user.SetIntKey(key);
        return user;
    });
}

bool CInsiderApiSingleton::CancelLogin() { return RunKeyOnly(*m_session, &ze::CZuvoEngInt::IntCancelLogin); }

bool CInsiderApiSingleton::Logout() { return RunKeyOnly(*m_session, &ze::CZuvoEngInt::IntLogout); }

bool CInsiderApiSingleton::RestartDriver(bool state) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntRestartDriver,
                    [&](const std::string& key) { return StateWithKey(state, key); });
}

bool CInsiderApiSingleton::GetLoginState(ze::ELOGIN_STATE& state, uint16_t& status) {
    ze::CLoginState answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetLoginState, &answer)) return false;
    state = answer.GetLoginState();
    status = static_cast<uint16_t>(answer.GetStatus());
    return true;
}

bool CInsiderApiSingleton::RestartEngine() { return RunKeyOnly(*m_session, &ze::CZuvoEngInt::IntRestartEngine); }

bool CInsiderApiSingleton::RemoveProfiles(const std::vector<std::string>& ssids, ze::CStatus& status) {
    return Run(
        *m_session, &ze::CZuvoEngInt::IntRemoveProfiles,
        [&](const std::string& key) {
            ze::CSsidVec request;
            request.SetSsidVec(ssids);
            request.SetIntKey(key);
            return request;
        },
        &status, true, true);
}

bool CInsiderApiSingleton::GetAppSrv(CIPAddr& address, unsigned int& port) {
    ze::CAppSrv answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetAppSrv, &answer)) return false;
    std::u16string wide;
    for (char c : answer.GetAppSrvIpAddr()) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    address = reinterpret_cast<const WCHAR*>(wide.c_str());
    port = static_cast<unsigned int>(answer.GetAppSrvPort());
    return true;
}

bool CInsiderApiSingleton::GetClientPrefs(unsigned int& clientId, unsigned int& sessionId, unsigned int& userId,
                                          std::string& lastUser) {
    ze::CClientPrefs answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetClientPrefs, &answer)) return false;
    clientId = static_cast<unsigned int>(answer.GetClientId());
    sessionId = static_cast<unsigned int>(answer.GetSessionId());
    userId = static_cast<unsigned int>(answer.GetUserId());
    lastUser = answer.GetLastUserName();
    return true;
}

bool CInsiderApiSingleton::GetClientVersionUpdate(ze::ECLIENT_VERSION_UPDATE& update, std::string& installerPath,
                                                  bool& installerReady) {
    ze::CClientVersionUpdate answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetClientVersionUpdate, &answer)) return false;
    update = answer.GetClientVersionUpdate();
    installerPath = answer.GetInstallerPath();
    installerReady = answer.GetIsInstallerReady();
    return true;
}

bool CInsiderApiSingleton::GetRetrievePasswordStatus(uint16_t& status) {
    ze::CStatus answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetRetrievePasswordStatus, &answer)) return false;
    status = static_cast<uint16_t>(answer.GetStatus());
    return true;
}

namespace {

ze::CAutoLoginState DlgState(const std::string& key, bool state, const std::string& bssid) {
    ze::CAutoLoginState value;
    value.SetIntKey(key);
    value.SetState(state);
    value.SetBssid(bssid);
    return value;
}

ze::CAutoLoginGetCred GetCredRequest(const std::string& key, const std::string& bssid, const std::u16string& provider) {
    ze::CAutoLoginGetCred value;
    value.SetIntKey(key);
    value.SetBssid(bssid);
    value.SetProvider(provider);
    return value;
}

}  // namespace

bool CInsiderApiSingleton::SetAutoLoginCredDlgOpen(const std::string& bssid, bool open) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntSetAutoLoginCredDlgOpen,
                    [&](const std::string& key) { return DlgState(key, open, bssid); });
}

bool CInsiderApiSingleton::SetAutoLoginCredDlgState(const std::string& bssid, bool state) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntSetAutoLoginCredDlgState,
                    [&](const std::string& key) { return DlgState(key, state, bssid); });
}

bool CInsiderApiSingleton::RemoveAutoLoginCred(const std::string& bssid, const std::u16string& provider) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntRemoveAutoLoginCred,
                    [&](const std::string& key) { return GetCredRequest(key, bssid, provider); });
}

bool CInsiderApiSingleton::GetAutoLoginCred(const std::string& bssid, const std::u16string& provider, std::string& user,
                                            std::string& password, bool& shared) {
    ze::CAutoLoginCred answer;
    if (!Run(
            *m_session, &ze::CZuvoEngInt::IntGetAutoLoginCred,
            [&](const std::string& key) { return GetCredRequest(key, bssid, provider); }, &answer))
        return false;
    user = answer.GetUser();
    password = answer.GetPassword();
    shared = answer.GetShared();
    return true;
}

bool CInsiderApiSingleton::SetAutoLoginCred(const std::string& bssid, const std::u16string& provider,
                                            const std::string& user, const std::string& password, bool shared) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntSetAutoLoginCred, [&](const std::string& key) {
        ze::CAutoLoginCred value;
        value.SetIntKey(key);
        value.SetBssid(bssid);
        value.SetUser(user);
        value.SetPassword(password);
        value.SetShared(shared);
        value.SetProvider(provider);
        return value;
    });
}

bool CInsiderApiSingleton::IsAutoLoginCredSet(const std::string& bssid, bool& set) {
    ze::CState answer;
    if (!Run(
            *m_session, &ze::CZuvoEngInt::IntGetIsAutoLoginCredSet,
            [&](const std::string& key) {
                ze::CBssid value;
                value.SetIntKey(key);
                value.SetBssid(bssid);
                return value;
            },
            &answer))
        return false;
    set = answer.GetState();
    return true;
}

bool CInsiderApiSingleton::SetIsToolbarInstalled(bool installed) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntSetIsToolbarInstalled,
                    [&](const std::string& key) { return StateWithKey(installed, key); });
}

bool CInsiderApiSingleton::SetTechWinState(bool state) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntSetTechWinState,
                    [&](const std::string& key) { return StateWithKey(state, key); });
}

bool CInsiderApiSingleton::SetPreferences(bool autoOther, bool autoAccept, bool autoCredentials, bool detectAccept,
                                          bool detectCredentials, bool storeCredentials, int manualConnect,
                                          int manualObtain, int autoConnect, int autoObtain, int disconnect,
                                          int autoHttpDetectFirst, int autoHttpDetect, int manualHttpDetect,
                                          int httpDelay) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntSetPreferences, [&](const std::string& key) {
        ze::CPreferences value;
        value.SetIntKey(key);
        value.SetAutoOther(autoOther);
        value.SetAutoAccept(autoAccept);
        value.SetAutoCredentials(autoCredentials);
        value.SetDetectAccept(detectAccept);
        value.SetDetectCredentials(detectCredentials);
        value.SetStoreCredentials(storeCredentials);
        value.SetManualConnectTimeout(manualConnect);
        value.SetManualObtainTimeout(manualObtain);
        value.SetAutoConnectTimeout(autoConnect);
        value.SetAutoObtainTimeout(autoObtain);
        value.SetDisconnectTimeout(disconnect);
        value.SetAutoHttpDetectFirstTimeout(autoHttpDetectFirst);
        value.SetAutoHttpDetectTimeout(autoHttpDetect);
        value.SetManualHttpDetectTimeout(manualHttpDetect);
        value.SetHttpDelayTimeout(httpDelay);
        return value;
    });
}

bool CInsiderApiSingleton::GetConfirmationData(std::string& ssid, std::string& mac) {
    ze::CApData answer;
    if (!RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetConfirmationData, &answer)) return false;
    ssid = answer.GetSsid();
    mac = answer.GetMac();
    return true;
}

bool CInsiderApiSingleton::SetConfirmationData(const std::string& mac, int answer, bool disconnect) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntSetConfirmationData, [&](const std::string& key) {
        ze::CConfirmationData value;
        value.SetMac(mac);
        value.SetData(answer);
        value.SetDisconnect(disconnect);
        value.SetIntKey(key);
        return value;
    });
}

bool CInsiderApiSingleton::SetForceTopology() { return RunKeyOnly(*m_session, &ze::CZuvoEngInt::IntSetForceTopology); }

bool CInsiderApiSingleton::SetOpenBrowser(const std::string& bssid, bool captive) {
    return RunPlain(*m_session, &ze::CZuvoEngInt::IntSetBrowserOpen, [&](const std::string& key) {
        ze::CBrowserOpen value;
        value.SetIntKey(key);
        value.SetBssid(bssid);
        value.SetCaptive(captive);
        return value;
    });
}

bool CInsiderApiSingleton::CreateProfile(const std::string& ssid, const std::u16string& key, ze::EENC_TYPE enc,
                                         ze::EAUTH_TYPE auth, ze::ENETWORK_TYPE network, ze::CStatus& status) {
    return Run(
        *m_session, &ze::CZuvoEngInt::IntAddProfile,
        [&](const std::string& sessionKey) {
            ze::CProfile value;
            value.SetIntKey(sessionKey);
            value.SetSsid(ssid);
            value.SetEncKey(key);
            value.SetEncType(enc);
            value.SetAuthType(auth);
            value.SetNetworkType(network);
            return value;
        },
        &status, true, true);
}

bool CInsiderApiSingleton::GetProfiles(ze::CSsidVec& profiles) {
    return RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetProfiles, &profiles, true, true);
}

bool CInsiderApiSingleton::GetAutoConnectList(ze::CAutoConnectVec& list) {
    return RunWithKey(*m_session, &ze::CZuvoEngInt::IntGetAutoConnectList, &list, true, true);
}

bool CInsiderApiSingleton::GetLoginUser(ze::CUserInfo&) { return true; }

bool CInsiderApiSingleton::GetPartitionInfo(ze::CPartitionInfo&) { return true; }
