#include "CTransactionManager.h"

#include <algorithm>
#include <new>

#include "CAOReqBase.h"
#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CCoreMsg.h"
#include "CServerResource.h"
#include "CTransParamResBase.h"
#include "CTransaction.h"
#include "EngineTrace.h"
#include "ILock.h"

namespace {
constexpr unsigned FILE_STARTER = 52;
constexpr unsigned FILE_MANAGER = 64;
constexpr unsigned FILE_CANCEL_LOGIN = 66;
constexpr unsigned MSG_STARTER_GONE = 629;
constexpr unsigned MSG_CANCEL_LOGIN = 630;
constexpr unsigned MSG_NOTHING_TO_CANCEL = 631;
constexpr unsigned MSG_NEW_ID = 716;
constexpr unsigned MSG_SUBMIT_QUEUED = 717;
constexpr unsigned MSG_START = 718;
constexpr unsigned MSG_START_CANCELLED = 719;
constexpr unsigned MSG_GIVEN_ID_REFUSED = 720;
constexpr unsigned MSG_NO_TRANSACTION = 721;
constexpr unsigned MSG_START_NEXT = 722;
constexpr unsigned MSG_AO_RESPONSE_DROPPED = 723;
constexpr unsigned MSG_RESCUE_TIMER = 724;
constexpr unsigned MSG_RESCUE_TIMER_DROPPED = 725;
constexpr unsigned MSG_RESULT = 726;
constexpr unsigned MSG_CANCEL_RUNNING = 727;
constexpr unsigned MSG_CANCEL_QUEUED = 728;
constexpr unsigned MSG_CANCEL_RECORDED = 729;
constexpr unsigned MSG_DROP_ALL = 730;
constexpr unsigned MSG_STARTED = 731;
constexpr unsigned MSG_RESULT_OTHER = 732;
}  // namespace

CTransactionManager::CTransactionManager()
    : m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CTransactionManager::~CTransactionManager() {
    DropAll();
    delete m_pLock;
}

WORD CTransactionManager::NewTransId() {
    CAutoLock hold(m_pLock);
    m_nextTransId = NextTransId(m_nextTransId);
    // A cancelled id of long ago must not drop the new transaction's result.
    m_cancelledIds.erase(std::remove(m_cancelledIds.begin(), m_cancelledIds.end(), m_nextTransId),
                         m_cancelledIds.end());
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_NEW_ID, "%u|",
                 static_cast<unsigned>(m_nextTransId));
    return m_nextTransId;
}

void CTransactionManager::Submit(CTransParamReqBase* request) {
    if (!request) return;
    if (m_current) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_SUBMIT_QUEUED, "%u|%u|",
                     static_cast<unsigned>(request->m_transId), static_cast<unsigned>(m_queue.size() + 1));
        m_queue.push_back(request);
        return;
    }
    Start(request);
}

void CTransactionManager::Start(CTransParamReqBase* request) {
    if (!request) return;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_START, "%u|",
                 static_cast<unsigned>(request->m_transId));
    if (IsCancelled(request->m_transId)) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_START_CANCELLED, "%u|",
                     static_cast<unsigned>(request->m_transId));
        delete request;
        StartNext();
        return;
    }
    if (request->m_givenTransId != 0) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_ERROR, MSG_GIVEN_ID_REFUSED, "%u|",
                     static_cast<unsigned>(request->m_givenTransId));
        delete request;
        return;
    }
    CTransaction* transaction = request->CreateTransaction();
    if (!transaction) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_ERROR, MSG_NO_TRANSACTION, "%u|",
                     static_cast<unsigned>(request->m_transId));
        delete request;
        return;
    }
    m_current = transaction;
    request->Trace();
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_STARTED, "%u|",
                 static_cast<unsigned>(request->m_transId));
    transaction->Start(request);
}

void CTransactionManager::StartNext() {
    if (m_current || m_queue.empty()) return;
    CTransParamReqBase* next = m_queue.front();
    m_queue.erase(m_queue.begin());
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_START_NEXT, "%u|%u|",
                 static_cast<unsigned>(next->m_transId), static_cast<unsigned>(m_queue.size()));
    Start(next);
}

void CTransactionManager::OnAOResponse(CAOResBase* response) {
    if (!response) return;
    if (m_current && m_current->GetRequest() && m_current->GetRequest()->m_transId == response->m_transId) {
        m_current->HandleAOResponse(response);
        return;
    }
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_WARNING, MSG_AO_RESPONSE_DROPPED, "%u|%u|",
                 response->m_transId, response->m_aoType);
    delete response;
}

