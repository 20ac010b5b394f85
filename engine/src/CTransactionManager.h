// The server transaction layer of the client manager: exactly one
// transaction runs at a time, the others wait in arrival order; 16-bit
// transaction ids; the ids of cancelled transactions whose late requests or
// results are to be dropped. Everything but NewTransId runs on the client
// manager's thread.
#pragma once

#include <vector>

#include "CTransParamReqBase.h"
#include "platform/WinTypes.h"

class CAOResBase;
class CTransaction;
class CTransParamResBase;
class ILock;

class CTransactionManager {
public:
    CTransactionManager();
    ~CTransactionManager();
    CTransactionManager(const CTransactionManager&) = delete;
    CTransactionManager& operator=(const CTransactionManager&) = delete;

    // The next id: 2 first, 1 after 65535, never 0. Any thread. An id handed
    // out again is no longer a cancelled one.
    WORD NewTransId();
    // The id after `last` (the step NewTransId takes).
    static WORD NextTransId(WORD last) { return last == 0xFFFF ? 1 : static_cast<WORD>(last + 1); }

    // Takes the request: queued behind a running transaction, else started.
    void Submit(CTransParamReqBase* request);
    void Start(CTransParamReqBase* request);
    void StartNext();
    // Takes the response: to the running transaction when it is its, else deleted.
    void OnAOResponse(CAOResBase* response);
    void OnRescueTimer(WORD transId, DWORD aoType);
    // Takes the result (deleted); the running transaction ends, the next starts.
    void OnTransactionResult(CTransParamResBase* result);
    // True (consuming the entry) when the id was cancelled.
    bool IsCancelled(WORD id);
    void Cancel(WORD id);
    // Engine termination: the running transaction and the queue are dropped.
    void DropAll();

    // For tests and traces.
    bool IsRunning() const { return m_current != nullptr; }
    size_t QueuedCount() const { return m_queue.size(); }
    size_t CancelledCount() const { return m_cancelledIds.size(); }

private:
    CTransaction* m_current = nullptr;
    std::vector<CTransParamReqBase*> m_queue;
    std::vector<WORD> m_cancelledIds;
    ILock* m_pLock;
    WORD m_nextTransId = 1;
};

// The client manager's server data: the login transaction that cancel-login
// ends (the one the starter started last).
struct SServerRequestData {
    WORD loginTransId = 0;
};

// The starters of server transactions (client manager thread).
class CServerRequests {
public:
    ~CServerRequests();
    // The login, password-retrieval and connect transactions first make the
    // Server Resource abandon the call it is making.
    void StartLoginTransaction(SServerRequestData& data);
    void StartPasswordTransaction();
    void StartConnectTransaction();
    void StartTimerTransaction();
    // Cancel-login's record: the login transaction it ends, or that there is none.
    static void TraceCancelLogin(WORD id);
    WORD GetLastTransId() const { return m_lastTransId; }
    void ResetLastTransId() { m_lastTransId = 0; }

private:
    WORD m_lastTransId = 0;
};
