// The application-level timer owner of the desktop, which also keeps the
// ask-go-to-optimizer choice and the exiting mark. One per process
// (GetInstance); the desktop terminates it at exit.
#pragma once

#include <atomic>
#include <mutex>

#include "ConductorApi.h"
#include "ITimerCallback.h"
#include "platform/WinTypes.h"

class IZuvoTimer;

class CONDUCTOR_API CConductorMan : public ITimerCallback {
public:
    // Milliseconds between the questions whether to go to the optimizer.
    static const DWORD ASK_GOTO_OPT_MODE_TIMER_INT = 60000;
    static const DWORD WM_DO_SEND = 1000;

    static CConductorMan& GetInstance();
    CConductorMan();
    ~CConductorMan();
    CConductorMan(const CConductorMan&) = delete;
    CConductorMan& operator=(const CConductorMan&) = delete;

    // The first call releases the timer manager, which disarms every timer
    // it armed; later calls do nothing.
    void Terminate();
    // Arms a one-shot timer calling this object; the same id replaces an
    // armed timer. Nothing happens after Terminate.
    void SetConductorTimer(DWORD timerId, DWORD milliseconds);
    void KillConductorTimer(DWORD timerId);
    // The program ends after marking; clearing serves only tests that share
    // one process and must leave the mark as they found it.
    void SetConductorExiting(bool exiting = true) { m_exiting = exiting; }
    bool IsConductorExiting() const { return m_exiting; }
    void SetAskGotoOptMode(bool value);
    bool GetAskGotoOptMode() const { return m_askGotoOpt; }
    void CheckAskGotoOptimize() {}
    void OnTimerExpired(DWORD timerId) override;

private:
    std::atomic<bool> m_askGotoOpt{false};
    std::atomic<bool> m_askGotoOpt2{true};
    std::atomic<bool> m_exiting{false};
    // Guards the timer manager against its release by Terminate while
    // another thread arms or disarms a timer.
    std::mutex m_timerGuard;
    IZuvoTimer* m_timer;
    bool m_terminated = false;  // under m_timerGuard
};
