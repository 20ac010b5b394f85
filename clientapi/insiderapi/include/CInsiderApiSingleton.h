// The internal SDK: the desktop application's own engine session, opened with
// the built-in client key as soon as the object exists, the engine
// operations only such a session may use (login, auto-login credentials,
// profiles, preferences, driver and engine restart, the technician window,
// confirmations, the browser and premium notices), the ten internal events
// turned into calls of the client's callbacks on the SDK's waiting thread,
// and the service's start type.
//
// Every engine operation follows one rule: a lost session is re-opened once
// before the call; a refused session key re-opens the session once and
// repeats the call once with the new key. Outputs marked "into the caller's
// value" below are written also when the call fails (they then carry the
// engine's error code); all others only on success.
//
// Unlike the public SDK it never starts or stops the service and never ends
// the shared proxy: the desktop application opens the public SDK first.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CIPAddr.h"
#include "zuvoeng/ZuvoEngValues.h"

#define INSIDERAPI_API __attribute__((visibility("default")))

namespace zuvo::sdk {
class CSdkSession;
}

extern "C" {
using InsiderLoginCompleteCallback = void (*)(uint16_t status);
using InsiderPasswordRetrieveCallback = void (*)(uint16_t status);
using InsiderVersionUpdateAvailableCallback = void (*)(zuvo::zuvoeng::ECLIENT_VERSION_UPDATE update);
using InsiderAutoLoginCallback = void (*)(const std::string& bssid, long msgType);
using InsiderRoamFailedCallback = void (*)();
using InsiderFoundCaptiveCallback = void (*)();
using InsiderOpenBrowserCallback = void (*)(const std::string& bssid, const std::string& url, bool force, bool captive);
using InsiderTechWinCallback = void (*)(const zuvo::zuvoeng::CTechWinReport& report);
using InsiderConfirmationCallback = void (*)(const std::string& ssid, const std::string& mac);
using InsiderPremiumCallback = void (*)(const std::u16string& ssid, zuvo::zuvoeng::EPREMIUM_NOTIFICATION type);
}

class INSIDERAPI_API CInsiderApiSingleton {
public:
    // Which event fired, in waiting order.
    enum eCallbacks {
        CALLBACK_LOGIN_COMPLETE = 0,
        CALLBACK_PASSWORD_RETRIEVE = 1,
        CALLBACK_VERSION_UPDATE = 2,
        CALLBACK_AUTO_LOGIN = 3,
        CALLBACK_ROAM_FAILED = 4,
        CALLBACK_FOUND_CAPTIVE = 5,
        CALLBACK_OPEN_BROWSER = 6,
        CALLBACK_TECH_WIN = 7,
        CALLBACK_CONFIRMATION = 8,
        CALLBACK_PREMIUM = 9,
    };

    // The process's one object; the first call opens the internal session.
    static CInsiderApiSingleton& GetInstance();
    // Whether an engine session is open.
    static bool IsInitialized();

    // Creates the events, starts the waiting thread and registers at the engine.
    bool RegisterCallbacks();
    // Stops the waiting thread and unregisters; whether the engine still
    // holds the registration.
    static bool UnRegisterCallbacks();
    bool KeepAlive();
    // Closes everything once (thread, registration, session, events,
    // callbacks); always true. The service and the proxy stay.
    static bool Terminate();
    // Warden starts with the system (true) or on demand (false); false when
    // the caller may not change the service's configuration.
    static bool SetServiceStartType(bool automatic);

    // A null callback switches its event off. Each returns true.
    bool SetCallbackLoginComplete(InsiderLoginCompleteCallback callback);
    bool SetCallbackPasswordRetrieve(InsiderPasswordRetrieveCallback callback);
    bool SetCallbackVersionUpdateAvailable(InsiderVersionUpdateAvailableCallback callback);
    bool SetCallbackAutoLogin(InsiderAutoLoginCallback callback);
    bool SetCallbackRoamFailed(InsiderRoamFailedCallback callback);
    bool SetCallbackFoundCaptive(InsiderFoundCaptiveCallback callback);
    bool SetCallbackOpenBrowser(InsiderOpenBrowserCallback callback);
    bool SetCallbackTechWin(InsiderTechWinCallback callback);
    bool SetCallbackConfirmation(InsiderConfirmationCallback callback);
    bool SetCallbackPremium(InsiderPremiumCallback callback);

