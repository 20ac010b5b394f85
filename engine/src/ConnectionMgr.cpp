#include "ConnectionMgr.h"

#include "CAPDatabase.h"
#include "CC2AMsg.h"
#include "CC2CAPConReq.h"
#include "CC2CDetectorsStopped.h"
#include "CC2CDisclaimer.h"
#include "CC2CRescueTimerMsg.h"
#include "CClassFactory.h"
#include "CCoreMsg.h"
#include "CDatabaseManager.h"
#include "CDrvResource.h"
#include "CEventsManager.h"
#include "CNetProf.h"
#include "CRuntimeDatabase.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "CTimer.h"
#include "ConnectionMgrTrace.h"
#include "ITrigger.h"
#include "NSystemFunc.h"
#include "NTimeMan.h"
#include "NTriggers.h"
#include "SAPInfo.h"

using namespace NConnectionMgrTrace;

namespace {

// The watchdog restarts a cycle that has made no scan request for this many
// scan periods.
constexpr DWORD WATCHDOG_PERIODS = 10;
// The evaluation's BSSIDs as words (see CDatabaseManager): 0 is none.
constexpr uint64_t AP_PRESENT = 1ull << 48;

DWORD ScanPeriodOfProfile() {
    const CNetProf* profile = CRuntimeDatabase::GetInstance().GetNetworkProfile();
    return profile ? profile->GetScanFrequency() : CNetProf::CORE_SCAN_FREQUENCY;
}

DWORD MaxScanResults() {
    const CNetProf* profile = CRuntimeDatabase::GetInstance().GetNetworkProfile();
    const SHORT most = profile ? profile->GetMaxTopologyResults() : CNetProf::CORE_MAX_TOPOLOGY_RESULTS;
    return most > 0 ? static_cast<DWORD>(most) : static_cast<DWORD>(CNetProf::CORE_MAX_TOPOLOGY_RESULTS);
}

}  // namespace

ConnectionMgr& ConnectionMgr::GetInstance() {
    static ConnectionMgr* instance = new ConnectionMgr;
    return *instance;
}

ConnectionMgr::ConnectionMgr() : CWorkerThread(u"Connection Manager"), m_scanTimerId(INVALID_TIMER_ID) {
    m_pWatchDogGate = dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (m_pWatchDogGate) m_pWatchDogGate->Create(true, false);
    // The watchdog registers under its handle, which is stored only once
    // the thread exists: it waits at the gate until then.
    const uintptr_t handle = NSystemFunc::BeginThread(WatchDogProc, this);
    if (handle != static_cast<uintptr_t>(-1)) m_hWatchDog = handle;
    if (m_pWatchDogGate) m_pWatchDogGate->Set();
}

ConnectionMgr::~ConnectionMgr() { StopScanning(); }

void ConnectionMgr::OnMessage(CCoreMsg* msg) {
    if (!msg) {
        CMGR_TRACE(LOG_LEVEL_ERROR, MSG_NULL_MESSAGE, "");
        return;
    }
    switch (msg->GetMsgType()) {
    case CORE_MSG_TIMER:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_TIMER, "");
        OnTimer(msg);
        break;
    case CORE_MSG_SCAN:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_SCAN, "");
        ScanNow();
        break;
    case CORE_MSG_SCAN_NEXT:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_SCAN_NEXT, "%d|", static_cast<int>(msg->GetStatus()));
        if (msg->GetStatus() == 0) RequestScan(SCAN_TYPE_COLLECT);
        else if (msg->GetStatus() == 1) RequestScan(SCAN_TYPE_START);
        break;
    case CORE_MSG_CONNECT_AUTO:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_CONNECT_AUTO, "");
        OnConnectAuto();
        break;
    case CORE_MSG_MANUAL_MODE:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_MANUAL_MODE, "");
        OnManualMode();
        break;
    case CORE_MSG_CONNECT_AP:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_CONNECT_AP, "");
        OnConnectAPRequest(dynamic_cast<CC2CAPConReq*>(msg));
        break;
    case CORE_MSG_DISCONNECT:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_DISCONNECT, "");
        OnDisconnect();
        break;
    case CORE_MSG_IDLE_MODE:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_IDLE_MODE, "");
        OnIdleMode();
        break;
    case CORE_MSG_RESTART_DRIVER:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_RESTART_DRIVER, "");
        OnRestartDriver();
        break;
    case CORE_MSG_DISCLAIMER_ANSWER:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_DISCLAIMER, "");
        OnDisclaimerAnswer(dynamic_cast<CC2CDisclaimer*>(msg));
        break;
    case CORE_MSG_RESTART_ENGINE:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_RESTART_ENGINE, "");
        OnRestartEngine();
        break;
    case CORE_MSG_DETECTORS_STOPPED:
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ON_DETECTORS_STOPPED, "");
        OnDetectorsStopped(dynamic_cast<CC2CDetectorsStopped*>(msg));
        break;
    default:
        // A type this thread does not handle is deleted without effect.
        break;
    }
    delete msg;
}

