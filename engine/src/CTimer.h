// The engine's one-shot timers: each expiry becomes a timer core message
// (CC2CRescueTimerMsg) on the worker thread that armed the timer. A timer
// killed after it fired but before its message was handled is remembered,
// and that worker drops the message.
//
// The object is made on first use and never destroyed: destroying the
// platform timer manager would disarm every timer of the process, and
// threads that are never killed may still call it at exit.
#pragma once

#include <cstdint>
#include <list>

#include "ITimerCallback.h"
#include "platform/WinTypes.h"

class ILock;
class IZuvoTimer;

// Never issued; means "no timer" to every holder of a timer id.
constexpr int INVALID_TIMER_ID = 2000000000;

class CTimer : public ITimerCallback {
public:
    static CTimer& GetInstance();

    // Arms a timer that posts timerInfo to the worker of threadIndex after
    // periodMs; the new id.
    int SetTimer(UINT threadIndex, void* timerInfo, DWORD periodMs);
    void KillTimer(int id);
    // True (once) when the id was killed too late.
    bool IsTimerCancelled(int id);
    void OnTimerExpired(DWORD timerId) override;
    void KillAllTimers();
    // The first id issued afterwards is 1001.
    void ResetTimerIds();

    // The id after `last`: one more, wrapping to 1000 where the invalid id
    // would come.
    static int NextTimerId(int last) {
        int next = last + 1;
        return next >= INVALID_TIMER_ID ? 1000 : next;
    }

    // Armed timers and late-killed ids held now.
    size_t ArmedCount();
    size_t CancelledCount();

    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

private:
    struct STimerEntry {
        int id;
        void* timerInfo;
        UINT threadIndex;
        DWORD platformId;
    };

    CTimer();
    ~CTimer();

    std::list<STimerEntry> m_timers;
    std::list<int> m_cancelled;
    ILock* m_pLock;
    int m_nextId = 1000;
    IZuvoTimer* m_pTimers;
    bool m_bReleased = false;
};
