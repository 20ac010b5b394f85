// The records of the server transaction layer: requests, results, AO
// requests and responses, and the AO cancellation message.
#include <new>

#include "CAOReqBase.h"
#include "CC2CCancelAOMsg.h"
#include "CCoreMsg.h"
#include "CTransParamReqBase.h"
#include "CTransParamResBase.h"
#include "CTransaction.h"
#include "CZuvoClientManager.h"
#include "EngineTrace.h"

namespace {
constexpr unsigned FILE_AO_RESPONSE = 27;
constexpr unsigned FILE_TRANSACTION_RESULT = 65;
constexpr unsigned MSG_AO_RESPONSE = 86;
constexpr unsigned MSG_TRANSACTION_RESULT = 739;
}  // namespace

CTransParamReqBase::~CTransParamReqBase() = default;

// The base writes no record of its own: only requests with something to
// say would (none of the server transactions' do).
void CTransParamReqBase::Trace() const {}

CTransaction* CSrvTransReqBase::CreateTransaction() { return new (std::nothrow) CServerRequestTransaction; }

WORD CSrvTransReqBase::Submit() {
    if (m_givenTransId != 0) {
        m_transId = static_cast<uint16_t>(m_givenTransId);
        return m_transId;
    }
    m_transId = CZuvoClientManager::GetInstance().AssignTransactionId(0);
    const WORD id = m_transId;
    // From here the request belongs to the message (and then to the layer).
    CCoreMsg::Send(CORE_MSG_TRANSACTION_REQUEST, 0, this);
    return id;
}

CTransParamResBase::~CTransParamResBase() = default;

void CTransParamResBase::Trace() const {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_TRANSACTION_RESULT, LOG_LEVEL_TRACE, MSG_TRANSACTION_RESULT, "%u|",
                 static_cast<unsigned>(static_cast<uint16_t>(m_status)));
}

CAOReqBase::~CAOReqBase() = default;

CAOResBase::~CAOResBase() = default;

void CAOResBase::Trace() const {
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_AO_RESPONSE, LOG_LEVEL_TRACE, MSG_AO_RESPONSE, "%u|",
                 static_cast<unsigned>(m_status));
}

CC2CCancelAOMsg::CC2CCancelAOMsg(int32_t transId, int32_t aoType)
    : CCoreMsg(CORE_MSG_CANCEL_AO, 0, nullptr), m_transId(transId), m_aoType(aoType) {}
CC2CCancelAOMsg::CC2CCancelAOMsg(const CC2CCancelAOMsg& other) = default;
CC2CCancelAOMsg::~CC2CCancelAOMsg() = default;