void CTransactionManager::OnRescueTimer(WORD transId, DWORD aoType) {
    if (m_current && m_current->GetRequest() && m_current->GetRequest()->m_transId == transId) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_RESCUE_TIMER, "%u|%u|",
                     static_cast<unsigned>(transId), aoType);
        m_current->HandleAOTimeout(aoType);
    } else {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_WARNING, MSG_RESCUE_TIMER_DROPPED, "%u|%u|",
                     static_cast<unsigned>(transId), aoType);
    }
    StartNext();
}

void CTransactionManager::OnTransactionResult(CTransParamResBase* result) {
    if (!result) return;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_RESULT, "%u|%d|",
                 static_cast<unsigned>(result->m_transId), result->m_status);
    // Only the running transaction's result ends it.
    if (m_current && m_current->GetRequest() && m_current->GetRequest()->m_transId == result->m_transId) {
        delete m_current;
        m_current = nullptr;
    } else {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_WARNING, MSG_RESULT_OTHER, "%u|",
                     static_cast<unsigned>(result->m_transId));
    }
    delete result;
    StartNext();
}

bool CTransactionManager::IsCancelled(WORD id) {
    CAutoLock hold(m_pLock);
    auto it = std::find(m_cancelledIds.begin(), m_cancelledIds.end(), id);
    if (it == m_cancelledIds.end()) return false;
    m_cancelledIds.erase(it);
    return true;
}

void CTransactionManager::Cancel(WORD id) {
    if (m_current && m_current->GetRequest() && m_current->GetRequest()->m_transId == id) {
        const bool notPosted = m_current->Cancel();
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_CANCEL_RUNNING, "%u|%u|",
                     static_cast<unsigned>(id), static_cast<unsigned>(notPosted));
        delete m_current;
        m_current = nullptr;
        CCoreMsg::Send(CORE_MSG_NEXT_TRANSACTION, 0, nullptr);
        if (notPosted) return;
    }
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if ((*it)->m_transId != id) continue;
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_CANCEL_QUEUED, "%u|",
                     static_cast<unsigned>(id));
        delete *it;
        m_queue.erase(it);
        return;
    }
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_CANCEL_RECORDED, "%u|",
                 static_cast<unsigned>(id));
    CAutoLock hold(m_pLock);
    if (std::find(m_cancelledIds.begin(), m_cancelledIds.end(), id) == m_cancelledIds.end())
        m_cancelledIds.push_back(id);
}

void CTransactionManager::DropAll() {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_MANAGER, LOG_LEVEL_TRACE, MSG_DROP_ALL, "%u|%u|",
                 static_cast<unsigned>(m_current != nullptr), static_cast<unsigned>(m_queue.size()));
    delete m_current;
    m_current = nullptr;
    for (CTransParamReqBase* r : m_queue) delete r;
    m_queue.clear();
}

CServerRequests::~CServerRequests() {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_STARTER, LOG_LEVEL_TRACE, MSG_STARTER_GONE, "");
}

namespace {
template <class TRequest>
WORD SubmitNew() {
    auto* request = new (std::nothrow) TRequest(0, 0);
    return request ? request->Submit() : 0;
}
}  // namespace

void CServerRequests::StartLoginTransaction(SServerRequestData& data) {
    CServerResource::GetInstance().CancelCurrentRequest(true);
    m_lastTransId = SubmitNew<CSrvTransLoginParamReq>();
    // Cancel-login ends the login transaction started last.
    data.loginTransId = m_lastTransId;
}

void CServerRequests::StartPasswordTransaction() {
    CServerResource::GetInstance().CancelCurrentRequest(true);
    m_lastTransId = SubmitNew<CSrvTransPassParamReq>();
}

void CServerRequests::StartConnectTransaction() {
    CServerResource::GetInstance().CancelCurrentRequest(true);
    m_lastTransId = SubmitNew<CSrvTransConnectParamReq>();
}

void CServerRequests::StartTimerTransaction() { m_lastTransId = SubmitNew<CSrvTransTimerParamReq>(); }

void CServerRequests::TraceCancelLogin(WORD id) {
    if (id != 0)
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CANCEL_LOGIN, LOG_LEVEL_TRACE, MSG_CANCEL_LOGIN, "%u|",
                     static_cast<unsigned>(id));
    else ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_CANCEL_LOGIN, LOG_LEVEL_TRACE, MSG_NOTHING_TO_CANCEL, "");
}
