#include "CWorkerThread.h"

#include "CAutoLock.h"
#include "CC2CRescueTimerMsg.h"
#include "CClassFactory.h"
#include "CCoreMsg.h"
#include "CThreadNamer.h"
#include "CThreadsMan.h"
#include "CTimer.h"
#include "EngineTrace.h"
#include "ILock.h"
#include "ITrigger.h"
#include "NSystemFunc.h"
#include "NTriggers.h"

namespace {

constexpr unsigned FILE_ID = NEngineTrace::FILE_WORKER_THREAD;
constexpr unsigned MSG_TIMER_DROPPED = 740;
constexpr unsigned MSG_TIMER_WRONG_CLASS = 8702;

// The pause before each of the three checks of the exit trigger per message:
// the rest of the engine is built for about three messages a second.
constexpr DWORD CHECK_MS = 100;

ITrigger* NewTrigger(bool manualReset) {
    auto* t = dynamic_cast<ITrigger*>(CClassFactory::GetInterface(EInterfaceType::Trigger));
    if (t) t->Create(manualReset, false);
    return t;
}

}  // namespace

CWorkerThread::CWorkerThread(const WCHAR* name)
    : m_name(name ? name : u""),
      m_pStopEvent(NewTrigger(false)),
      m_pQueueEvent(NewTrigger(true)),
      m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))),
      m_pStarted(NewTrigger(true)),
      m_pRegistered(NewTrigger(true)) {}

CWorkerThread::~CWorkerThread() {
    if (m_hThread && m_pStopEvent) m_pStopEvent->Set();
    for (CCoreMsg* msg : m_queue) delete msg;
    m_queue.clear();
    delete m_pStopEvent;
    delete m_pQueueEvent;
    delete m_pLock;
    delete m_pStarted;
    delete m_pRegistered;
}

uintptr_t CWorkerThread::Start() {
    m_running = true;
    uintptr_t handle = NSystemFunc::BeginThread(ThreadProc, this);
    if (handle == static_cast<uintptr_t>(-1)) {
        m_running = false;
        return handle;
    }
    m_hThread = handle;
    if (m_pStarted) m_pStarted->Set();
    // The stop waits for the threads registered when it begins: returning
    // before this one is would let a stop right after the start miss it,
    // and it would still run when its triggers are deleted at process exit.
    NTriggers::WaitForTrigger(m_pRegistered, INFINITE);
    return handle;
}

void CWorkerThread::PostMsg(CCoreMsg* msg) {
    {
        CAutoLock hold(m_pLock);
        if (!m_bLeft) {
            m_queue.push_back(msg);
            if (m_pQueueEvent) m_pQueueEvent->Set();
            return;
        }
    }
    // The worker has left its loop: nobody would take it.
    delete msg;
}

size_t CWorkerThread::QueuedCount() const {
    CAutoLock hold(m_pLock);
    return m_queue.size();
}

void CWorkerThread::DropQueued() {
    std::deque<CCoreMsg*> taken;
    {
        CAutoLock hold(m_pLock);
        taken.swap(m_queue);
        if (m_pQueueEvent) m_pQueueEvent->Reset();
    }
    for (CCoreMsg* msg : taken) delete msg;
}

void CWorkerThread::ThreadProc(void* self) { static_cast<CWorkerThread*>(self)->Run(); }

void CWorkerThread::Run() {
    // The starter stores the handle after BeginThread returns; the thread
    // registers under it, so it waits until it is there.
    NTriggers::WaitForTrigger(m_pStarted, INFINITE);
    const unsigned key = static_cast<unsigned>(m_hThread.load());
    CThreadNamer::SetCurrentThreadName(m_name.c_str());
    CThreadsMan& threads = CThreadsMan::GetInstance();
    threads.AddThread(key, m_name.c_str());
    if (m_pRegistered) m_pRegistered->Set();
    ITrigger* exitTrigger = threads.GetExitTrigger();

    ITrigger* waitOn[3] = {m_pQueueEvent, m_pStopEvent, exitTrigger};
    for (;;) {
        if (NTriggers::WaitForSomeTriggers(waitOn, 3, INFINITE) != m_pQueueEvent) break;
        if (NTriggers::WaitForTrigger(exitTrigger, CHECK_MS)) break;
        CCoreMsg* msg = nullptr;
        {
            CAutoLock hold(m_pLock);
            if (!m_queue.empty()) {
                msg = m_queue.front();
                m_queue.pop_front();
            }
            if (m_queue.empty() && m_pQueueEvent) m_pQueueEvent->Reset();
        }
        if (NTriggers::WaitForTrigger(exitTrigger, CHECK_MS)) {
            // Taken but not handled: the engine is stopping.
            delete msg;
            break;
        }
        if (msg && msg->GetMsgType() == CORE_MSG_TIMER) {
            // Every handler reads a timer message as the timer's own class; a
            // plain message of the timer's type (the exported Send allows
            // one) has no timer id and is not handed over.
            auto* timer = dynamic_cast<CC2CRescueTimerMsg*>(msg);
            if (!timer) {
                ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_ERROR, MSG_TIMER_WRONG_CLASS, "%u|",
                             static_cast<unsigned>(msg->GetStatus()));
                delete msg;
                msg = nullptr;
            } else if (CTimer::GetInstance().IsTimerCancelled(static_cast<int>(timer->GetEventID()))) {
                ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_WARNING, MSG_TIMER_DROPPED, "%u|",
                             timer->GetEventID());
                delete msg;
                msg = nullptr;
            }
        }
        if (NTriggers::WaitForTrigger(exitTrigger, CHECK_MS)) {
            delete msg;
            break;
        }
        if (msg) OnMessage(msg);
    }
    // What other threads posted while the worker was stopping is dropped,
    // and so is anything posted from now on.
    std::deque<CCoreMsg*> left;
    {
        CAutoLock hold(m_pLock);
        m_bLeft = true;
        left.swap(m_queue);
    }
    for (CCoreMsg* msg : left) delete msg;
    m_running = false;
    threads.ThreadExitting(key);
}
