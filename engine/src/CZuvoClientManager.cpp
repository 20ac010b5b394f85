#include "CZuvoClientManager.h"

#include "CAOReqBase.h"
#include "CAPDatabase.h"
#include "CC2AMsg.h"
#include "CC2CRescueTimerMsg.h"
#include "CCommonDBman.h"
#include "CCoreInit.h"
#include "CCoreMsg.h"
#include "CDatabaseManager.h"
#include "CDrvResource.h"
#include "CEventsManager.h"
#include "CGuiCoreAPI.h"
#include "CLogger.h"
#include "CMeasurementParams.h"
#include "CMeasurementSession.h"
#include "CRuntimeDatabase.h"
#include "CServerResource.h"
#include "CThreadsMan.h"
#include "CTimer.h"
#include "CTransParamResBase.h"
#include "ConnectionMgr.h"
#include "EngineTrace.h"

namespace {
constexpr unsigned FILE_ID = NEngineTrace::FILE_CLIENT_MANAGER;
constexpr unsigned MSG_DRIVER_CONFIGURED = 149;
constexpr unsigned MSG_DRIVER_NOT_CONFIGURED = 150;
constexpr unsigned MSG_LOGS_SWITCHED = 151;
constexpr unsigned MSG_RESUME = 152;
constexpr unsigned MSG_TIMER = 153;
constexpr unsigned MSG_TRANSACTION_RESULT = 154;
}  // namespace

CZuvoClientManager& CZuvoClientManager::GetInstance() {
    static CZuvoClientManager* instance = new CZuvoClientManager;
    return *instance;
}

CZuvoClientManager::CZuvoClientManager() : CWorkerThread(u"Zuvo Client Manager") {}

CZuvoClientManager::~CZuvoClientManager() = default;

ECinitStatus CZuvoClientManager::Init(CCoreInit& init) {
    // A cache that cannot be loaded does not stop the start.
    CAPDatabase::GetInstance().Config();
    CRuntimeDatabase::GetInstance().Config(init);
    m_serverRequests.ResetLastTransId();
    CTimer::GetInstance().ResetTimerIds();
    Start();
    m_apDetectStarter.Start();
    m_httpHandlerStarter.Start();
    CServerResource& serverResource = CServerResource::GetInstance();
    serverResource.Start();

    ECinitStatus status = ECINIT_OK;
    if (CDrvResource::GetInstance().Config()) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_DRIVER_CONFIGURED, "");
    } else {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_ERROR, MSG_DRIVER_NOT_CONFIGURED, "");
        status = ECINIT_DRIVER_NOT_CONFIGURED;
    }

    ConnectionMgr& connectionMgr = ConnectionMgr::GetInstance();
    connectionMgr.Start();
    CGuiCoreAPI& guiCoreApi = CGuiCoreAPI::GetInstance();
    guiCoreApi.Start();

    // The order gives the indexes 0 to 3, whichever object was made first.
    m_router.Register(this);
    m_router.Register(&serverResource);
    m_router.Register(&connectionMgr);
    m_router.Register(&guiCoreApi);
    m_router.TraceThreads();
    return status;
}

bool CZuvoClientManager::Shutdown() {
    m_router.Close();
    CTimer::GetInstance().KillAllTimers();
    m_transactions.DropAll();
    return CDrvResource::GetInstance().PrepareToClose();
}

bool CZuvoClientManager::ReleaseDriver() {
    // The detectors call the driver; they leave on the exit trigger.
    bool apLeft = m_apDetectStarter.WaitUntilLeft(THREAD_TIMEOUT);
    bool httpLeft = m_httpHandlerStarter.WaitUntilLeft(THREAD_TIMEOUT);
    return CDrvResource::GetInstance().Terminate(apLeft && httpLeft);
}

WORD CZuvoClientManager::AssignTransactionId(WORD id) { return id != 0 ? id : m_transactions.NewTransId(); }

void CZuvoClientManager::CancelTransaction(WORD id) { m_transactions.Cancel(id); }

void CZuvoClientManager::StartTransaction(ESrvTransKind kind) {
    switch (kind) {
    case SRV_TRANS_CONNECT: m_serverRequests.StartConnectTransaction(); break;
    case SRV_TRANS_LOGIN: m_serverRequests.StartLoginTransaction(m_serverData); break;
    case SRV_TRANS_PASSWORD: m_serverRequests.StartPasswordTransaction(); break;
    case SRV_TRANS_TIMER: m_serverRequests.StartTimerTransaction(); break;
    default: break;
    }
}

