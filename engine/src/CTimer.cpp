#include "CTimer.h"

#include <algorithm>
#include <new>

#include "CAutoLock.h"
#include "CC2CRescueTimerMsg.h"
#include "CClassFactory.h"
#include "EngineTrace.h"
#include "ILock.h"
#include "IZuvoTimer.h"

namespace {
constexpr unsigned FILE_ID = NEngineTrace::FILE_TIMER;
constexpr unsigned MSG_KILLED = 700;
constexpr unsigned MSG_KILLED_LATE = 701;
constexpr unsigned MSG_KILL_UNKNOWN = 702;
constexpr unsigned MSG_KILL_INVALID = 703;
constexpr unsigned MSG_SET = 704;
constexpr unsigned MSG_KILL_ALL = 705;
constexpr unsigned MSG_CANCELLED_CONSUMED = 706;
constexpr unsigned MSG_EXPIRED = 707;
constexpr unsigned MSG_EXPIRED_UNKNOWN = 708;
}  // namespace

CTimer& CTimer::GetInstance() {
    static CTimer* instance = new CTimer;
    return *instance;
}

CTimer::CTimer()
    : m_pLock(dynamic_cast<ILock*>(CClassFactory::GetInterface(EInterfaceType::Lock))),
      m_pTimers(dynamic_cast<IZuvoTimer*>(CClassFactory::GetInterface(EInterfaceType::Timer))) {}

CTimer::~CTimer() {
    if (m_bReleased) return;
    m_bReleased = true;
    delete m_pTimers;
    delete m_pLock;
}

int CTimer::SetTimer(UINT threadIndex, void* timerInfo, DWORD periodMs) {
    CAutoLock hold(m_pLock);
    m_nextId = NextTimerId(m_nextId);
    const int id = m_nextId;
    // A late-killed id that was never consumed must not drop the new timer's message.
    m_cancelled.remove(id);
    DWORD platformId = m_pTimers ? m_pTimers->Set(static_cast<DWORD>(id), periodMs, this) : 0;
    m_timers.push_back(STimerEntry{id, timerInfo, threadIndex, platformId});
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_SET, "%d|%lu|", id, periodMs);
    return id;
}

void CTimer::KillTimer(int id) {
    if (id == INVALID_TIMER_ID) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_ERROR, MSG_KILL_INVALID, "");
        return;
    }
    CAutoLock hold(m_pLock);
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const STimerEntry& e) { return e.id == id; });
    if (it != m_timers.end()) {
        bool killed = m_pTimers && m_pTimers->Kill(it->platformId);
        m_timers.erase(it);
        if (killed) {
            ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_KILLED, "%d|", id);
            return;
        }
        m_cancelled.push_back(id);
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_WARNING, MSG_KILLED_LATE, "%d|%u|", id,
                     static_cast<unsigned>(m_cancelled.size()));
        return;
    }
    m_cancelled.push_back(id);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_ERROR, MSG_KILL_UNKNOWN, "%d|%u|", id,
                 static_cast<unsigned>(m_cancelled.size()));
}

bool CTimer::IsTimerCancelled(int id) {
    CAutoLock hold(m_pLock);
    auto it = std::find(m_cancelled.begin(), m_cancelled.end(), id);
    if (it == m_cancelled.end()) return false;
    m_cancelled.erase(it);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_WARNING, MSG_CANCELLED_CONSUMED, "%u|",
                 static_cast<unsigned>(id));
    return true;
}

void CTimer::OnTimerExpired(DWORD timerId) {
    // Held while posting: a concurrent KillTimer either finds the entry or
    // finds it gone and records the id.
    CAutoLock hold(m_pLock);
    const int id = static_cast<int>(timerId);
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [id](const STimerEntry& e) { return e.id == id; });
    if (it == m_timers.end()) {
        ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_WARNING, MSG_EXPIRED_UNKNOWN, "%d|", id);
        return;
    }
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_EXPIRED, "%d|", id);
    if (auto* msg = new (std::nothrow) CC2CRescueTimerMsg(it->timerInfo, timerId)) msg->Send(it->threadIndex);
    m_timers.erase(it);
}

void CTimer::KillAllTimers() {
    CAutoLock hold(m_pLock);
    ENGINE_TRACE(LOG_MODULE_GENERAL, FILE_ID, LOG_LEVEL_TRACE, MSG_KILL_ALL, "");
    for (const STimerEntry& entry : m_timers)
        if (m_pTimers) m_pTimers->Kill(entry.platformId);
    m_timers.clear();
}

void CTimer::ResetTimerIds() {
    CAutoLock hold(m_pLock);
    m_nextId = 1000;
}

size_t CTimer::ArmedCount() {
    CAutoLock hold(m_pLock);
    return m_timers.size();
}

size_t CTimer::CancelledCount() {
    CAutoLock hold(m_pLock);
    return m_cancelled.size();
}
