#include "CCoreMsg.h"

#include <new>

#include "CCoreMsgRouter.h"
#include "CZuvoClientManager.h"
#include "EngineTrace.h"

namespace {

constexpr unsigned FILE_ID = NEngineTrace::FILE_CORE_MSG;

void SendNew(ECoreMsgType type, WORD status, void* param, UINT index) {
    if (auto* msg = new (std::nothrow) CCoreMsg(type, status, param)) msg->Send(index);
}

}  // namespace

CCoreMsg::CCoreMsg(ECoreMsgType type, WORD status, void* param) : m_type(type), m_param(param), m_status(status) {}

CCoreMsg::CCoreMsg(const CCoreMsg& other) = default;

CCoreMsg::~CCoreMsg() = default;

void CCoreMsg::Trace() const {
    const unsigned id = CoreMsgTraceId(m_type);
    if (id == 0) return;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, id, "");
}

void CCoreMsg::Send(UINT threadIndex) {
    if (threadIndex == DEFAULT_THREAD_INDEX) threadIndex = CCoreMsgRouter::CLIENT_MANAGER_INDEX;
    CZuvoClientManager::GetInstance().GetRouter().Send(threadIndex, this);
}

void CCoreMsg::Send(ECoreMsgType type, WORD status, void* param) {
    SendNew(type, status, param, CCoreMsgRouter::CLIENT_MANAGER_INDEX);
}

void CCoreMsg::SendCmm(ECoreMsgType type, WORD status, void* param) {
    SendNew(type, status, param, CCoreMsgRouter::CONNECTION_MANAGER_INDEX);
}

void CCoreMsg::SendGUICoreApi(ECoreMsgType type, WORD status, void* param) {
    SendNew(type, status, param, CCoreMsgRouter::GUI_CORE_API_INDEX);
}
