// The desktop's commands to the engine, kept off its window thread: each
// queueing operation turns a command into a CGUIToCoreMsg, appends it to a
// locked queue and returns; one worker thread executes the queue in arrival
// order through the two SDKs. Results come back as engine notifications,
// never through this class. Five queries that need an answer (Wi-Fi
// profiles, stored hotspot credentials) run on the caller's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CEncKey.h"
#include "CGUIToCoreMsg.h"
#include "CMacAddr.h"
#include "CRefCountPtr.h"
#include "CSsid.h"
#include "ConductorApi.h"
#include "WiFiEnums.h"
#include "platform/WinTypes.h"

struct SGuiAPInfo;

// Where the commands go: the engine through the public and the internal SDK
// (GetInstance's), or a stand-in of a test. Names are the SDK operations'.
class CONDUCTOR_API IGUIToCoreTarget {
public:
    virtual ~IGUIToCoreTarget();

    // The public SDK.
    virtual bool ActivateManualMode() = 0;
    virtual bool Connect() = 0;
    virtual bool Disconnect() = 0;
    virtual bool IgnoreOtherWifiManager(bool ignore) = 0;
    virtual bool ConnectByBSSID(const std::string& bssid, const std::u16string& key) = 0;
    virtual bool EnableLogs() = 0;
    virtual bool DisableLogs() = 0;
    virtual bool SetIdleMode() = 0;

    // The internal SDK.
    virtual bool Login(const std::string& user, const std::string& password) = 0;
    virtual bool Logout() = 0;
    virtual bool CancelLogin() = 0;
    virtual bool RestartEngine() = 0;
    virtual bool RetrievePassword(const std::string& email) = 0;
    virtual bool SetCaptureHtmlEvent() = 0;
    virtual bool RestartDriver(bool state) = 0;
    virtual bool SetAutoLoginCredDlgOpen(const std::string& bssid, bool open) = 0;
    virtual bool SetAutoLoginCredDlgState(const std::string& bssid, bool state) = 0;
    virtual bool RemoveAutoLoginCred(const std::string& bssid, const std::u16string& provider) = 0;
    virtual bool SetAutoLoginCred(const std::string& bssid, const std::u16string& provider, const std::string& user,
                                  const std::string& password, bool shared) = 0;
    virtual bool SetIsToolbarInstalled(bool installed) = 0;
    virtual bool SetTechWinState(bool state) = 0;
    virtual bool SetPreferences(const SGUIToCorePreferences& values) = 0;
    virtual bool SetConfirmationData(const std::string& bssid, int32_t answer, bool flag) = 0;
    virtual bool SetForceTopology() = 0;
    virtual bool SetOpenBrowser(const std::string& bssid, bool captive) = 0;

    // The synchronous queries: the engine's status travels in `status`, the
    // profile names in `names`; enc, auth and network are the engine's numbers.
    virtual bool RemoveProfiles(const std::vector<std::string>& ssids, int32_t& status) = 0;
    virtual bool CreateProfile(const std::string& ssid, const std::u16string& key, int32_t enc, int32_t auth,
                               int32_t network, int32_t& status) = 0;
    virtual bool GetProfiles(std::vector<std::string>& names) = 0;
    virtual bool GetAutoLoginCred(const std::string& bssid, const std::u16string& provider, std::string& user,
                                  std::string& password, bool& shared) = 0;
    virtual bool IsAutoLoginCredSet(const std::string& bssid, bool& set) = 0;
};

class CONDUCTOR_API CGUIToCore {
public:
    // How long Terminate waits for the worker: a command inside an SDK call
    // is bounded by the call deadline of the proxy (with its one retry).
    static constexpr uint32_t TERMINATE_WAIT_MS = 150000;

    // The process's queue, executing through the SDKs; made on first use and
    // terminated at process exit.
    static CGUIToCore& GetInstance();

    // A queue of its own, executing through `target` (which outlives the
    // worker).
    explicit CGUIToCore(IGUIToCoreTarget& target, uint32_t terminateWaitMs = TERMINATE_WAIT_MS);
    virtual ~CGUIToCore();
    CGUIToCore(const CGUIToCore&) = delete;
    CGUIToCore& operator=(const CGUIToCore&) = delete;