void CZuvoClientManager::CancelLogin() {
    CServerRequests::TraceCancelLogin(m_serverData.loginTransId);
    if (m_serverData.loginTransId != 0) CancelTransaction(m_serverData.loginTransId);
    m_serverData.loginTransId = 0;
}

void CZuvoClientManager::TerminationEvent() {
    INT64 rx = 0, tx = 0, cellRx = 0, cellTx = 0;
    CDrvResource& driver = CDrvResource::GetInstance();
    driver.GetRxTxUsage(rx, tx);
    driver.GetCellularRxTxUsage(cellRx, cellTx);
    CMeasurementSession::GetInstance().TerminationEvent(rx, tx, cellRx, cellTx,
                                                        CDatabaseManager::GetInstance().GetDefaultAP());
}

void CZuvoClientManager::OnMessage(CCoreMsg* msg) {
    msg->Trace();
    switch (msg->GetMsgType()) {
    case CORE_MSG_TIMER: {
        auto* timer = static_cast<CC2CRescueTimerMsg*>(msg);
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_TIMER, "%u|%u|%u|",
                     static_cast<unsigned>(timer->GetTimerType()), static_cast<unsigned>(timer->GetTransID()),
                     static_cast<unsigned>(timer->GetAOID()));
        if (timer->GetTimerType() == RESCUE_TIMER_TRANSACTION)
            m_transactions.OnRescueTimer(timer->GetTransID(), timer->GetAOID());
        break;
    }
    case CORE_MSG_SRV_LOGIN_RESULT:
        if (msg->GetStatus() == 0) {
            if (const CMeasurementParams* params = CRuntimeDatabase::GetInstance().GetMeasurementParams())
                CCommonDBman::GetInstance().SetSrvIPAddr(SERVER_CACHE, params->GetCacheServerIPAddr());
        }
        RaiseC2A(C2A_LoginRes, msg->GetStatus());
        break;
    case CORE_MSG_SERVER_CONNECT: StartTransaction(SRV_TRANS_CONNECT); break;
    case CORE_MSG_TRANSACTION_RESULT: {
        auto* result = static_cast<CTransParamResBase*>(msg->GetParam());
        if (!result) break;
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_TRANSACTION_RESULT, "%d|%d|%d|%d|",
                     result->m_status, static_cast<int>(result->m_transId), result->m_userValue,
                     static_cast<int>(result->m_userData));
        // A cancelled transaction's late result is dropped.
        if (m_transactions.IsCancelled(result->m_transId)) delete result;
        else m_transactions.OnTransactionResult(result);
        break;
    }
    case CORE_MSG_TRANSACTION_REQUEST: m_transactions.Submit(static_cast<CTransParamReqBase*>(msg->GetParam())); break;
    case CORE_MSG_NEXT_TRANSACTION: m_transactions.StartNext(); break;
    case CORE_MSG_AO_RESPONSE: m_transactions.OnAOResponse(static_cast<CAOResBase*>(msg->GetParam())); break;
    case CORE_MSG_TOPOLOGY_DUE: StartTransaction(SRV_TRANS_TIMER); break;
    case CORE_MSG_LOGIN: StartTransaction(SRV_TRANS_LOGIN); break;
    case CORE_MSG_RETRIEVE_PASSWORD: StartTransaction(SRV_TRANS_PASSWORD); break;
    case CORE_MSG_CANCEL_LOGIN: CancelLogin(); break;
    case CORE_MSG_SET_LOGS: {
        // The switch is traced while the log is on: before switching it
        // off, after switching it on, so that the log shows both.
        const bool enable = msg->GetStatus() == 0;
        if (!enable)
            ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_LOGS_SWITCHED, "%u|",
                         static_cast<unsigned>(msg->GetStatus()));
        // Storing the choice also writes "Diag Mode".
        CLogger::GetInstance().EnableLogs(enable, true);
        if (enable)
            ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_LOGS_SWITCHED, "%u|",
                         static_cast<unsigned>(msg->GetStatus()));
        break;
    }
    case CORE_MSG_POWER_RESUME:
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_RESUME, "");
        ConnectionMgr::GetInstance().OnPowerResume();
        RaiseC2A(C2A_RefreshList, 0);
        StartTransaction(SRV_TRANS_LOGIN);
        break;
    case CORE_MSG_POWER_DOWN: TerminationEvent(); break;
    default:
        // Any other type is not the client manager's and has no effect.
        break;
    }
    delete msg;
}
