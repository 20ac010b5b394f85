// The process-wide sender of usage hits: fire-and-forget GETs to the
// service's web server that count a start-up step, a user action or a page
// of the installation offer. Each hit runs on a short thread of its own, so
// the caller never waits; the answer is discarded and a hit that cannot be
// sent is lost. The sender holds the numbers that identify this installation
// in the hits.
#pragma once

#include <atomic>
#include <memory>

#include "CZuvoString.h"
#include "CommonApi.h"
#include "EPCUserBehaviour.h"
#include "ESendHitStep.h"
#include "SOfferTrackingInfo.h"
#include "platform/WinTypes.h"

class ILock;

class COMMON_API CSendHit {
public:
    // Registry values (machine hive, application key, DWORD) that let the
    // engine core and the desktop application send their step hits once:
    // 1 switches the process's step hits on and is reset to 0.
    static const WCHAR* const REG_SEND_TRACK_HITS_ENG;  // "Send Track Hits Eng"
    static const WCHAR* const REG_SEND_TRACK_HITS_UI;   // "Send Track Hits UI"

    // Made on first use; it lives until the process ends, so a hit thread
    // still running at exit never meets a destroyed sender.
    static CSendHit& GetInstance();

    // Whether step hits are sent (true until set otherwise).
    void SetActive(bool active);
    void SetCampaign(int campaign, int channel);
    void SetCNC(unsigned clientNumber);
    void SetCNU(unsigned userNumber);
    // Installation choices reported by offer hits.
    void SetHideInTray(bool value);
    void SetShowUserRegistration(bool value);
    void SetSilentInstall(bool value);
    void SetApplicationUpgraded(bool value);

    // Starts a thread that sends the step hit, only while active.
    void InitiateSendURL(ESendHitStep step);
    // Waits until the step hits started so far are sent or have failed, at
    // most timeoutMs (real time, as the hits' network time-outs); whether
    // none is left. A program that ends right after a hit waits here, or the
    // hit's thread dies with the process.
    bool WaitForStepHits(unsigned timeoutMs);
    // Starts a thread that sends the user-behaviour hit, active or not.
    void InitiateUserBehaviorHit(EPCUserBehaviour behaviour);
    // Takes over a record allocated with new and starts a thread that sends
    // the offer hit and deletes the record, active or not; null sends nothing.
    void InitiateSendOfferTracking(const SOfferTrackingInfo* info);

private:
    CSendHit();
    ~CSendHit();
    CSendHit(const CSendHit&) = delete;
    CSendHit& operator=(const CSendHit&) = delete;

    static void SendURLThread(void* argument);
    static void SendUserBehaviorHitThread(void* argument);
    static void SendOfferTrackingThread(void* argument);

    void SendURL(ESendHitStep step);
    void SendUserBehaviorHit(EPCUserBehaviour behaviour);
    void SendOfferTracking(const SOfferTrackingInfo* info);
    void GetCampaign(int& campaign, int& channel);
    void GetUserData(unsigned& clientNumber, unsigned& userNumber);
    // One GET of path on the web server; the answer is dropped.
    void SendHttp(const WCHAR* path);

    std::unique_ptr<ILock> m_lock;  // guards the numbers and the four flags
    int m_campaign = 0;
    int m_channel = 0;
    unsigned m_clientNumber = 0;
    unsigned m_userNumber = 0;
    std::atomic<bool> m_active{true};
    std::atomic<int> m_stepHitsInFlight{0};
    // The operating system, read once at construction.
    int m_osMajor = 0;
    int m_osMinor = 0;
    CZuvoString m_servicePack;
    int m_platform = 0;
    bool m_hideInTray = false;
    bool m_showUserRegistration = false;
    bool m_silentInstall = false;
    bool m_applicationUpgraded = false;
    // Where hits go: the web server's host name and port.
    CZuvoString m_webServer;
    WORD m_webPort = 0;
};
