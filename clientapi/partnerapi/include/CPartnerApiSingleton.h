// The state and behaviour behind the public SDK: the service's start, this
// process's one engine session, the waiting thread that turns the engine's
// events into calls of the client's callbacks, the re-opening of a session
// the engine no longer knows, and the engine operations the C functions (and
// the desktop application) call. Every engine operation follows one rule: a
// lost session is re-opened once before the call; a refused session key
// re-opens the session once and repeats the call once; outputs are written
// only on success.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PartnerApi.h"

namespace zuvo::zuvoeng {
class CApInfo;
class CZuvoStatus;
}  // namespace zuvo::zuvoeng

namespace zuvo::sdk {
class CSdkSession;
}

class PARTNERAPI_API CPartnerApiSingleton {
public:
    // Which event fired, in waiting order.
    enum eCallbacks {
        CALLBACK_STATUS = 0,
        CALLBACK_CONNECTION_STATUS = 1,
        CALLBACK_LIST_REFRESHED = 2,
        CALLBACK_CONNECTION_FAILED = 3,
        CALLBACK_CONNECTED = 4,
        CALLBACK_DISCONNECTED = 5,
        CALLBACK_CONNECTION_MODE = 6,
    };

    static CPartnerApiSingleton& GetInstance();

    // Starts the service when needed and opens the session with the client
    // key (up to its NUL).
    bool Init(const char* clientKey);
    static bool IsInitialized();
    // Creates the events, starts the waiting thread and registers at the engine.
    bool RegisterCallbacks();
    // Closes the open session and its registration; another Init may follow.
    void EndSession();
    static bool UnRegisterCallbacks();
    bool KeepAlive();
    // Closes everything once; always true.
    static bool Terminate();

    bool SetCallbackStatusChange(ZuvoStatusChangedCallback callback);
    bool SetCallbackConnectStatusChange(ZuvoConnectionStatusChangedCallback callback);
    bool SetCallbackListRefreshed(ZuvoListRefreshedCallback callback);
    bool SetCallbackConnectionFailed(ZuvoConnectionFailedCallback callback);
    bool SetCallbackConnected(ZuvoConnectedCallback callback);
    bool SetCallbackDisconnected(ZuvoDisconnectedCallback callback);
    bool SetCallbackConnectModeChange(ZuvoConnectionModeChangedCallback callback);

    // The engine operations.
    bool GetStartupMode(eZuvoStartupMode* mode);
    bool SetStartupMode(eZuvoStartupMode mode);
    bool SetIdleMode();
    bool ActivateManualMode();
    bool GetZuvoVersion(ZuvoLong* version);
    bool GetRoamAp(ZuvoApInfo* ap);
    bool GetLocation(ZuvoApLocation* location);
    bool GetConnectionStatus(eZuvoConnectionStatus* status);
    bool GetConnectionStatus(eZuvoConnectionStatus* status, ZuvoApInfo* ap);
    bool GetConnectionMode(eZuvoConnectionMode* mode);
    bool GetSeenApList(eZuvoApType type, std::vector<ZuvoApInfo>* list);
    bool GetPreferredApList(std::vector<ZuvoApInfo>* list);
    bool GetConnectionBandwidth(ZuvoLong* bandwidth);
    bool GetManualAp(ZuvoApInfo* ap);
    bool GetConnectedAp(ZuvoApInfo* ap);
    bool GetApBySSID(const char* ssid, ZuvoApInfo* ap);
    bool GetApByBSSID(const unsigned char* bssid, ZuvoApInfo* ap);
    bool GetZuvoStatus(ZuvoStatus* status);
    bool DisableLogs();
    bool EnableLogs();
    bool IgnoreOtherWifiManager(bool ignore);
    bool Disconnect();
    bool Connect();
    bool ConnectByBSSID(const std::string& bssidText, const std::u16string& key);
    bool ConnectByBSSID(const unsigned char* bssid, const char* key);
    bool ConnectBySSID(const char* ssid, const char* key);

    // The session key of the open session (empty before the first).
    std::string SessionKey() const;

    // The conversions into the records (also for tests).
    static void ConvertApInfo(const zuvo::zuvoeng::CApInfo& value, ZuvoApInfo* ap);
    static void ConvertStatus(const zuvo::zuvoeng::CZuvoStatus& value, ZuvoStatus* status);
    // The BSSID text of 6 bytes: 12 lower-case hexadecimal digits.
    static std::string BssidText(const unsigned char* bssid);
    // A key buffer widened one byte to one character, up to its first NUL
    // and at most 64 bytes; empty for null.
    static std::u16string WidenKey(const char* key);

    CPartnerApiSingleton(const CPartnerApiSingleton&) = delete;
    CPartnerApiSingleton& operator=(const CPartnerApiSingleton&) = delete;

private:
    CPartnerApiSingleton();
    ~CPartnerApiSingleton();

    bool TerminateOnce();
    void ExecuteCallback(size_t index);
    void NullifyCallbacks();

    std::unique_ptr<zuvo::sdk::CSdkSession> m_session;
    std::mutex m_callbackLock;
    std::mutex m_terminateLock;
    bool m_terminated = false;
    ZuvoStatusChangedCallback m_callbackStatusChange = nullptr;
    ZuvoConnectionStatusChangedCallback m_callbackConnectionStatusChange = nullptr;
    ZuvoListRefreshedCallback m_callbackListRefreshed = nullptr;
    ZuvoConnectionFailedCallback m_callbackConnectionFailed = nullptr;
    ZuvoConnectedCallback m_callbackConnected = nullptr;
    ZuvoDisconnectedCallback m_callbackDisconnected = nullptr;
    ZuvoConnectionModeChangedCallback m_callbackConnectionModeChange = nullptr;
};
