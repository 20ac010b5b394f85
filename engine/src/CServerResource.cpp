#include "CServerResource.h"

#include <new>

#include "CAOReqBase.h"
#include "CcmpFormat.h"
#include "CC2ACCMPReportMsg.h"
#include "CC2AServerResReportMsg.h"
#include "CC2CSrvResLoginEvt.h"
#include "CClassFactory.h"
#include "CCommonDBman.h"
#include "CCoreMsg.h"
#include "CCoreMsgRouter.h"
#include "CEventsManager.h"
#include "CRuntimeDatabase.h"
#include "CTimer.h"
#include "CTrigger.h"
#include "EngineTrace.h"
#include "ILock.h"
#include "ITrigger.h"

namespace {
constexpr unsigned FILE_ID = 55;
constexpr unsigned MSG_MESSAGE = 637;
constexpr unsigned MSG_AO_REQUEST = 638;
constexpr unsigned MSG_PASSWORD_BUSY = 639;
constexpr unsigned MSG_LOGIN_AO = 641;
constexpr unsigned MSG_RESET_TIMER = 643;
constexpr unsigned MSG_RESET_CALL = 644;
constexpr unsigned MSG_RESET_RETRIES = 645;
constexpr unsigned MSG_CANCEL_AO = 662;
constexpr unsigned MSG_PENDING_FLAG = 664;
constexpr unsigned MSG_LOGIN_FLAG = 665;
constexpr unsigned MSG_AO_RESPONSE_LOST = 9962;  // "%u|%u|": the answer could not be posted
}  // namespace

CServerResource& CServerResource::GetInstance() {
    static CServerResource* instance = new CServerResource;
    return *instance;
}

CServerResource::CServerResource()
    : CWorkerThread(u"Server Resource"),
      m_timerId(INVALID_TIMER_ID),
      m_port(CCommonDBman::GetInstance().GetCommEngSrvPort()),
      m_pCancelEvent(dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger))),
      m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))),
      m_postTimeLimitMs(AO_SERVER_TIMEOUT_MS) {
    if (m_pCancelEvent) {
        m_pCancelEvent->Create(true, false);
        m_pCancelEvent->Reset();
    }
    ReadDebugValues();
}

CServerResource::~CServerResource() {
    if (m_bReleased) return;
    m_bReleased = true;
    delete m_pCancelEvent;
    delete m_pLock;
    delete[] m_payload;
    delete[] m_reply;
}

void CServerResource::OnMessage(CCoreMsg* msg) {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_MESSAGE, "%d|", static_cast<int>(msg->GetMsgType()));
    switch (msg->GetMsgType()) {
    case CORE_MSG_AO_REQUEST: HandleAORequest(static_cast<CAOReqBase*>(msg->GetParam())); break;
    case CORE_MSG_CANCEL_AO:
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_CANCEL_AO, "%d|%d|",
                     static_cast<int>(m_state.load()), static_cast<int>(m_rxHeader.GetType()));
        // Only a CCMP call left unfinished has an exchange to end.
        if (m_state.load() == 0) EndExchange(2);
        break;
    case CORE_MSG_TIMER:
        m_timerId = INVALID_TIMER_ID;
        if (m_timerKind == 0) ScheduleStep();
        break;
    case CORE_MSG_FORCE_TOPOLOGY: ForceTopology(); break;
    default: break;
    }
    delete msg;
}

void CServerResource::CancelCurrentRequest(bool cancel) {
    std::lock_guard<std::mutex> hold(m_cancelLock);
    m_bCancelRequested = cancel;
    // The event the retry loop polls is set before the post is aborted: the
    // Server Resource's thread sees the aborted post at once and would
    // otherwise spend every retry of the step (each refused by the flag) and
    // end the abandoned exchange as a server failure, the login dropped.
    if (m_pCancelEvent) {
        if (cancel) m_pCancelEvent->Set();
        else m_pCancelEvent->Reset();
    }
    CancelCurrentCall();
}

void CServerResource::EndCancel() {
    std::lock_guard<std::mutex> hold(m_cancelLock);
    m_bCancelRequested = false;
    if (m_pCancelEvent) m_pCancelEvent->Reset();
}

HANDLE CServerResource::CancelHandle() const {
    auto* trigger = dynamic_cast<CTrigger*>(m_pCancelEvent);
    return trigger ? static_cast<HANDLE>(*trigger) : nullptr;
}

