#include "CConductorMan.h"

#include "CClassFactory.h"
#include "IZuvoTimer.h"

CConductorMan& CConductorMan::GetInstance() {
    static CConductorMan instance;
    return instance;
}

CConductorMan::CConductorMan()
    : m_timer(static_cast<IZuvoTimer*>(CClassFactory::GetInterface(EInterfaceType::Timer))) {}

CConductorMan::~CConductorMan() { Terminate(); }

void CConductorMan::Terminate() {
    IZuvoTimer* timer = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_timerGuard);
        if (m_terminated) return;
        m_terminated = true;
        timer = m_timer;
        m_timer = nullptr;
    }
    delete timer;
}

void CConductorMan::SetConductorTimer(DWORD timerId, DWORD milliseconds) {
    std::lock_guard<std::mutex> hold(m_timerGuard);
    // After Terminate the timer manager is gone: arming would reach a
    // deleted object.
    if (m_timer) m_timer->Set(timerId, milliseconds, this);
}

void CConductorMan::KillConductorTimer(DWORD timerId) {
    std::lock_guard<std::mutex> hold(m_timerGuard);
    if (m_timer) m_timer->Kill(timerId);
}

void CConductorMan::SetAskGotoOptMode(bool value) {
    m_askGotoOpt = value;
    m_askGotoOpt2 = value;
}

// No timer of this object has work of its own yet.
void CConductorMan::OnTimerExpired(DWORD) {}
