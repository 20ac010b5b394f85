#include "CTimerMan.h"

#include "platform/Threads.h"
#include "platform/Time.h"

IZuvoTimer::~IZuvoTimer() = default;

std::map<DWORD, STimerSetting>& CTimerMan::m_MapTimeIdToPtr = *new std::map<DWORD, STimerSetting>;
CCriticalSection& CTimerMan::m_csMap = *new CCriticalSection;

namespace {

// What a timer thread is handed: its id, its deadline on the tick clock and
// its own wake event. The deadline is taken when the timer is set, so that
// the time the thread takes to start does not make it late.
struct TimerStart {
    DWORD id;
    ULONGLONG deadline;
    HANDLE wake;
};

}  // namespace

CTimerMan::CTimerMan() = default;

CTimerMan::~CTimerMan() {
    m_csMap.Lock();
    for (auto& entry : m_MapTimeIdToPtr) SetEvent(entry.second.m_hWake);
    m_MapTimeIdToPtr.clear();
    m_csMap.Unlock();
}

bool CTimerMan::DisarmLocked(DWORD id) {
    auto it = m_MapTimeIdToPtr.find(id);
    if (it == m_MapTimeIdToPtr.end()) return false;
    // The thread closes the event itself once it has woken.
    SetEvent(it->second.m_hWake);
    m_MapTimeIdToPtr.erase(it);
    return true;
}

DWORD CTimerMan::Set(DWORD id, DWORD delayMs, ITimerCallback* callback) {
    Kill(id);
    if (!callback) return 0;
    HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!wake) return 0;
    auto* start = new TimerStart{id, GetTickCount64() + delayMs, wake};
    m_csMap.Lock();
    // Another thread may have armed the id since the Kill above: the newest
    // setting wins.
    DisarmLocked(id);
    m_MapTimeIdToPtr[id] = STimerSetting{callback, id, wake};
    m_csMap.Unlock();
    if (_beginthread(TimerThread, 0, start) == static_cast<uintptr_t>(-1)) {
        m_csMap.Lock();
        auto it = m_MapTimeIdToPtr.find(id);
        if (it != m_MapTimeIdToPtr.end() && it->second.m_hWake == wake) m_MapTimeIdToPtr.erase(it);
        m_csMap.Unlock();
        delete start;
        CloseHandle(wake);
        return 0;
    }
    return id;
}

bool CTimerMan::Kill(DWORD id) {
    m_csMap.Lock();
    bool wasArmed = DisarmLocked(id);
    m_csMap.Unlock();
    return wasArmed;
}

void CTimerMan::TimerThread(void* arg) {
    TimerStart start = *static_cast<TimerStart*>(arg);
    delete static_cast<TimerStart*>(arg);
    SetThreadDescription(GetCurrentThread(), u"Zuvo timer");

    // Woken early only when this setting was disarmed (killed, replaced or
    // swept by a manager's destruction); then there is nothing to fire.
    bool fire = false;
    STimerSetting setting;
    ULONGLONG now = GetTickCount64();
    DWORD left = start.deadline > now ? static_cast<DWORD>(start.deadline - now) : 0;
    if (WaitForSingleObject(start.wake, left) == WAIT_TIMEOUT) {
        m_csMap.Lock();
        auto it = m_MapTimeIdToPtr.find(start.id);
        // Only this thread's own setting: a later Set of the id has its own thread.
        if (it != m_MapTimeIdToPtr.end() && it->second.m_hWake == start.wake) {
            setting = it->second;
            m_MapTimeIdToPtr.erase(it);
            fire = true;
        }
        m_csMap.Unlock();
    }
    CloseHandle(start.wake);
    // Outside the lock, so that the callback may set or kill any timer.
    if (fire) setting.m_pCallback->OnTimerExpired(setting.m_TimerId);
}
