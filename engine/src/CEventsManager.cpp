#include "CEventsManager.h"

#include <new>

#include "CC2AMsg.h"
#include "PendingTrace.h"

CEventsManager& CEventsManager::GetInstance() {
    static CEventsManager* instance = new CEventsManager;
    return *instance;
}

void CEventsManager::RaiseC2A(WORD type, WORD status) {
    RaiseC2AMsg(new (std::nothrow) CC2AMsg(static_cast<EC2AMsgType>(type), status));
}

void CEventsManager::RaiseC2AMsg(CC2AMsg* msg) {
    if (!msg) return;
    PENDING_TRACE(NPendingTrace::MSG_RAISE_C2A, "%u|%u|", static_cast<unsigned>(msg->GetMsgType()),
                  static_cast<unsigned>(msg->GetStatus()));
    delete msg;
}
