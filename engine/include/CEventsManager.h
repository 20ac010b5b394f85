// Where every C2A notification of the engine goes: what a client will ask
// for is stored in the run-time database first, then the client-event
// channel sets the matching named event of the registered client programs.
// Technician-window reports are kept for the desktop application while its
// window is open. After a successful server login the captive-portal, crash
// and spot dumps are uploaded; a crash dump that cannot be read yet is
// tried again on a timer.
//
// HandleEngineASyncEvent runs on whichever thread raises the message and
// keeps no state of its own: it relies on the locks of the run-time
// database, the technician-window store and the channel.
#pragma once

#include <mutex>

#include "CSendCaptiveInfo.h"
#include "CSendCrashInfo.h"
#include "CSendSpotInfo.h"
#include "EngineApi.h"
#include "ITimerCallback.h"
#include "platform/WinTypes.h"

class CC2AMsg;
class CC2AOpenBrowserMsg;
class CC2AAutoLoginMsg;
class CC2ADisclaimerMsg;
class CC2APremiumNotificationMsg;
class IExtInterface;
class IZuvoTimer;

class ENGINE_API CEventsManager : public ITimerCallback {
public:
    // The platform timer of the crash-dump retry, and its period.
    static const DWORD CRASH_INFO_RESEND_TIMER_ID = 13;
    static const DWORD CRASH_INFO_RESEND_INTERVAL = 120000;

    static CEventsManager& GetInstance();

    // Takes ownership of msg (null is ignored).
    void HandleEngineASyncEvent(CC2AMsg* msg);
    // Whether the desktop application (an internal client) is registered.
    bool IsInternalClientConnected();
    // The crash-dump retry; other ids are ignored.
    void OnTimerExpired(DWORD timerId) override;

    CEventsManager(const CEventsManager&) = delete;
    CEventsManager& operator=(const CEventsManager&) = delete;

private:
    CEventsManager();
    ~CEventsManager();

    void HandleConnectedToServer(WORD status);
    void HandleRetrievePassword(WORD status);
    void HandleOpenBrowser(CC2AOpenBrowserMsg* msg);
    void HandleAutoLoginMsg(CC2AAutoLoginMsg* msg);
    void HandleDisclaimerMsg(CC2ADisclaimerMsg* msg);
    void HandlePremiumNotification(CC2APremiumNotificationMsg* msg);
    void SendCaptiveInfoToServer();
    void SendCrashInfoToServer();
    void SendSpotInfoToServer();
    void Signal(int clientEvent);

    IZuvoTimer* m_pTimer;
    IExtInterface* m_pExtInterface;
    CSendCaptiveInfo m_captiveInfo;
    CSendCrashInfo m_crashInfo;
    CSendSpotInfo m_spotInfo;
    // The login's uploads and the crash-dump retry may run at once.
    std::mutex m_dumpLock;
};

// Raise a C2A notification from any thread of the engine. RaiseC2A builds
// the message of the type's class (a report type gets its report class with
// an empty record); RaiseC2AMsg passes a message built by the caller.
ENGINE_API void RaiseC2A(WORD type, WORD status);
ENGINE_API void RaiseC2AMsg(CC2AMsg* msg);
// A web-request or download line of the technician window, formatted
// printf-style (wide) and cut at 256 characters; a null format does nothing.
ENGINE_API void ReportHTTP(const WCHAR* format, ...);
ENGINE_API void ReportDownload(const WCHAR* format, ...);
