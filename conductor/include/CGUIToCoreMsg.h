// One command of the desktop's queue to the engine (CGUIToCore): its id and
// the record of its arguments, which the message owns. The records are made
// by the queueing operation and freed with the message after the worker
// executed it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ConductorApi.h"

// The commands, by id; the worker makes the SDK call named beside each.
enum EGUIToCoreCommand : int32_t {
    GUI_TO_CORE_ACTIVATE_MANUAL_MODE = 0,            // public ActivateManualMode
    GUI_TO_CORE_ACTIVATE_OPTIMIZER = 1,              // public Connect
    GUI_TO_CORE_DISCONNECT_AP = 2,                   // public Disconnect
    GUI_TO_CORE_IGNORE_OTHER_WIFI_MANAGER = 3,       // public IgnoreOtherWifiManager (flag)
    GUI_TO_CORE_CONNECT_AP = 4,                      // public ConnectByBSSID (BSSID and key)
    GUI_TO_CORE_ENABLE_LOGS = 5,                     // public EnableLogs or DisableLogs (flag)
    GUI_TO_CORE_LOGIN = 6,                           // internal Login (login)
    GUI_TO_CORE_LOGOUT = 7,                          // internal Logout
    GUI_TO_CORE_CANCEL_LOGIN = 8,                    // internal CancelLogin
    GUI_TO_CORE_START_CMM = 9,                       // internal RestartEngine
    GUI_TO_CORE_RET_PASSWORD = 10,                   // internal RetrievePassword (e-mail)
    GUI_TO_CORE_SET_CAPTURE_HTML_EVENT = 11,         // internal SetCaptureHtmlEvent
    GUI_TO_CORE_RESTART_DRIVER = 12,                 // internal RestartDriver (flag)
    GUI_TO_CORE_SET_AUTO_LOGIN_CRED_DLG_OPEN = 13,   // internal SetAutoLoginCredDlgOpen (BSSID and flag)
    GUI_TO_CORE_SET_AUTO_LOGIN_CRED_DLG_STATE = 14,  // internal SetAutoLoginCredDlgState (BSSID and flag)
    GUI_TO_CORE_REMOVE_AUTO_LOGIN_CRED = 15,         // internal RemoveAutoLoginCred (BSSID and provider)
    GUI_TO_CORE_SET_AUTO_LOGIN_CRED = 16,            // internal SetAutoLoginCred (credentials)
    GUI_TO_CORE_SET_IS_TOOLBAR_INSTALLED = 17,       // internal SetIsToolbarInstalled (flag)
    GUI_TO_CORE_SET_TECH_WIN_STATE = 18,             // internal SetTechWinState (flag)
    GUI_TO_CORE_SET_PREFERENCES = 19,                // internal SetPreferences (preferences)
    GUI_TO_CORE_SET_CONFIRMATION = 20,               // internal SetConfirmationData (confirmation)
    GUI_TO_CORE_SET_FORCE_TOPOLOGY = 21,             // internal SetForceTopology
    GUI_TO_CORE_SET_IDLE_MODE = 22,                  // public SetIdleMode
    GUI_TO_CORE_SET_OPEN_BROWSER = 23,               // internal SetOpenBrowser (BSSID and flag)
    GUI_TO_CORE_COMMAND_COUNT = 24,
};

// The argument records. BSSIDs are 12 lowercase hexadecimal digits.
struct CONDUCTOR_API SGUIToCorePayload {
    virtual ~SGUIToCorePayload();
};

struct CONDUCTOR_API SGUIToCoreFlag : SGUIToCorePayload {
    bool flag = false;
};

struct CONDUCTOR_API SGUIToCoreBssidKey : SGUIToCorePayload {
    ~SGUIToCoreBssidKey() override;  // wipes the key
    std::string bssid;
    std::u16string key;
};

struct CONDUCTOR_API SGUIToCoreBssidProvider : SGUIToCorePayload {
    std::string bssid;
    std::u16string provider;
};

struct CONDUCTOR_API SGUIToCoreLogin : SGUIToCorePayload {
    ~SGUIToCoreLogin() override;  // wipes the password
    std::string user;
    std::string password;
};

struct CONDUCTOR_API SGUIToCoreEmail : SGUIToCorePayload {
    std::string email;
};

struct CONDUCTOR_API SGUIToCoreBssidFlag : SGUIToCorePayload {
    std::string bssid;
    bool flag = false;
};

struct CONDUCTOR_API SGUIToCoreCredentials : SGUIToCorePayload {
    ~SGUIToCoreCredentials() override;  // wipes the password
    std::string bssid;
    std::u16string provider;
    std::string user;
    std::string password;
    bool shared = false;
};

// SetPreferences' 15 values in its argument order.
struct CONDUCTOR_API SGUIToCorePreferences : SGUIToCorePayload {
    bool autoOther = false;
    bool autoAccept = false;
    bool autoCredentials = false;
    bool detectAccept = false;
    bool detectCredentials = false;
    bool storeCredentials = false;
    int32_t manualConnectTimeout = 0;
    int32_t manualObtainTimeout = 0;
    int32_t autoConnectTimeout = 0;
    int32_t autoObtainTimeout = 0;
    int32_t disconnectTimeout = 0;
    int32_t autoHttpDetectFirstTimeout = 0;
    int32_t autoHttpDetectTimeout = 0;
    int32_t manualHttpDetectTimeout = 0;
    int32_t httpDelayTimeout = 0;
};

struct CONDUCTOR_API SGUIToCoreConfirmation : SGUIToCorePayload {
    std::string bssid;
    int32_t answer = 0;  // eDiscalimerData
    bool flag = false;
};

class CONDUCTOR_API CGUIToCoreMsg {
public:
    CGUIToCoreMsg(int32_t id, std::unique_ptr<SGUIToCorePayload> payload) : m_id(id), m_payload(std::move(payload)) {}

    int32_t GetId() const { return m_id; }
    // Null when the command has none.
    SGUIToCorePayload* GetPayload() const { return m_payload.get(); }

private:
    int32_t m_id;
    std::unique_ptr<SGUIToCorePayload> m_payload;
};