std::string ConnectionMgr::BssidText(const CMacAddr& bssid) {
    std::string text;
    bssid.ToStdString(text);
    return text;
}

void ConnectionMgr::PrepareForCommand() {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_PREPARE_FOR_COMMAND, "");
    // Pending before the cycle is stopped: a scan or evaluation that the
    // stop ends already finds the command on its way and holds off, rather
    // than starting an attempt whose own start would clear the stop.
    m_bCommandPending = true;
    StopScanning();
}

void ConnectionMgr::ClearCommandPending() {
    m_bCommandPending = false;
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_COMMAND_CLEARED, "");
}

void ConnectionMgr::RequestScan(EScanType kind) {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_REQUEST_SCAN, "%d|", static_cast<int>(kind));
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    CDrvResource& driver = CDrvResource::GetInstance();
    const WORD stored = runtime.GetDriverStatus();
    const WORD health = driver.GetDriverStatus();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DRIVER_STATUS, "%d|%d|", static_cast<int>(stored), static_cast<int>(health));
    if (stored != health) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_DRIVER_STATUS_CHANGED, "%d|%d|", static_cast<int>(stored),
                   static_cast<int>(health));
        RaiseC2A(C2A_ZuvoStatusChanged, 0);
    }
    runtime.SetDriverStatus(health);
    if (health != 0) {
        // Re-configured before every scan while the stack is unwell; the
        // scan is asked for all the same.
        CMGR_TRACE(LOG_LEVEL_WARNING, MSG_RECONFIGURE, "%d|", static_cast<int>(health));
        driver.Refresh(false);
    }
    m_lastScanTime = NTimeMan::GetMilliSecSinceBoot();
    const WORD status = driver.ScanRequest(MaxScanResults(), kind);
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SCAN_STATUS, "%d|%d|", static_cast<int>(kind), static_cast<int>(status));
    if (kind == SCAN_TYPE_START) ArmScanTimer(status);
    else OnScanRead(status);
}

void ConnectionMgr::ScanNow() {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SCAN_NOW, "");
    StopScanning();
    RequestScan(SCAN_TYPE_COLLECT);
}

void ConnectionMgr::StopScanning() {
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_STOP_SCANNING, "");
    KillScanTimer();
    CDrvResource::GetInstance().StopDriver();
}

void ConnectionMgr::KillScanTimer() {
    // Taken at once, so that of two threads stopping the cycle only one
    // kills the timer, and the invalid id is never killed.
    const int id = m_scanTimerId.exchange(INVALID_TIMER_ID);
    if (id == INVALID_TIMER_ID) {
        CMGR_TRACE(LOG_LEVEL_WARNING, MSG_NO_TIMER, "");
        return;
    }
    CTimer::GetInstance().KillTimer(id);
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_KILL_TIMER, "%d|", id);
}

