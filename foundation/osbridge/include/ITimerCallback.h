// What a user of the one-shot timers implements: called once per expiry, on
// the expiring timer's own thread.
#pragma once

#include "OsBridgeApi.h"
#include "platform/WinTypes.h"

class OSBRIDGE_API ITimerCallback {
public:
    virtual void OnTimerExpired(DWORD timerId) = 0;

protected:
    // Callbacks are owned by their users, never deleted through this interface.
    ~ITimerCallback() = default;
};
