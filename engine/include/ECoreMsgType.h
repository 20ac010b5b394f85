// The kinds of core message, the one table of them. The values travel only
// inside the process but are fixed: the engine core compiles them into its
// calls, and each value's trace id is what the trace log shows for it.
#pragma once

#include <cstdint>

enum ECoreMsgType : uint16_t {
    CORE_MSG_A2C_REQUEST = 0,          // engine core -> GUI Core API; param: a CA2CMsg, deleted by the handler
    CORE_MSG_AO_REQUEST = 1,           // transaction manager -> Server Resource; param: the active-object request
    CORE_MSG_CANCEL_AO = 2,            // transaction manager -> Server Resource (CC2CCancelAOMsg)
    CORE_MSG_TIMER = 3,                // CTimer on expiry -> the thread that armed it (CC2CRescueTimerMsg)
    CORE_MSG_NEXT_TRANSACTION = 4,     // transaction manager -> client manager: start the next transaction
    CORE_MSG_SCAN = 5,                 // scan watchdog, engine core once after start -> connection manager
    CORE_MSG_SRV_LOGIN_RESULT = 6,     // Server Resource -> client manager (CC2CSrvResLoginEvt)
    CORE_MSG_SERVER_CONNECT = 7,       // connection manager -> client manager: a server connect transaction
    CORE_MSG_TRANSACTION_RESULT = 8,   // a transaction's end -> client manager; param: the result record
    CORE_MSG_TRANSACTION_REQUEST = 9,  // a request started without an id -> client manager; param: the request
    CORE_MSG_AO_RESPONSE = 10,         // Server Resource -> client manager; param: the response record
    CORE_MSG_TOPOLOGY_DUE = 11,        // topology schedule -> client manager: a timer (topology) transaction
    CORE_MSG_FORCE_TOPOLOGY = 12,      // GUI Core API -> Server Resource (CC2CForceTopology)
    CORE_MSG_CONNECT_AUTO = 13,        // GUI Core API -> connection manager: automatic mode
    CORE_MSG_MANUAL_MODE = 14,         // GUI Core API -> connection manager: manual mode on the current AP
    CORE_MSG_CONNECT_AP = 15,          // GUI Core API -> connection manager (CC2CAPConReq)
    CORE_MSG_DISCONNECT = 16,          // GUI Core API -> connection manager: disconnect and stay so
    CORE_MSG_IDLE_MODE = 17,           // GUI Core API -> connection manager: idle mode
    CORE_MSG_LOGIN = 18,               // GUI Core API, Server Resource -> client manager: a login transaction
    CORE_MSG_RETRIEVE_PASSWORD = 19,   // GUI Core API -> client manager: a password-retrieval transaction
    CORE_MSG_CANCEL_LOGIN = 20,        // GUI Core API -> client manager: cancel the pending login
    CORE_MSG_SET_LOGS = 21,            // GUI Core API -> client manager; status 0 enable, 1 disable tracing
    CORE_MSG_POWER_RESUME = 22,        // engine core (service resume) -> client manager
    CORE_MSG_POWER_DOWN = 23,          // engine core (stop, shutdown, suspend) -> client manager
    CORE_MSG_RESTART_DRIVER = 24,      // GUI Core API -> connection manager: repair the driver, then scan
    CORE_MSG_SCAN_NEXT = 25,           // connection manager -> itself; status 1 refresh and wait, 0 read at once
    CORE_MSG_DISCLAIMER_ANSWER = 26,   // GUI Core API -> connection manager (CC2CDisclaimer)
    CORE_MSG_RESTART_ENGINE = 27,      // GUI Core API -> connection manager: scan again from the start
    CORE_MSG_DETECTORS_STOPPED = 28,   // detector threads -> connection manager (CC2CDetectorsStopped)
};

// The message id a message's trace writes, by type; 0 where a type writes
// nothing (25, 26 and every value beyond the table).
inline constexpr uint16_t kCoreMsgTraceIds[] = {
    125,
    126,
    127,
    128,
    130,
    131,
    132,
    133,
    129,
    124,
    123,
    134,
    135,
    136,
    137,
    138,
    139,
    140,
    132 /* a login shares the login result's id */,
    141,
    142,
    143,
    144,
    145,
    146,
    0,
    0,
    147,
    148,
};

inline constexpr uint16_t CoreMsgTraceId(unsigned type) {
    return type < sizeof kCoreMsgTraceIds / sizeof kCoreMsgTraceIds[0] ? kCoreMsgTraceIds[type] : 0;
}
