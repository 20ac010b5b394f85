#include "ConnectionMgr.h"

#include "CCoreMsg.h"
#include "PendingTrace.h"

ConnectionMgr& ConnectionMgr::GetInstance() {
    static ConnectionMgr* instance = new ConnectionMgr;
    return *instance;
}

ConnectionMgr::ConnectionMgr() : CWorkerThread(u"Connection Manager") {}

ConnectionMgr::~ConnectionMgr() = default;

void ConnectionMgr::OnMessage(CCoreMsg* msg) {
    PENDING_TRACE(NPendingTrace::MSG_CONNECTION_MGR_MESSAGE, "%u|%u|", static_cast<unsigned>(msg->GetMsgType()),
                  static_cast<unsigned>(msg->GetStatus()));
    delete msg;
}

void ConnectionMgr::PrepareForCommand() { m_bCommandPending = true; }

void ConnectionMgr::ClearCommandPending() { m_bCommandPending = false; }

void ConnectionMgr::OnPowerResume() {
    ClearCommandPending();
    PENDING_TRACE(NPendingTrace::MSG_POWER_RESUME, "");
}
