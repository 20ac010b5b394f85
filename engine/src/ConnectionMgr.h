// The "Connection Manager" worker (router index 2): decides which access
// point the machine is on. It runs the scan cycle (ask the driver for a
// fresh scan, wait one scan period, read the results into the knowledge
// base, evaluate), keeps or drops the connection, follows the user's manual
// access point, takes over associations the operating system made, and
// chooses and joins the next candidate of the auto-connect list in rounds.
// A watchdog thread restarts a cycle that has stalled.
//
// Everything runs on the worker's thread except PrepareForCommand (GUI Core
// API thread), OnPowerResume (client manager's thread) and the watchdog:
// the fields those touch are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "CWorkerThread.h"
#include "EScanType.h"
#include "platform/WinTypes.h"

class CC2CAPConReq;
class CMacAddr;
class CC2CDetectorsStopped;
class CC2CDisclaimer;
class ITrigger;
struct SAPInfo;

class ConnectionMgr : public CWorkerThread {
public:
    static ConnectionMgr& GetInstance();
    void OnMessage(CCoreMsg* msg) override;

    // Called by the GUI Core API thread before it posts a user command:
    // the cycle stops and automatic work holds off until a handler clears it.
    void PrepareForCommand();
    void ClearCommandPending();
    // Called by the client manager on the service's resume.
    void OnPowerResume();
    bool IsCommandPending() const { return m_bCommandPending.load(); }

    // The scan cycle.
    void RequestScan(EScanType kind);
    void ScanNow();
    void StopScanning();
    void KillScanTimer();
    void ArmScanTimer(WORD scanStatus);
    void EvaluateAndContinue(bool afterScan);
    void EvaluateConnection(bool afterScan);
    DWORD GetScanPeriod() const { return m_scanPeriod.load(); }

    // Choosing, connecting and roaming.
    void ChooseAndConnect();
    SAPInfo* SelectNextCandidate(const std::vector<SAPInfo*>& autoConnectList);
    bool ConnectToAP(SAPInfo* ap, bool adopt);
    bool OnConnectResult(WORD status, SAPInfo* connectedAP);
    void AdoptDriverConnection();
    void CheckManualAP();
    void OnConnectionLost();
    void DropDefaultAP();
    void EnterAutoMode();
    // Disconnects (logging off a WISPr hotspot first); a refused
    // disconnection is repeated by the evaluation while the adapter stays.
    void DisconnectAP(bool enterDisconnectedMode);

    // The user's commands and the detectors' report (the connection
    // manager's thread).
    void OnConnectAuto();
    void OnManualMode();
    void OnConnectAPRequest(CC2CAPConReq* msg);
    void OnDisconnect();
    void OnIdleMode();
    void OnRestartDriver();
    void OnRestartEngine();
    void OnDisclaimerAnswer(CC2CDisclaimer* msg);
    void OnDetectorsStopped(CC2CDetectorsStopped* msg);
    // A technician-window driver report of the connection manager.
    static void RaiseDriverReport(DWORD kind);
    // A BSSID as its twelve hexadecimal digits, for the trace.
    static std::string BssidText(const CMacAddr& bssid);

    // The rank the next candidate of a round gets (benchmarks reset it).
    UINT GetRoamIndex() const { return m_roamIndex; }
    void SetRoamIndex(UINT index) { m_roamIndex = index; }

private:
    ConnectionMgr();
    ~ConnectionMgr() override;

    void OnScanRead(WORD status);
    void OnTimer(CCoreMsg* msg);
    void OnScanTimer(DWORD id);
    SAPInfo* DisconnectRetryAP() const;
    void SetDisconnectRetryAP(const SAPInfo* ap);
    static void WatchDogProc(void* self);
    void WatchDog();

    // Read or written by other threads.
    std::atomic<int> m_scanTimerId;
    bool m_bServerConnectSent = false;
    UINT m_roamIndex = 1;
    UINT m_premiumDeferrals = 0;
    std::atomic<bool> m_bCommandPending{false};
    bool m_bRescanNow = false;
    std::atomic<DWORD> m_lastScanTime{0};
    std::atomic<uintptr_t> m_hWatchDog{0};
    std::atomic<DWORD> m_scanPeriod{10000};
    // The access point whose disconnection failed, as its BSSID (0: none),
    // looked up again when read: the knowledge base frees aged-out records.
    std::atomic<uint64_t> m_disconnectRetryAP{0};
    // Set once m_hWatchDog is stored: the watchdog registers under it.
    ITrigger* m_pWatchDogGate;
};
