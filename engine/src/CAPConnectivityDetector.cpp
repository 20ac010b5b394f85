#include "CAPConnectivityDetector.h"

#include <new>
#include <string>

#include "CAPDatabase.h"
#include "CC2CDetectorsStopped.h"
#include "CCoreMsgRouter.h"
#include "CDatabaseManager.h"
#include "CDetectionManager.h"
#include "CDrvResource.h"
#include "CRuntimeDatabase.h"
#include "CThreadsMan.h"
#include "EngineTrace.h"
#include "ITrigger.h"
#include "NTimeMan.h"
#include "NTriggers.h"
#include "SAPInfo.h"

namespace NAPConnectivityDetector {

namespace {

constexpr unsigned FILE_ID = NEngineTrace::FILE_DETECTION_MANAGER;
constexpr unsigned MSG_DETECTOR_START = 808;
constexpr unsigned MSG_DETECTOR_EXIT = 809;
constexpr unsigned MSG_DEFAULT_AP = 810;  // "%s|" SSID of the default access point
constexpr unsigned MSG_AP_CHANGE = 811;   // "%d|%s|%s|%d|%d|" read, default and adapter BSSID, same SSID, empty
constexpr unsigned MSG_NO_ADDRESS = 812;  // warning "%d|" consecutive failures
constexpr unsigned MSG_CONNECTION_LOST = 813;
constexpr unsigned MSG_STOPPED = 814;     // "%d|" AP-change result
constexpr unsigned MSG_NO_MESSAGE = 815;  // error: the report could not be allocated

#define APD_TRACE(level, id, ...) ENGINE_TRACE(LOG_MODULE_DETECTION, FILE_ID, level, id, __VA_ARGS__)

// Last roam reason stored when the address is gone.
constexpr WORD ROAM_REASON_NO_ADDRESS = 1;
// F1 status of an access point whose connection was lost.
constexpr WORD F1_CONNECTION_LOST = 1;

std::string Hex(const CMacAddr& mac) {
    std::string text;
    mac.ToStdString(text);
    return text;
}

// The default access point's network name and BSSID, copied under the
// database's lock: the scan merge rewrites the record's topology on the
// connection manager's thread under that lock. The driver is asked only
// after the lock is released (the merge holds the driver's use and then
// takes the database's lock).
struct SDefaultAP {
    CSsid ssid;
    CMacAddr bssid;
};

bool ReadDefaultAP(SDefaultAP& out) {
    CAPInfoMapLocker hold;
    const SAPInfo* ap = CDatabaseManager::GetInstance().GetDefaultAP();
    if (!ap) return false;
    out.ssid = ap->m_topology.GetCNRSSID();
    out.bssid = ap->MacAddress();
    return true;
}

void ReportStopped() {
    CDetectionManager::GetInstance().WakeUpDetectorThreads(false);
    auto* msg = new (std::nothrow) CC2CDetectorsStopped(true);
    if (!msg) {
        APD_TRACE(LOG_LEVEL_ERROR, MSG_NO_MESSAGE, "");
        return;
    }
    msg->Send(CCoreMsgRouter::CONNECTION_MANAGER_INDEX);
}

}  // namespace

int CheckAPChange() {
    SDefaultAP defaultAP;
    if (!ReadDefaultAP(defaultAP)) return AP_NO_DEFAULT;
    CDrvResource& driver = CDrvResource::GetInstance();
    const CSsid ssid = driver.GetSsid();
    CMacAddr bssid;
    const bool read = driver.GetAPBSsid(bssid);
    const CMacAddr& expected = defaultAP.bssid;
    APD_TRACE(LOG_LEVEL_TRACE, MSG_AP_CHANGE, "%d|%s|%s|%d|%d|", read ? 1 : 0, Hex(expected).c_str(),
              Hex(bssid).c_str(), ssid == defaultAP.ssid ? 1 : 0, bssid.IsEmpty() ? 1 : 0);
    return read && bssid != expected ? AP_CHANGED : AP_UNCHANGED;
}

bool CheckConnection() {
    CAPDetectionParam& state = CDetectionManager::GetInstance().GetApDetect();
    if (CDrvResource::GetInstance().IsConnectedWithIP()) {
        state.SetStatus(0);
        state.ResetFailures();
        return true;
    }
    const int failures = state.IncFailures();
    APD_TRACE(LOG_LEVEL_WARNING, MSG_NO_ADDRESS, "%d|", failures);
    if (failures != FAILURES_TO_LOSE) return true;
    APD_TRACE(LOG_LEVEL_TRACE, MSG_CONNECTION_LOST, "");
    state.SetStatus(1);
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    runtime.SetLastRoamReason(static_cast<NStatusDefs::LAST_ROAM_REASON>(ROAM_REASON_NO_ADDRESS));
    runtime.SetLastRoamTime(NTimeMan::GetMilliSecSinceBoot());
    if (SAPInfo* defaultAP = CDatabaseManager::GetInstance().GetDefaultAP())
        defaultAP->m_runtime.SetF1Status(F1_CONNECTION_LOST);
    return false;
}

void Run(ITrigger* wakeTrigger) {
    CAPDetectionParam& state = CDetectionManager::GetInstance().GetApDetect();
    ITrigger* exitTrigger = CThreadsMan::GetInstance().GetExitTrigger();
    APD_TRACE(LOG_LEVEL_TRACE, MSG_DETECTOR_START, "");
    ITrigger* interrupt = state.GetInterruptEvent();
    for (;;) {
        state.SetStage(CAPDetectionParam::STAGE_WAITING);
        // The exit trigger first: of the two, it wins.
        ITrigger* woken[] = {exitTrigger, wakeTrigger};
        ITrigger* which = NTriggers::WaitForSomeTriggers(woken, wakeTrigger ? 2 : 1, INFINITE);
        if (!which || which == exitTrigger) break;
        if (!state.IsInterrupted()) {
            if (SDefaultAP defaultAP; ReadDefaultAP(defaultAP))
                APD_TRACE(LOG_LEVEL_TRACE, MSG_DEFAULT_AP, "%s|", defaultAP.ssid.GetAsStdString().c_str());
            const int change = CheckAPChange();
            if (change != AP_UNCHANGED || !CheckConnection()) {
                APD_TRACE(LOG_LEVEL_TRACE, MSG_STOPPED, "%d|", change);
                ReportStopped();
                continue;
            }
            state.SetStage(CAPDetectionParam::STAGE_CHECK_WAIT);
            ITrigger* cut[] = {exitTrigger, interrupt};
            ITrigger* ended = NTriggers::WaitForSomeTriggers(cut, interrupt ? 2 : 1, CHECK_PERIOD_MS);
            // A timeout checks again at once (the wake trigger stays set
            // while awake); the exit trigger is caught at the top.
            if (!ended || ended != interrupt) continue;
        }
        state.SetInterrupt(false);
    }
    APD_TRACE(LOG_LEVEL_TRACE, MSG_DETECTOR_EXIT, "");
}

}  // namespace NAPConnectivityDetector
