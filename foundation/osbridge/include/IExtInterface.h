// The client-event channel of the service process: registered client
// programs get named auto-reset events, one per kind of notification.
#pragma once

#include <cstdint>

#include "CZuvoString.h"
#include "ExtInterfaceEvent.h"
#include "IBaseInt.h"

class OSBRIDGE_API IExtInterface : public IBaseInt {
public:
    ~IExtInterface() override;
    // Sets the event of that kind of every fully registered client.
    virtual void SetEvent(EXT_INTERFACE_EVENT kind) = 0;
    // Replaces any earlier registration of the name; false only when no
    // memory could be had.
    virtual bool RegisterExtInterface(const CZuvoString& name, bool firstFlag, bool internal) = 0;
    // The same for a client program of another user, from a process of
    // root or of the machine root's owner: an event that exists already is
    // used only when it is that user's (or this process's, root's or the
    // machine root's owner's). False, with nothing registered, when another
    // user made one of the client's event names first.
    virtual bool RegisterExtInterfaceFor(const CZuvoString& name, bool firstFlag, bool internal, uint32_t user) = 0;
    // After a registration of this thread failed: the name of the event it
    // could not make (GetLastError says why); empty when none was refused.
    virtual CZuvoString RefusedEventName() const = 0;
    virtual bool UnRegisterExtInterface(const CZuvoString& name) = 0;
    // Drops every registration, once per process.
    virtual void Terminate() = 0;
    virtual bool IsInternalClientConnected() = 0;
};
