// A timer's expiry as a core message (type 3): the timer information that
// was given when it was armed, packed into the parameter, and the timer id.
#pragma once

#include <cstdint>

#include "CCoreMsg.h"

// The kinds of engine timer.
enum ERescueTimer : uint8_t {
    RESCUE_TIMER_TRANSACTION = 0,  // a transaction's rescue timer, or the Server Resource's schedule
    RESCUE_TIMER_SCAN = 1,         // the connection manager's scan timer
};

class ENGINE_API CC2CRescueTimerMsg : public CCoreMsg {
public:
    // timerInfo: bits 0-7 the kind, 8-23 the transaction id, 24-31 the
    // active-object type (MakeTimerInfo).
    CC2CRescueTimerMsg(void* timerInfo, DWORD eventId);
    CC2CRescueTimerMsg(const CC2CRescueTimerMsg& other);
    ~CC2CRescueTimerMsg() override;

    static void* MakeTimerInfo(ERescueTimer kind, WORD transId, BYTE aoType) {
        return reinterpret_cast<void*>(static_cast<uintptr_t>(
            static_cast<uint32_t>(kind) | static_cast<uint32_t>(transId) << 8 | static_cast<uint32_t>(aoType) << 24));
    }

    ERescueTimer GetTimerType() const { return static_cast<ERescueTimer>(Info() & 0xFF); }
    WORD GetTransID() const { return static_cast<WORD>(Info() >> 8 & 0xFFFF); }
    BYTE GetAOID() const { return static_cast<BYTE>(Info() >> 24 & 0xFF); }
    DWORD GetEventID() const { return m_eventId; }

private:
    CC2CRescueTimerMsg& operator=(const CC2CRescueTimerMsg&);
    uint32_t Info() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_param)); }

    DWORD m_eventId;
};