    // The queueing operations: true when the command was queued (it runs
    // later on the worker), false when it could not be made or queued.
    bool ActivateManualMode();
    bool ActivateOptimizer();
    bool DisconnectAP();
    bool IgnoreOtherWifiManager(bool ignore);
    bool ConnectAP(const CMacAddr& bssid, const CEncKey& key);
    // Also switches this process's own trace logger first.
    bool EnableLogs(bool enable);
    // Also stores the credentials in the user's profile first. Each text
    // travels as the low 8 bits of its characters.
    bool Login(const std::u16string& user, const std::u16string& password);
    // Whether a guest's login queued here may still be answered: set as it
    // is queued, cleared by the window once a login result shows the engine
    // past it (the guest's answer while no user's login waits, a user's
    // answer, a failure).
    bool IsGuestLoginDue() const { return m_guestLoginDue.load(); }
    void SetGuestLoginAnswered() { m_guestLoginDue.store(false); }
    // Whether a user's (not the guest's) login queued here still waits for
    // its answer: set as it is queued, cleared by the window once a login
    // result is that login's answer. The log-in controls cannot tell: a
    // community connect that ends meanwhile enables them again.
    bool IsUserLoginDue() const { return m_userLoginDue.load(); }
    void SetUserLoginAnswered() { m_userLoginDue.store(false); }
    bool Logout();
    bool CancelLogin();
    bool StartCMM();
    bool RetPassword(const std::u16string& email);
    bool SetCaptureHtmlEvent();
    bool RestartDriver(bool state);
    bool SetAutoLoginCredDlgOpen(const CMacAddr& bssid, bool open);
    // Keeps the dialog's state in the record's second display flag: false
    // for an empty pointer; true without queueing when the flag already holds
    // the state. Called on the window thread only.
    bool SetAutoLoginCredDlgState(const CRefCountPtr<SGuiAPInfo>& ap, bool state);
    // A non-empty provider removes the provider's credentials (the BSSID is
    // sent empty); an empty one those of the access point.
    bool RemoveAutoLoginCred(const CMacAddr& bssid, const std::u16string& provider);
    bool SetAutoLoginCred(const CMacAddr& bssid, const std::u16string& provider, const std::string& user,
                          const std::string& password, bool shared);
    bool SetIsToolbarInstalled(bool installed);
    // Also records the state in the GUI model first.
    bool SetTechWinState(bool open);
    bool SetPreferences(bool autoOther, bool autoAccept, bool autoCredentials, bool detectAccept,
                        bool detectCredentials, bool storeCredentials, int manualConnectTimeout,
                        int manualObtainTimeout, int autoConnectTimeout, int autoObtainTimeout, int disconnectTimeout,
                        int autoHttpDetectFirstTimeout, int autoHttpDetectTimeout, int manualHttpDetectTimeout,
                        int httpDelayTimeout);
    bool SetConfirmation(const std::string& bssid, int32_t answer, bool flag);
    bool SetForceTopology();
    bool SetIdleMode();
    bool SetOpenBrowser(const std::string& bssid, bool captive);

    // The synchronous queries, on the caller's thread. The two statuses are
    // the engine's, or 1 when the call failed.
    uint16_t RemoveProfiles(const std::vector<CSsid>& ssids);
    uint16_t CreateProfile(const CSsid& ssid, const CEncKey& key, EEncType enc, EAuthMode auth, ERouterType network);
    // Appends the machine's profile names to `out` (not cleared first).
    bool GetProfiles(std::vector<CSsid>* out);
    bool GetAutoLoginCred(const CMacAddr& bssid, const std::u16string& provider, std::string& user,
                          std::string& password, bool& shared);
    bool IsAutoLoginCredSet(const CMacAddr& bssid, bool& set);

    // Runs what was queued before it (waiting at most the instance's wait),
    // then ends the worker and frees what is left; once. A worker still in a
    // call after the wait is reported and left: what it uses stays alive
    // until it leaves. Every later queueing operation answers false.
    void Terminate();

    // The engine's numbers for CreateProfile's arguments.
    static int32_t MapEncType(int32_t enc);
    static int32_t MapAuthMode(int32_t auth);
    static int32_t MapRouterType(int32_t network);

protected:
    // Queues one message (taking it); false, with the message freed, once
    // terminated or when the worker or its event could not be made.
    bool PassMsgToThread(std::unique_ptr<CGUIToCoreMsg> message);

private:
    struct SQueue;

    bool Queue(int32_t id, std::unique_ptr<SGUIToCorePayload> payload = nullptr);
    bool QueueFlag(int32_t id, bool flag);
    static DWORD GUIToCoreThread(LPVOID arg);
    static void SendGUIToCoreMsg(SQueue& queue);
    static void Execute(IGUIToCoreTarget& target, const CGUIToCoreMsg& message);

    IGUIToCoreTarget& m_target;
    uint32_t m_terminateWaitMs;
    std::shared_ptr<SQueue> m_queue;
    HANDLE m_thread = nullptr;
    std::mutex m_terminateLock;
    bool m_terminated = false;
    std::atomic<bool> m_guestLoginDue{false};
    std::atomic<bool> m_userLoginDue{false};
};
