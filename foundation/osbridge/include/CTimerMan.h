// IZuvoTimer: every armed timer is one thread that waits for the delay and
// fires the timer if it is still armed. The registry is process-wide, and
// destroying any timer object disarms every timer of the process.
#pragma once

#include <map>

#include "IZuvoTimer.h"
#include "platform/Sync.h"

// One armed timer.
struct STimerSetting {
    ITimerCallback* m_pCallback = nullptr;
    DWORD m_TimerId = 0;
    // The event that wakes the timer's thread early once this setting is
    // disarmed, so that a replaced or killed timer leaves no thread behind.
    // It also tells a thread's own setting from a later one of the same id.
    HANDLE m_hWake = nullptr;
};

class OSBRIDGE_API CTimerMan : public IZuvoTimer {
public:
    CTimerMan();
    ~CTimerMan() override;
    DWORD Set(DWORD id, DWORD delayMs, ITimerCallback* callback) override;
    bool Kill(DWORD id) override;

    // Armed timers by id, guarded by m_csMap. Both live as long as the
    // process (never destroyed, since timer threads may wake during exit).
    static std::map<DWORD, STimerSetting>& m_MapTimeIdToPtr;
    static CCriticalSection& m_csMap;

private:
    static void TimerThread(void* arg);
    // Removes the setting of id and wakes its thread; the caller holds m_csMap.
    static bool DisarmLocked(DWORD id);
};