void ConnectionMgr::ArmScanTimer(WORD scanStatus) {
    if (m_bCommandPending.load()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_COMMAND_PENDING, "%d|", 1);
        return;
    }
    m_scanPeriod = ScanPeriodOfProfile();
    KillScanTimer();
    const int id = CTimer::GetInstance().SetTimer(
        GetIndex(), CC2CRescueTimerMsg::MakeTimerInfo(RESCUE_TIMER_SCAN, 0, 0), m_scanPeriod.load());
    const int previous = m_scanTimerId.exchange(id);
    if (previous != INVALID_TIMER_ID) CMGR_TRACE(LOG_LEVEL_TRACE, MSG_TIMER_ID_CHANGE, "%d|%d|", previous, id);
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ARM_TIMER, "%d|%d|%d|", id, static_cast<int>(RESCUE_TIMER_SCAN),
               static_cast<int>(m_scanPeriod.load()));
    if (id == INVALID_TIMER_ID) CMGR_TRACE(LOG_LEVEL_ERROR, MSG_ARM_TIMER_FAILED, "%d|", static_cast<int>(scanStatus));
    // A command announced while the timer was armed stopped the cycle before
    // the timer existed: no timer stays armed while a command is pending.
    if (m_bCommandPending.load()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_COMMAND_PENDING, "%d|", 1);
        KillScanTimer();
    }
}

void ConnectionMgr::EvaluateAndContinue(bool afterScan) {
    if (m_bCommandPending.load()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_EVALUATE_HELD, "");
        return;
    }
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_EVALUATE, "%d|", afterScan ? 1 : 0);
    m_bRescanNow = false;
    EvaluateConnection(afterScan);
    // A failed or lost connection reads and evaluates again at once.
    const WORD next = m_bRescanNow ? 0 : 1;
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SCAN_NEXT, "%d|", static_cast<int>(next));
    CCoreMsg::SendCmm(CORE_MSG_SCAN_NEXT, next, nullptr);
}

void ConnectionMgr::OnScanRead(WORD status) {
    if (status != 0) CMGR_TRACE(LOG_LEVEL_ERROR, MSG_SCAN_READ_FAILED, "%d|", static_cast<int>(status));
    EvaluateAndContinue(true);
    if (!m_bServerConnectSent) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_FIRST_SERVER_CONNECT, "");
        m_bServerConnectSent = true;
        CCoreMsg::Send(CORE_MSG_SERVER_CONNECT, 0, nullptr);
    }
}

void ConnectionMgr::OnTimer(CCoreMsg* msg) {
    auto* timer = dynamic_cast<CC2CRescueTimerMsg*>(msg);
    if (!timer) {
        CMGR_TRACE(LOG_LEVEL_ERROR, MSG_NULL_PAYLOAD, "");
        return;
    }
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_TIMER_MESSAGE, "%d|%d|", static_cast<int>(timer->GetTimerType()),
               static_cast<int>(timer->GetEventID()));
    if (timer->GetTimerType() == RESCUE_TIMER_SCAN) OnScanTimer(timer->GetEventID());
}

void ConnectionMgr::OnScanTimer(DWORD id) {
    if (m_bCommandPending.load()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_COMMAND_PENDING, "%d|", 0);
        return;
    }
    int armed = static_cast<int>(id);
    if (!m_scanTimerId.compare_exchange_strong(armed, INVALID_TIMER_ID)) {
        // A timer replaced or killed after it had fired.
        CMGR_TRACE(LOG_LEVEL_ERROR, MSG_STALE_TIMER, "%d|%d|", static_cast<int>(id), armed);
        return;
    }
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_SCAN_TIMER, "%d|", static_cast<int>(id));
    ScanNow();
}

SAPInfo* ConnectionMgr::DisconnectRetryAP() const {
    const uint64_t key = m_disconnectRetryAP.load();
    if (!key) return nullptr;
    return CAPDatabase::GetInstance().GetAPByMacAddr(CMacAddr(key & (AP_PRESENT - 1)), false);
}

void ConnectionMgr::SetDisconnectRetryAP(const SAPInfo* ap) {
    m_disconnectRetryAP = ap ? AP_PRESENT | ap->MacAddress().GetAsUINT64() : 0;
}

