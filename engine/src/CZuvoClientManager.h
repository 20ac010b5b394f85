// The engine's default worker thread ("Zuvo Client Manager", router index 0):
// owns the router, starts the other workers and the two detector threads,
// and handles the messages of the server transactions, the login, tracing
// and the service's power events. A process-wide object, made on first use
// and never destroyed (threads that are never killed may still post to it).
#pragma once

#include "CCoreMsgRouter.h"
#include "CDetectorThreadStarters.h"
#include "CTransactionManager.h"
#include "CWorkerThread.h"
#include "NEngineExports.h"

class CCoreInit;

class CZuvoClientManager : public CWorkerThread {
public:
    static CZuvoClientManager& GetInstance();

    // The start-up work of LoadCore.
    ECinitStatus Init(CCoreInit& init);
    // The termination work of TerminateEngine: the router closed, the timers
    // killed, the transactions dropped, the driver prepared for closing.
    bool Shutdown();
    // After Shutdown: waits (at most the stop's time) for both detector
    // threads to leave, then deletes the driver object; false, leaving it
    // alive, when one has not left or a call is still inside it.
    bool ReleaseDriver();
    // id when it is not 0, else a new transaction id.
    WORD AssignTransactionId(WORD id);
    void CancelTransaction(WORD id);
    // The server transaction layer (client manager thread; for tests).
    CTransactionManager& GetTransactions() { return m_transactions; }
    void OnMessage(CCoreMsg* msg) override;

    // Reads the adapters' counters and records the end of the session.
    static void TerminationEvent();

    CCoreMsgRouter& GetRouter() { return m_router; }

private:
    CZuvoClientManager();
    ~CZuvoClientManager() override;

    void StartTransaction(ESrvTransKind kind);
    void CancelLogin();

    CCoreMsgRouter m_router;
    CTransactionManager m_transactions;
    SServerRequestData m_serverData;
    CServerRequests m_serverRequests;
    CAPDetectThreadStarter m_apDetectStarter;
    CHttpHandlerThreadStarter m_httpHandlerStarter;
};
