// The connection manager's answers to the user's commands, to the
// detectors' report that they gave up the connection, and to the service's
// resume. Each command handler clears the pending-command flag that the GUI
// Core API set when it announced the command, and carries the scan cycle on
// with an evaluation or a scan.
#include <string>

#include "CAPDatabase.h"
#include "CC2AMsg.h"
#include "CC2CAPConReq.h"
#include "CC2CDetectorsStopped.h"
#include "CC2CDisclaimer.h"
#include "CCoreMsg.h"
#include "CDatabaseManager.h"
#include "CDrvResource.h"
#include "CEventsManager.h"
#include "CRuntimeDatabase.h"
#include "ConnectionMgr.h"
#include "ConnectionMgrTrace.h"
#include "SAPInfo.h"

using namespace NConnectionMgrTrace;

namespace {

// Technician-window driver report: the detectors gave up the connection.
constexpr DWORD AO_DETECTORS_STOPPED = 8;

// A record's network name, copied under the knowledge base's lock
// (recursive): the scan thread's merges rewrite it under that lock while the
// commands run on the manager's thread.
CSsid SsidOf(const SAPInfo* ap) {
    CAPInfoMapLocker hold;
    return ap->m_topology.GetCNRSSID();
}

std::string SsidText(const SAPInfo* ap) { return SsidOf(ap).GetAsStdString(); }

// An open network's profile would join it again on its own.
void DeleteOpenProfile(const SAPInfo* ap) {
    CSsid ssid;
    {
        // Copied first: the lock is never held across the driver's call.
        CAPInfoMapLocker hold;
        if (ap->m_topology.IsEncrypted()) return;
        ssid = ap->m_topology.GetCNRSSID();
    }
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DELETE_PROFILE, "%s|", ssid.GetAsStdString().c_str());
    const WORD status = CDrvResource::GetInstance().DeleteProfile(ssid);
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DELETE_PROFILE_STATUS, "%d|", static_cast<int>(status));
}

}  // namespace

void ConnectionMgr::OnConnectAuto() {
    ClearCommandPending();
    CMGR_TRACE(LOG_LEVEL_ERROR, MSG_CMD_CONNECT_AUTO, "");
    SetDisconnectRetryAP(nullptr);
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    // The premium spot the user was asked about is not offered again this round.
    if (modes.IsWaitToUserInput()) {
        if (SAPInfo* waiting = modes.GetWaitUserInputAP())
            CAPDatabase::GetInstance().SetRoamConnectTrialFlag(waiting, true);
    }
    EnterAutoMode();
    EvaluateAndContinue(false);
}

void ConnectionMgr::OnManualMode() {
    ClearCommandPending();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_MANUAL_MODE, "");
    SetDisconnectRetryAP(nullptr);
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    if (SAPInfo* current = modes.GetDefaultAP()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_MANUAL_ON_DEFAULT, "%s|", SsidText(current).c_str());
        modes.SetManualAP(current, false);
    } else {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_MANUAL_NO_DEFAULT, "");
        DisconnectAP(true);
    }
    EvaluateAndContinue(false);
}

void ConnectionMgr::OnConnectAPRequest(CC2CAPConReq* msg) {
    if (!msg) {
        CMGR_TRACE(LOG_LEVEL_ERROR, MSG_NULL_PAYLOAD, "");
        return;
    }
    ClearCommandPending();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_CONNECT_AP, "");
    SetDisconnectRetryAP(nullptr);
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_CONNECT_AP_BSSID, "%s|", BssidText(msg->GetMacAddr()).c_str());
    CAPDatabase& database = CAPDatabase::GetInstance();
    SAPInfo* target = database.GetAPByMacAddr(msg->GetMacAddr(), true);
    if (target) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_CONNECT_AP_TARGET, "%s|", SsidText(target).c_str());
        CDatabaseManager& modes = CDatabaseManager::GetInstance();
        SAPInfo* current = modes.GetDefaultAP();
        if (!current) {
            CMacAddr bssid;
            if (CDrvResource::GetInstance().GetAPBSsid(bssid) && !bssid.IsEmpty())
                current = database.GetAPByMacAddr(bssid, true);
        }
        // The network left may be tried again later.
        if (current && SsidOf(current) != SsidOf(target)) {
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_CONNECT_AP_LEFT, "%s|", SsidText(current).c_str());
            database.SetRoamConnectTrialFlag(current, false);
        }
        modes.SetManualAP(target, true);
        RaiseC2A(C2A_RefreshList, 0);
    } else {
        CMGR_TRACE(LOG_LEVEL_ERROR, MSG_CMD_CONNECT_AP_UNKNOWN, "");
    }
    EvaluateAndContinue(false);
}

void ConnectionMgr::OnDisconnect() {
    ClearCommandPending();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_DISCONNECT, "");
    DisconnectAP(true);
    EvaluateAndContinue(false);
}

