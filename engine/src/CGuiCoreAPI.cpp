#include "CGuiCoreAPI.h"

#include "CA2CMsg.h"
#include "CCoreMsg.h"
#include "PendingTrace.h"

CGuiCoreAPI& CGuiCoreAPI::GetInstance() {
    static CGuiCoreAPI* instance = new CGuiCoreAPI;
    return *instance;
}

CGuiCoreAPI::CGuiCoreAPI() : CWorkerThread(u"GUI Core API") {}

CGuiCoreAPI::~CGuiCoreAPI() = default;

void CGuiCoreAPI::OnMessage(CCoreMsg* msg) {
    PENDING_TRACE(NPendingTrace::MSG_GUI_CORE_API_MESSAGE, "%u|", static_cast<unsigned>(msg->GetMsgType()));
    // The request of an A2C message belongs to its handler.
    if (msg->GetMsgType() == CORE_MSG_A2C_REQUEST) delete static_cast<CA2CMsg*>(msg->GetParam());
    delete msg;
}
