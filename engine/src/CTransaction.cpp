#include "CTransaction.h"

#include <chrono>
#include <new>
#include <thread>

#include "CAOReqBase.h"
#include "CAutoLock.h"
#include "CC2CCancelAOMsg.h"
#include "CC2CRescueTimerMsg.h"
#include "CClassFactory.h"
#include "CCoreMsg.h"
#include "CCoreMsgRouter.h"
#include "CServerResource.h"
#include "CTimer.h"
#include "CTransParamReqBase.h"
#include "CTransParamResBase.h"
#include "EngineTrace.h"
#include "ILock.h"

namespace {
constexpr unsigned FILE_SERVER_TRANSACTION = 53;
constexpr unsigned FILE_TRANSACTION = 63;
constexpr unsigned MSG_SRV_CANCEL = 632;
constexpr unsigned MSG_SRV_TIMEOUT = 633;
constexpr unsigned MSG_SRV_RESPONSE = 634;
constexpr unsigned MSG_CANCEL_AO = 709;
constexpr unsigned MSG_SEND_AO = 710;
constexpr unsigned MSG_DELIVER = 711;
constexpr unsigned MSG_RESULT_POSTED = 712;
constexpr unsigned MSG_AO_RESPONSE = 713;
constexpr unsigned MSG_UNKNOWN_AO = 714;
constexpr unsigned MSG_CANCEL = 715;
}  // namespace

CTransaction::CTransaction() : m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CTransaction::~CTransaction() {
    delete m_pLock;
    delete m_request;
    m_activeAOs.clear();
}

void CTransaction::SendAO(uint32_t threadIndex, CAOReqBase* ao) {
    CAutoLock hold(m_pLock);
    if (m_bClosed || !ao) {
        delete ao;
        return;
    }
    int32_t timerId = 0;
    if (ao->m_timeoutMs != 0 && ao->m_aoType >= AO_TYPE_FIRST_TIMED && ao->m_aoType <= AO_TYPE_LAST_TIMED) {
        timerId = CTimer::GetInstance().SetTimer(
            CCoreMsgRouter::CLIENT_MANAGER_INDEX,
            CC2CRescueTimerMsg::MakeTimerInfo(RESCUE_TIMER_TRANSACTION, ao->m_transId, static_cast<BYTE>(ao->m_aoType)),
            ao->m_timeoutMs);
    }
    m_activeAOs[ao->m_aoType] = {timerId, threadIndex};
    m_currentAO = ao->m_aoType;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TRANSACTION, LOG_LEVEL_TRACE, MSG_SEND_AO, "%u|%u|%u|%d|",
                 static_cast<unsigned>(ao->m_transId), ao->m_aoType, threadIndex, timerId);
    if (threadIndex == 0) {
        delete ao;
        return;
    }
    CCoreMsg* msg = new (std::nothrow) CCoreMsg(CORE_MSG_AO_REQUEST, 0, ao);
    if (!msg) {
        delete ao;
        return;
    }
    msg->Send(threadIndex);
}

void CTransaction::CancelAO(uint32_t aoType, bool killTimer) {
    CAutoLock hold(m_pLock);
    if (m_bClosed) return;
    auto it = m_activeAOs.find(aoType);
    if (it == m_activeAOs.end()) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TRANSACTION, LOG_LEVEL_ERROR, MSG_UNKNOWN_AO, "%u|", aoType);
        return;
    }
    if (killTimer && it->second.first != 0 && it->second.first != INVALID_TIMER_ID)
        CTimer::GetInstance().KillTimer(it->second.first);
    it->second.first = INVALID_TIMER_ID;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TRANSACTION, LOG_LEVEL_TRACE, MSG_CANCEL_AO, "%u|%u|",
                 static_cast<unsigned>(m_request ? m_request->m_transId : 0), aoType);
    if (auto* msg = new (std::nothrow)
            CC2CCancelAOMsg(m_request ? m_request->m_transId : 0, static_cast<int32_t>(aoType)))
        msg->Send(it->second.second);
}

void CTransaction::HandleAOResponse(CAOResBase* response) {
    CAutoLock hold(m_pLock);
    if (!m_bClosed && response) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TRANSACTION, LOG_LEVEL_TRACE, MSG_AO_RESPONSE, "%u|%u|",
                     response->m_transId, response->m_aoType);
        auto it = m_activeAOs.find(response->m_aoType);
        if (it != m_activeAOs.end()) {
            if (it->second.first != 0 && it->second.first != INVALID_TIMER_ID)
                CTimer::GetInstance().KillTimer(it->second.first);
            it->second.first = INVALID_TIMER_ID;
        }
        OnAOResponse(response);
    }
    delete response;
}

