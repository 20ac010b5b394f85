// The relay between the engine's notifications and the desktop's main window.
// One static callback per notification of the public and the internal SDK
// brings the model up to date through the same SDKs, then builds a C2A
// notification and posts it to the window (WM_USER+10, the notification's
// address as its first parameter); the window hands it to
// CC2AMsgLogic::HandleC2AMsg on its own thread. The technician window's
// report becomes the report notifications of Common.
//
// Ownership: every notification built here is deleted exactly once: by the
// window's dispatcher after a successful post, by the relay otherwise (no
// window bound, the window gone or no longer this process's).
//
// Threads: the callbacks run on the SDKs' waiting threads, Init and
// SetHandle on the GUI thread. The relay holds no lock of its own; the model
// keeps its scalars in atomics and its texts, lists and references under its
// lock.
#pragma once

#include <atomic>

#include "ConductorApi.h"
#include "PartnerApi.h"
#include "platform/WinTypes.h"
#include "zuvoeng/ZuvoEngEnums.h"

class CC2AMsg;
class IEventsHandler;
namespace zuvo::zuvoeng {
class CTechWinReport;
}

class CONDUCTOR_API CC2AMsgManager {
public:
    static CC2AMsgManager& GetInstance();

    // Binds the window (only a window of this process) and starts the
    // notifications; refreshes the model and posts one LoginRes with the
    // engine's last login status in any case. Whether the window was bound.
    bool SetHandle(const void* window);
    // The model's start values: the client's preferences, the version
    // update and the access-point list with the engine's status. Called at
    // start, before a window exists.
    void Init();

    CC2AMsgManager(const CC2AMsgManager&) = delete;
    CC2AMsgManager& operator=(const CC2AMsgManager&) = delete;

private:
    // Seen by the tests only: they drive the private steps directly.
    friend class CC2AMsgManagerTestAccess;

    CC2AMsgManager();
    ~CC2AMsgManager();

    // Posts the notification to the bound window; deletes it when there is
    // none or the post fails. A null notification is ignored.
    void SetEvent(CC2AMsg* message);
    // Stores the seventeen callbacks with the two SDKs, or null for each.
    void SetCallbacks(bool clear);
    // One trace record of the counter and the type's name.
    void DumpState(WORD type);

    // The callbacks, in the order they are registered.
    static void StatusChangeCallback(const ZuvoStatus& status);
    static void ConnectionStatusChangedCallback(eZuvoConnectionStatus status, const ZuvoApInfo& ap);
    static void ConnectionFailedCallback(eZuvoConnectionStatus status);
    static void ConnectedCallback();
    static void DisconnectedCallback();
    static void ConnectionModeChangedCallback(eZuvoConnectionMode mode);
    static void ListRefreshedCallback();
    static void LoginCompletedCallback(uint16_t status);
    static void RetrievePasswordCallback(uint16_t status);
    static void ClientVersionUpdateCallback(zuvo::zuvoeng::ECLIENT_VERSION_UPDATE update);
    static void AutoLoginCallback(const std::string& bssid, long kind);
    static void RoamFailedCallback();
    static void FoundCaptiveCallback();
    static void OpenBrowserCallback(const std::string& mac, const std::string& url, bool force, bool captive);
    static void TechWinCallback(const zuvo::zuvoeng::CTechWinReport& report);
    static void ConfirmationCallback(const std::string& ssid, const std::string& mac);
    static void PremiumCallback(const std::u16string& ssid, zuvo::zuvoeng::EPREMIUM_NOTIFICATION type);

    // The model's updates from the engine's answers; a failed query leaves
    // the model as it was.
    static void SetZuvoStatus(const ZuvoStatus& status);
    static void SetConnectionMode(eZuvoConnectionMode mode);
    static void SetConnectionBandwidth();
    static void SetLoginState(WORD status);
    static void SetClientPrefs();
    static void SetClientVersionUpdate();
    static void SetAPList(bool refreshStatus);

    IEventsHandler* m_eventsHandler;
    std::atomic<bool> m_windowBound{false};
};
