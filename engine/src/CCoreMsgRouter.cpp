#include "CCoreMsgRouter.h"

#include "CAutoLock.h"
#include "CClassFactory.h"
#include "CCoreMsg.h"
#include "CWorkerThread.h"
#include "EngineTrace.h"
#include "ILock.h"

namespace {
constexpr unsigned FILE_ID = NEngineTrace::FILE_ROUTER;
constexpr unsigned MSG_REGISTER = 697;
constexpr unsigned MSG_THREAD = 698;
constexpr unsigned MSG_SEND = 699;
constexpr unsigned MSG_CLOSE = 346;
}  // namespace

CCoreMsgRouter::CCoreMsgRouter() : m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))) {}

CCoreMsgRouter::~CCoreMsgRouter() { delete m_pLock; }

bool CCoreMsgRouter::Register(CWorkerThread* thread) {
    if (!thread) return false;
    CAutoLock hold(m_pLock);
    UINT index = m_count.load(std::memory_order_relaxed);
    if (index >= MAX_THREADS) return false;
    m_threads[index] = thread;
    thread->SetIndex(index);
    // Published last: a sender that sees the new count sees the slot.
    m_count.store(index + 1, std::memory_order_release);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_REGISTER, "%d|", static_cast<int>(index));
    return true;
}

void CCoreMsgRouter::Send(UINT index, CCoreMsg* msg) {
    if (!msg) return;
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_SEND, "%d|%u|", static_cast<int>(index),
                 static_cast<unsigned>(msg->GetMsgType()));
    if (!m_bClosed.load(std::memory_order_acquire) && index < m_count.load(std::memory_order_acquire)) {
        m_threads[index]->PostMsg(msg);
        return;
    }
    delete msg;
}

void CCoreMsgRouter::Close() {
    m_bClosed.store(true, std::memory_order_release);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_CLOSE, "");
}

UINT CCoreMsgRouter::TraceThreads() const {
    UINT count = m_count.load(std::memory_order_acquire);
    for (UINT i = 0; i < count; ++i)
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_THREAD, "%u|", m_threads[i]->GetIndex());
    return count;
}

CWorkerThread* CCoreMsgRouter::GetThread(UINT index) const {
    return index < m_count.load(std::memory_order_acquire) ? m_threads[index] : nullptr;
}
