// Hands engine notifications to a window of the desktop application as a
// posted window message; the window's thread handles them.
#pragma once

#include "IBaseInt.h"
#include "platform/Messages.h"

class OSBRIDGE_API IEventsHandler : public IBaseInt {
public:
    // The window message that carries a notification: the message object's
    // address is its first parameter, 0 its second.
    static constexpr UINT kEngineEventMessage = WM_USER + 10;

    ~IEventsHandler() override;
    // Posts the message object to the window. True when it was posted: the
    // window then owns the object. False when no window is set or the post
    // failed: the caller still owns it.
    virtual bool HandleEngineASyncEvent(void* message) = 0;
    // False for a null window or one no thread of this process owns;
    // otherwise binds it.
    virtual bool SetHandle(HWND window) = 0;
};
