// One-shot timers identified by a number. Timer numbers belong to the whole
// process: every timer object works on one registry.
#pragma once

#include "IBaseInt.h"
#include "ITimerCallback.h"

class OSBRIDGE_API IZuvoTimer : public IBaseInt {
public:
    ~IZuvoTimer() override;
    // Arms timer id to call callback once after delayMs. An id already armed
    // is moved to the new deadline and callback. Returns id, or 0 when
    // nothing was armed (null callback, no thread).
    virtual DWORD Set(DWORD id, DWORD delayMs, ITimerCallback* callback) = 0;
    // Disarms id; true when it was armed. Never waits for a running callback.
    virtual bool Kill(DWORD id) = 0;
};
