// IZuvoTimer: every timer of the process is kept by one timer thread, which
// sleeps until the earliest deadline; an expiry's callback runs on a thread
// of its own (an idle callback thread, else a new one), so that a callback
// that blocks delays no other timer. The registry is process-wide, and
// destroying any timer object disarms every timer of the process.
#pragma once

#include "IZuvoTimer.h"

class OSBRIDGE_API CTimerMan : public IZuvoTimer {
public:
    CTimerMan();
    ~CTimerMan() override;
    DWORD Set(DWORD id, DWORD delayMs, ITimerCallback* callback) override;
    bool Kill(DWORD id) override;
    // Whether a timer of this id is armed in the process (for the owners'
    // checks: it changes nothing).
    static bool IsArmed(DWORD id);
};