void ConnectionMgr::EvaluateConnection(bool afterScan) {
    CDatabaseManager& modes = CDatabaseManager::GetInstance();
    SAPInfo* defaultAP = modes.GetDefaultAP();
    const CMacAddr d = defaultAP ? defaultAP->MacAddress() : CMacAddr();
    CMacAddr c;
    CDrvResource::GetInstance().GetAPBSsid(c);
    const bool disconnected = modes.IsDisconnectedMode();
    const bool everSet = modes.IsSetDefaultAP();
    const uint64_t retryKey = m_disconnectRetryAP.load();
    const CMacAddr r = retryKey ? CMacAddr(retryKey & (AP_PRESENT - 1)) : CMacAddr();
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_EVALUATION_INPUTS, "%d|%d|%d|", defaultAP ? 1 : 0, disconnected ? 1 : 0,
               everSet ? 1 : 0);
    CMGR_TRACE(LOG_LEVEL_TRACE, MSG_EVALUATION_BSSIDS, "%s|%s|%s|", BssidText(d).c_str(), BssidText(c).c_str(),
               BssidText(r).c_str());

    // The first rule that matches decides.
    if (modes.IsIdleMode() && afterScan && !everSet && !modes.IsWaitToUserInput() && !c.IsEmpty()) {
        // Idle from the start, with the adapter already on a network (the
        // engine restarted under a connection, or the system joined one):
        // idle holds off the engine's own joins, but the connection the
        // machine has is taken up, as the engine's state must say what the
        // machine is on. Taken up, the engine is in manual mode on it.
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RULE_ADOPT, "");
        AdoptDriverConnection();
        const bool left = !modes.IsIdleMode();
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_ADOPT_IN_IDLE, "%d|", left ? 1 : 0);
        // Taking up the connection left idle mode without telling anyone.
        if (left) RaiseC2A(C2A_ConnectionModeChanged, 0);
    } else if (modes.IsIdleMode()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RULE_IDLE, "");
    } else if (defaultAP && d != c && c.IsEmpty()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RULE_LOST, "");
        OnConnectionLost();
        ChooseAndConnect();
    } else if (disconnected && r == c && !c.IsEmpty()) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RULE_DISCONNECT_AGAIN, "");
        DisconnectAP(true);
    } else if (afterScan && !defaultAP && !disconnected && everSet) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RULE_CHOOSE, "%d|", 4);
        ChooseAndConnect();
    } else if (afterScan && d != c) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RULE_ADOPT, "");
        AdoptDriverConnection();
    } else if (disconnected) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RULE_DROP, "");
        DropDefaultAP();
    } else if (defaultAP) {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RULE_CHECK_MANUAL, "");
        CheckManualAP();
    } else {
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_RULE_CHOOSE, "%d|", 8);
        ChooseAndConnect();
    }
}

void ConnectionMgr::WatchDogProc(void* self) { static_cast<ConnectionMgr*>(self)->WatchDog(); }

void ConnectionMgr::WatchDog() {
    if (m_pWatchDogGate) NTriggers::WaitForTrigger(m_pWatchDogGate, INFINITE);
    const unsigned key = static_cast<unsigned>(m_hWatchDog.load());
    constexpr const WCHAR* THREAD_NAME = u"ConnectionMgr ScanWatchDogThread";
    CThreadNamer::SetCurrentThreadName(THREAD_NAME);
    CThreadsMan& threads = CThreadsMan::GetInstance();
    threads.AddThread(key, THREAD_NAME);
    ITrigger* exitTrigger = threads.GetExitTrigger();
    for (;;) {
        // The period in force when the wait begins.
        const DWORD limit = WATCHDOG_PERIODS * m_scanPeriod.load();
        CMGR_TRACE(LOG_LEVEL_TRACE, MSG_WATCHDOG_WAIT, "%d|", static_cast<int>(limit));
        if (!exitTrigger || NTriggers::WaitForTrigger(exitTrigger, limit)) break;
        const DWORD since = NTimeMan::GetMilliSecSinceBoot() - m_lastScanTime.load();
        if (since > limit && !m_bCommandPending.load()) {
            CMGR_TRACE(LOG_LEVEL_ERROR, MSG_WATCHDOG_SCAN, "%u|", static_cast<unsigned>(since));
            CCoreMsg::SendCmm(CORE_MSG_SCAN, 0, nullptr);
        }
    }
    threads.ThreadExitting(key);
}
