#include "CTransactionManager.h"

#include "CServerResource.h"
#include "PendingTrace.h"

WORD CTransactionManager::NewTransactionId() {
    if (++m_lastId == 0) m_lastId = 1;
    return m_lastId;
}

void CTransactionManager::CancelTransaction(WORD id) {
    if (id != 0) m_cancelled.insert(id);
}

bool CTransactionManager::IsTransactionCancelled(WORD id) const { return m_cancelled.count(id) != 0; }

void CTransactionManager::DropAll() { m_cancelled.clear(); }

void CServerRequests::Start(ESrvTransKind kind) {
    // The login, password-retrieval and connect transactions first make the
    // Server Resource give up the call it is making.
    if (kind == SRV_TRANS_LOGIN || kind == SRV_TRANS_PASSWORD || kind == SRV_TRANS_CONNECT)
        CServerResource::GetInstance().CancelCurrentRequest(true);
    PENDING_TRACE(NPendingTrace::MSG_TRANSACTION, "%u|%u|", static_cast<unsigned>(kind),
                  static_cast<unsigned>(m_lastTransId));
}