void CServerResource::HandleAORequest(CAOReqBase* ao) {
    if (!ao) return;
    // Allocated before the exchange, so that no exchange ends without its answer.
    auto* response = new (std::nothrow) SAOServerRes(ao->m_aoType, ao->m_transId);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_AO_REQUEST, "%u|%u|%d|",
                 static_cast<unsigned>(CRuntimeDatabase::GetInstance().IsSCMLoginFlag()),
                 static_cast<unsigned>(ao->m_transId), static_cast<int>(ao->m_aoType));
    RaiseServerResReport(SRV_RES_REPORT_AO_REQUEST, ao->m_aoType - 10);
    CancelCurrentRequest(false);
    switch (ao->m_aoType) {
    case AO_SERVER_CONNECT:
        m_bTopologyForced = true;
        ResetExchange();
        ConnectStep();
        break;
    case AO_SERVER_AP_REGISTRATION:
        m_bTopologyForced = true;
        ResetExchange();
        break;
    case AO_SERVER_LOGIN:
        m_bTopologyForced = true;
        ResetExchange();
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_LOGIN_AO, "");
        SetLoginFlag(false);
        StartLogin();
        break;
    case AO_SERVER_PASSWORD: PasswordStep(); break;
    default: break;  // the timer AO, and any other type: answered without an exchange
    }
    const uint32_t aoType = ao->m_aoType;
    const uint32_t transId = ao->m_transId;
    if (response && aoType >= AO_TYPE_FIRST_TIMED && aoType <= AO_TYPE_LAST_TIMED) {
        CCoreMsg* msg = new (std::nothrow) CCoreMsg(CORE_MSG_AO_RESPONSE, 0, response);
        if (msg) {
            msg->Send(CCoreMsg::DEFAULT_THREAD_INDEX);
            response = nullptr;
        }
    }
    if (response) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_ERROR, MSG_AO_RESPONSE_LOST, "%u|%u|", transId, aoType);
        delete response;
    }
    delete ao;
}

void CServerResource::ResetExchange() {
    KillScheduleTimer();
    if (m_state.load() != 1) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_RESET_CALL, "%u|",
                     static_cast<unsigned>(m_rxHeader.GetType()));
        RaiseServerResReport(SRV_RES_REPORT_AO_CANCELLED_CALL, 0);
        RaiseCcmpReport(REPORT_STATE_CANCELED, m_rxHeader.GetType(), 0, 0, 0, true);
        m_state = 1;
    }
    ClearRetryCount();
}

// A step's retries left over when an exchange ends or the schedule is armed
// again mean a step was cut short: worth a warning.
void CServerResource::ClearRetryCount() {
    if (m_retryCount != 0)
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_WARNING, MSG_RESET_RETRIES, "%d|", m_retryCount);
    m_retryCount = 0;
}

void CServerResource::KillScheduleTimer() {
    if (m_timerId == INVALID_TIMER_ID) return;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_RESET_TIMER, "%d|", m_timerId);
    CTimer::GetInstance().KillTimer(m_timerId);
    m_timerId = INVALID_TIMER_ID;
}

void CServerResource::RaiseServerResReport(EServerResReport kind, DWORD value) {
    auto* msg = new (std::nothrow) CC2AServerResReportMsg(static_cast<EServerResReportType>(kind));
    if (!msg) return;
    msg->m_report.SetData(value);
    RaiseC2AMsg(msg);
}

void CServerResource::RaiseCcmpReport(uint8_t state, DWORD id, DWORD dataSize, DWORD expectedLen, WORD result,
                                      bool cookie) {
    auto* msg = new (std::nothrow) CC2ACCMPReportMsg(static_cast<EReportState>(state));
    if (!msg) return;
    msg->m_report.SetID(id);
    msg->m_report.SetDataSize(dataSize);
    msg->m_report.SetExpectedLen(expectedLen);
    msg->m_report.SetResult(result);
    msg->m_report.SetReceivedCookie(cookie ? m_cookie : nullptr);
    RaiseC2AMsg(msg);
}

void CServerResource::SetLoginFlag(bool on) {
    CRuntimeDatabase& runtime = CRuntimeDatabase::GetInstance();
    const bool old = runtime.IsSCMLoginFlag();
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_LOGIN_FLAG, "%u|%u|", static_cast<unsigned>(old),
                 static_cast<unsigned>(on));
    if (old != on) RaiseServerResReport(SRV_RES_REPORT_LOGIN_FLAG, on ? 1 : 0);
    runtime.SetSCMLoginFlag(on);
    if (!on) m_bTopologyForced = false;
}

void CServerResource::SetPasswordPending(bool on) {
    const bool old = m_bPasswordPending.load();
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_PENDING_FLAG, "%u|%u|", static_cast<unsigned>(old),
                 static_cast<unsigned>(on));
    if (old != on) RaiseServerResReport(SRV_RES_REPORT_PASSWORD_PENDING, on ? 1 : 0);
    m_bPasswordPending = on;
}

void CServerResource::ReportPasswordResult(WORD status) {
    RaiseC2A(C2A_PassRetRes, status);
    SetPasswordPending(false);
}

void CServerResource::PostLoginResult(WORD status) {
    if (auto* msg = new (std::nothrow) CC2CSrvResLoginEvt(0, status)) msg->Send(CCoreMsg::DEFAULT_THREAD_INDEX);
}

void CServerResource::PasswordStep() {
    if (m_bPasswordPending.load()) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_PASSWORD_BUSY, "");
        return;
    }
    SetPasswordPending(true);
    // Not logged in: the retrieval stays pending until a schedule step does it.
    if (!CRuntimeDatabase::GetInstance().IsSCMLoginFlag() || m_state.load() != 1) return;
    KillScheduleTimer();
    const bool ok = SendWithRetries(NCcmp::CCMP_TYPE_PASSWORD_RETRIEVAL);
    EndExchange(ok ? 0 : 1);
    ScheduleStep();
}