    // The engine operations.
    bool GetOtherWifiManager(std::string& name);
    bool GetApList(zuvo::zuvoeng::CApInfoExtVec& list);  // into the caller's value
    bool GetConnectedAp(zuvo::zuvoeng::CApInfoExt& ap);  // into the caller's value
    bool SetCaptureHtmlEvent();
    bool RetrievePassword(const std::string& email);
    bool Login(const std::string& email, const std::string& password);
    bool CancelLogin();
    bool Logout();
    bool RestartDriver(bool state);
    bool GetLoginState(zuvo::zuvoeng::ELOGIN_STATE& state, uint16_t& status);
    bool RestartEngine();
    bool RemoveProfiles(const std::vector<std::string>& ssids,
                        zuvo::zuvoeng::CStatus& status);  // into the caller's value
    bool GetAppSrv(CIPAddr& address, unsigned int& port);
    bool GetClientPrefs(unsigned int& clientId, unsigned int& sessionId, unsigned int& userId, std::string& lastUser);
    bool GetClientVersionUpdate(zuvo::zuvoeng::ECLIENT_VERSION_UPDATE& update, std::string& installerPath,
                                bool& installerReady);
    bool GetRetrievePasswordStatus(uint16_t& status);
    bool SetAutoLoginCredDlgOpen(const std::string& bssid, bool open);
    bool SetAutoLoginCredDlgState(const std::string& bssid, bool state);
    bool RemoveAutoLoginCred(const std::string& bssid, const std::u16string& provider);
    bool GetAutoLoginCred(const std::string& bssid, const std::u16string& provider, std::string& user,
                          std::string& password, bool& shared);
    bool SetAutoLoginCred(const std::string& bssid, const std::u16string& provider, const std::string& user,
                          const std::string& password, bool shared);
    bool IsAutoLoginCredSet(const std::string& bssid, bool& set);
    bool SetIsToolbarInstalled(bool installed);
    bool SetTechWinState(bool state);
    bool SetPreferences(bool autoOther, bool autoAccept, bool autoCredentials, bool detectAccept,
                        bool detectCredentials, bool storeCredentials, int manualConnect, int manualObtain,
                        int autoConnect, int autoObtain, int disconnect, int autoHttpDetectFirst, int autoHttpDetect,
                        int manualHttpDetect, int httpDelay);
    bool GetConfirmationData(std::string& ssid, std::string& mac);
    bool SetConfirmationData(const std::string& mac, int answer, bool disconnect);
    bool SetForceTopology();
    bool SetOpenBrowser(const std::string& bssid, bool captive);
    bool CreateProfile(const std::string& ssid, const std::u16string& key, zuvo::zuvoeng::EENC_TYPE enc,
                       zuvo::zuvoeng::EAUTH_TYPE auth, zuvo::zuvoeng::ENETWORK_TYPE network,
                       zuvo::zuvoeng::CStatus& status);             // into the caller's value
    bool GetProfiles(zuvo::zuvoeng::CSsidVec& profiles);            // into the caller's value
    bool GetAutoConnectList(zuvo::zuvoeng::CAutoConnectVec& list);  // into the caller's value
    // These two ask nothing: true, and the value is left as it is.
    bool GetLoginUser(zuvo::zuvoeng::CUserInfo& user);
    bool GetPartitionInfo(zuvo::zuvoeng::CPartitionInfo& info);

    // The session key of the open session (empty before the first).
    std::string SessionKey() const;

    CInsiderApiSingleton(const CInsiderApiSingleton&) = delete;
    CInsiderApiSingleton& operator=(const CInsiderApiSingleton&) = delete;

private:
    CInsiderApiSingleton();
    ~CInsiderApiSingleton();

    bool TerminateOnce();
    void ExecuteCallback(size_t index);
    void NullifyCallbacks();

    std::unique_ptr<zuvo::sdk::CSdkSession> m_session;
    std::mutex m_callbackLock;
    std::mutex m_terminateLock;
    bool m_terminated = false;
    InsiderLoginCompleteCallback m_LoginCompleteCallback = nullptr;
    InsiderPasswordRetrieveCallback m_PasswordRetrieveCallback = nullptr;
    InsiderVersionUpdateAvailableCallback m_VersionUpdateAvailableCallback = nullptr;
    InsiderAutoLoginCallback m_AutoLoginCallback = nullptr;
    InsiderRoamFailedCallback m_RoamFailedCallback = nullptr;
    InsiderFoundCaptiveCallback m_FoundCaptiveCallback = nullptr;
    InsiderOpenBrowserCallback m_OpenBrowserCallback = nullptr;
    InsiderTechWinCallback m_TechWinCallback = nullptr;
    InsiderConfirmationCallback m_ConfirmationCallback = nullptr;
    InsiderPremiumCallback m_PremiumCallback = nullptr;
};
