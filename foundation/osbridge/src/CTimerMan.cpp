#include "CTimerMan.h"

#include <chrono>
#include <cmath>

#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/TimeScale.h"

IZuvoTimer::~IZuvoTimer() = default;

std::map<DWORD, STimerSetting>& CTimerMan::m_MapTimeIdToPtr = *new std::map<DWORD, STimerSetting>;
CCriticalSection& CTimerMan::m_csMap = *new CCriticalSection;

namespace {

using MonotonicClock = std::chrono::steady_clock;

// What a timer thread is handed: its id, its deadline and its own wake
// event. The deadline is taken when the timer is set, so that the time the
// thread takes to start does not make it late. It is kept on the monotonic
// clock at full resolution: a deadline on the millisecond tick count drops
// the fraction of the millisecond in which the timer was set, and the timer
// would fire up to a millisecond before its delay had passed.
struct TimerStart {
    DWORD id;
    MonotonicClock::time_point deadline;
    HANDLE wake;
};

// The real time a delay of the product's clock lasts (the time scale makes
// it shorter), rounded up to whole real milliseconds.
MonotonicClock::time_point DeadlineAfter(DWORD delayMs) {
    return MonotonicClock::now() + std::chrono::milliseconds(zuvo::timescale::ToReal(delayMs));
}

// A wait of the product's clock (in whole milliseconds, rounded up) that
// lasts at least the real time left; at least 1 so that the thread sleeps.
DWORD WaitFor(MonotonicClock::duration left) {
    double realMs = std::chrono::duration<double, std::milli>(left).count();
    double productMs = std::ceil(realMs * zuvo::timescale::Scale());
    if (productMs < 1) return 1;
    if (productMs > 0xFFFFFFFEu) return 0xFFFFFFFEu;
    return static_cast<DWORD>(productMs);
}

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
    auto* start = new TimerStart{id, DeadlineAfter(delayMs), wake};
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
    bool disarmed = false;
    // A wait may end a little before the deadline (its time-out is in whole
    // milliseconds of another clock): the thread then waits again, so that
    // the timer never fires before its delay has passed.
    for (MonotonicClock::time_point now = MonotonicClock::now(); now < start.deadline; now = MonotonicClock::now()) {
        if (WaitForSingleObject(start.wake, WaitFor(start.deadline - now)) != WAIT_TIMEOUT) {
            disarmed = true;
            break;
        }
    }
    if (!disarmed && WaitForSingleObject(start.wake, 0) == WAIT_TIMEOUT) {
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
