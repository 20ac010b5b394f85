// The main window's side of the relay: each C2A notification posted to the
// window (WM_USER+10) is handed here on the GUI thread, traced, applied to the
// model and the community when it is a login result, passed to the matching
// operation of the window's handler and deleted.
#pragma once

#include <atomic>

#include "ConductorApi.h"
#include "platform/WinTypes.h"

class CC2AMsg;

// What the main window does with the notifications, in this slot order. An
// operation that gets the notification may read it until it returns; the
// dispatcher deletes it afterwards.
class CONDUCTOR_API IC2AMsgLogicHandler {
public:
    // The window's own update check; the dispatcher never calls it.
    virtual bool CheckVersionUpdate() = 0;
    virtual void OnLoginRes(WORD status) = 0;
    virtual void OnClientLoggedIn() = 0;
    // True for a disconnection.
    virtual void OnConnStateChanged(bool disconnected) = 0;
    virtual void OnPassRetRes(WORD status) = 0;
    virtual void OnVerUpdateReq(CC2AMsg* message) = 0;
    virtual void OnAskGotoOptimize() = 0;
    virtual void OnAPReport(CC2AMsg* message) = 0;
    virtual void OnAutoConnectReport(CC2AMsg* message) = 0;
    virtual void OnGeneralReport(CC2AMsg* message) = 0;
    virtual void OnRoamFailed() = 0;
    virtual void OnCaptiveFound() = 0;
    virtual void OnCCMPReport(CC2AMsg* message) = 0;
    virtual void OnServerResReport(CC2AMsg* message) = 0;
    virtual void OnDrvResReport(CC2AMsg* message) = 0;
    virtual void OnRefreshList() = 0;
    virtual void OnConnectionModeChanged() = 0;
    virtual void OnOpenBrowser(CC2AMsg* message) = 0;
    virtual void OnAutoLogin(CC2AMsg* message) = 0;
    virtual void OnWebCheckReport(CC2AMsg* message) = 0;
    virtual void OnDownloadReport(CC2AMsg* message) = 0;
    virtual void OnShowDisclaimer(CC2AMsg* message) = 0;
    virtual void OnPremiumNotification(CC2AMsg* message) = 0;
    virtual void OnPremiumStatusChange(CC2AMsg* message) = 0;

protected:
    // Not deleted through this interface: the window owns itself.
    ~IC2AMsgLogicHandler() = default;
};

class CONDUCTOR_API CC2AMsgLogic {
public:
    static CC2AMsgLogic& GetInstance();

    // The window passes itself during its initialisation; not owned.
    void SetEventsHandler(IC2AMsgLogicHandler* handler);
    // Dispatches the notification and deletes it, whatever its type. With no
    // handler set it is traced and deleted. A null notification is ignored.
    void HandleC2AMsg(CC2AMsg* message);
    // Marks the dispatcher terminated once, at the desktop's exit.
    void Terminate();

    CC2AMsgLogic(const CC2AMsgLogic&) = delete;
    CC2AMsgLogic& operator=(const CC2AMsgLogic&) = delete;

private:
    CC2AMsgLogic() = default;
    ~CC2AMsgLogic() = default;

    // Set on the GUI thread, read there; atomic because a test or the
    // desktop's exit may set it from another thread.
    std::atomic<IC2AMsgLogicHandler*> m_handler{nullptr};
    std::atomic<bool> m_terminated{false};
};
