// The server transaction layer of the client manager: one transaction at a
// time, a queue, 16-bit transaction ids and the ids of cancelled
// transactions. Until the transactions exist it hands out ids, remembers
// cancellations and traces the requests it is given.
#pragma once

#include <set>

#include "platform/WinTypes.h"

// What a server transaction does.
enum ESrvTransKind : int32_t {
    SRV_TRANS_CONNECT = 0,
    SRV_TRANS_LOGIN = 1,
    SRV_TRANS_AP_REGISTRATION = 2,
    SRV_TRANS_PASSWORD = 3,
    SRV_TRANS_TIMER = 4,
};

class CTransactionManager {
public:
    // A new transaction id; never 0.
    WORD NewTransactionId();
    void CancelTransaction(WORD id);
    bool IsTransactionCancelled(WORD id) const;
    // Engine termination: every transaction is dropped.
    void DropAll();

private:
    WORD m_lastId = 0;
    std::set<WORD> m_cancelled;
};

// The copies of the pending login and password-retrieval requests and the
// related server state.
struct SServerRequestData {
    WORD loginTransId = 0;
    bool loginPending = false;
    bool passwordPending = false;
};

// Turns the client manager's server messages into transaction requests;
// holds the id of the transaction it started last.
class CServerRequests {
public:
    void Start(ESrvTransKind kind);
    WORD GetLastTransId() const { return m_lastTransId; }
    void ResetLastTransId() { m_lastTransId = 0; }

private:
    WORD m_lastTransId = 0;
};