void CTransaction::HandleAOTimeout(uint32_t aoType) {
    CAutoLock hold(m_pLock);
    if (m_bClosed) return;
    if (m_activeAOs.count(aoType)) OnAOTimeout(aoType);
    else ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TRANSACTION, LOG_LEVEL_ERROR, MSG_UNKNOWN_AO, "%u|", aoType);
}

void CTransaction::Deliver(CTransParamResBase* result) {
    CAutoLock hold(m_pLock);
    if (m_bClosed || !result || !m_request) {
        delete result;
        return;
    }
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TRANSACTION, LOG_LEVEL_TRACE, MSG_DELIVER, "%d|%u|", result->m_status,
                 static_cast<unsigned>(m_request->m_retries));
    if (result->m_status != 0 && m_request->m_retries != 0) {
        m_currentAO = 0;
        if (m_request->m_retryDelayMs != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_request->m_retryDelayMs));
        --m_request->m_retries;
        delete result;
        Start(m_request);
        return;
    }
    result->m_transId = m_request->m_transId;
    result->m_userValue = m_request->m_userValue;
    result->m_userData = static_cast<uint8_t>(m_request->m_userData & 0xFF);
    result->Trace();
    m_currentAO = 0;
    m_bDone = true;
    if (result->m_origin != 0) {
        delete result;
        return;
    }
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TRANSACTION, LOG_LEVEL_TRACE, MSG_RESULT_POSTED, "%u|",
                 static_cast<unsigned>(result->m_transId));
    CCoreMsg::Send(CORE_MSG_TRANSACTION_RESULT, 0, result);
}

bool CTransaction::Cancel() {
    CAutoLock hold(m_pLock);
    if (m_bClosed) return false;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TRANSACTION, LOG_LEVEL_TRACE, MSG_CANCEL, "%u|%u|",
                 static_cast<unsigned>(m_request ? m_request->m_transId : 0), m_currentAO);
    if (m_currentAO != 0) CancelAO(m_currentAO, true);
    m_bClosed = true;
    return !m_bDone;
}

void CServerRequestTransaction::Start(CTransParamReqBase* request) {
    CAutoLock hold(m_pLock);
    if (m_bClosed) return;
    m_request = request;
    auto* r = dynamic_cast<CSrvTransReqBase*>(request);
    if (!r) return;
    CAOReqBase* ao = nullptr;
    switch (r->m_kind) {
    case SRV_TRANS_CONNECT: ao = new (std::nothrow) SAOServerReqConnect(r->m_transId, AO_SERVER_TIMEOUT_MS); break;
    case SRV_TRANS_LOGIN: ao = new (std::nothrow) SAOServerReqLogin(r->m_transId, AO_SERVER_TIMEOUT_MS); break;
    case SRV_TRANS_AP_REGISTRATION:
        ao = new (std::nothrow) SAOServerReqAPReg(r->m_transId, AO_SERVER_TIMEOUT_MS);
        break;
    case SRV_TRANS_PASSWORD: ao = new (std::nothrow) SAOServerReqPassword(r->m_transId, AO_SERVER_TIMEOUT_MS); break;
    case SRV_TRANS_TIMER: ao = new (std::nothrow) SAOServerTimer(r->m_transId, AO_SERVER_TIMEOUT_MS); break;
    default: break;
    }
    if (ao) SendAO(CCoreMsgRouter::SERVER_RESOURCE_INDEX, ao);
}

void CServerRequestTransaction::OnAOResponse(CAOResBase* response) {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SERVER_TRANSACTION, LOG_LEVEL_TRACE, MSG_SRV_RESPONSE, "%u|",
                 static_cast<unsigned>(response->m_status));
    if (auto* result = new (std::nothrow) CSrvTransParamRes(response->m_status)) Deliver(result);
}

void CServerRequestTransaction::OnAOTimeout(uint32_t aoType) {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SERVER_TRANSACTION, LOG_LEVEL_WARNING, MSG_SRV_TIMEOUT, "%d|%d|",
                 static_cast<int>(m_request ? m_request->m_transId : 0), static_cast<int>(aoType));
    CServerResource::GetInstance().CancelCurrentRequest(true);
    if (m_currentAO != 0) CancelAO(m_currentAO, false);
}

bool CServerRequestTransaction::Cancel() {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_SERVER_TRANSACTION, LOG_LEVEL_TRACE, MSG_SRV_CANCEL, "%u|",
                 static_cast<unsigned>(m_request ? m_request->m_transId : 0));
    return CTransaction::Cancel();
}
