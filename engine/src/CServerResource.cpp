#include "CServerResource.h"

#include "CCoreMsg.h"
#include "PendingTrace.h"

CServerResource& CServerResource::GetInstance() {
    static CServerResource* instance = new CServerResource;
    return *instance;
}

CServerResource::CServerResource() : CWorkerThread(u"Server Resource") {}

CServerResource::~CServerResource() = default;

void CServerResource::OnMessage(CCoreMsg* msg) {
    PENDING_TRACE(NPendingTrace::MSG_SERVER_RESOURCE_MESSAGE, "%u|", static_cast<unsigned>(msg->GetMsgType()));
    delete msg;
}

void CServerResource::CancelCurrentRequest(bool) {}
