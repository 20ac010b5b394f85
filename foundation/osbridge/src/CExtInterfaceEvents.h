// One registered client of the client-event channel: its named events, by
// kind of client event (null where not made).
#pragma once

#include "ExtInterfaceEvent.h"
#include "platform/WinTypes.h"

class CExtInterfaceEvents {
public:
    static constexpr int kKinds = 17;

    CExtInterfaceEvents();
    ~CExtInterfaceEvents();
    CExtInterfaceEvents(const CExtInterfaceEvents&) = delete;
    CExtInterfaceEvents& operator=(const CExtInterfaceEvents&) = delete;
    void CloseEvents();

    HANDLE m_events[kKinds];
    bool m_registered = false;  // every event of the client was made
    bool m_firstFlag = false;   // kept for the caller; the channel does not use it
    bool m_internal = false;
};