void ConnectionMgr::OnIdleMode() {
    ClearCommandPending();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_IDLE_MODE, "");
    CDatabaseManager::GetInstance().SetIdleMode();
    DropDefaultAP();
    EvaluateAndContinue(false);
}

void ConnectionMgr::OnRestartDriver() {
    ClearCommandPending();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_RESTART_DRIVER, "");
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    CDrvResource& driver = CDrvResource::GetInstance();
    const WORD stored = runtime.GetDriverStatus();
    driver.Refresh(true);
    const WORD health = driver.GetDriverStatus();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DRIVER_STATUS, "%d|%d|", static_cast<int>(stored), static_cast<int>(health));
    if (stored != health) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DRIVER_STATUS_CHANGED, "%d|%d|", static_cast<int>(stored),
                   static_cast<int>(health));
        RaiseC2A(C2A_ZuvoStatusChanged, 0);
    }
    runtime.SetDriverStatus(health);
    RequestScan(SCAN_TYPE_COLLECT);
}

void ConnectionMgr::OnRestartEngine() {
    // Announced without PrepareForCommand: there is no flag to clear.
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_RESTART_ENGINE, "");
    RequestScan(SCAN_TYPE_COLLECT);
}

void ConnectionMgr::OnDisclaimerAnswer(CC2CDisclaimer* msg) {
    if (!msg) {
        CMGR_TRACE(LOG_LEVEL_ERROR, MSG_NULL_PAYLOAD, "");
        return;
    }
    ClearCommandPending();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_DISCLAIMER, "%s|%d|%d|", BssidText(msg->GetMacAddr()).c_str(),
               msg->GetDisclaimer(), msg->GetDisconnect() ? 1 : 0);
    SAPInfo* ap = CAPDatabase::GetInstance().GetAPByMacAddr(msg->GetMacAddr(), true);
    if (!ap) {
        // Nothing to answer: the cycle stands until the watchdog restarts it.
        CMGR_TRACE(LOG_LEVEL_WARNING, MSG_CMD_DISCLAIMER_UNKNOWN, "");
        return;
    }
    const int answer = msg->GetDisclaimer();
    ap->m_runtime.SetConfirmation(static_cast<eDiscalimerData>(answer));
    if (answer == DISCLAIMER_DECLINED) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_DISCLAIMER_DECLINED, "");
        if (msg->GetDisconnect()) {
            DeleteOpenProfile(ap);
            DisconnectAP(false);
            CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_DISCLAIMER_REFRESH, "");
            RaiseC2A(C2A_RefreshList, 0);
        }
    } else if (answer == DISCLAIMER_ACCEPTED) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_CMD_DISCLAIMER_ACCEPTED, "%s|", SsidText(ap).c_str());
        CRuntimeDatabase::GetInstance().SetNoNeedToShowDisclaimer(SsidText(ap));
    } else {
        CMGR_TRACE(LOG_LEVEL_WARNING, MSG_CMD_DISCLAIMER_OTHER, "%d|", answer);
    }
    EvaluateAndContinue(false);
}

void ConnectionMgr::OnDetectorsStopped(CC2CDetectorsStopped* msg) {
    if (!msg) {
        CMGR_TRACE(LOG_LEVEL_ERROR, MSG_NULL_PAYLOAD, "");
        return;
    }
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DETECTORS_STOPPED, "%d|", msg->GetApChange() ? 1 : 0);
    RaiseDriverReport(AO_DETECTORS_STOPPED);
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    SAPInfo* current = modes.GetDefaultAP();
    if (current && current->m_runtime.GetRemoveProfileOnNoInternet()) DeleteOpenProfile(current);
    if (!msg->GetApChange() && current) {
        // The internet detection gave it up: choose another candidate.
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DETECTORS_GAVE_UP_AP, "%s|", SsidText(current).c_str());
        modes.SetDefaultAP(nullptr);
        CAPDatabase::GetInstance().SetRoamConnectTrialFlag(current, true);
    }
    // Otherwise the evaluation finds the association changed or lost.
    ScanNow();
}

void ConnectionMgr::OnPowerResume() {
    // The client manager's thread: only the atomics, the knowledge base (which
    // guards itself) and the mode; the rest goes to this worker's queue.
    ClearCommandPending();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_POWER_RESUME, "");
    SetDisconnectRetryAP(nullptr);
    CAPDatabase& database = CAPDatabase::GetInstance();
    database.ClearRoamConnectFailedFlag();
    database.ResetAllAPConState();
    if (CDatabaseManager::GetInstance().IsWaitToUserInput()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_POWER_RESUME_AUTO, "");
        EnterAutoMode();
    }
    // Read and evaluate at once.
    CCoreMsg::SendCmm(CORE_MSG_SCAN_NEXT, 0, nullptr);
}
