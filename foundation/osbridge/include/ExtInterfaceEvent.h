// The kinds of client event the engine raises through the client-event
// channel. Each kind sets one named event per registered client,
// "ZUVO_CALLBACK<number>_<client>"; the numbers are fixed because client
// programs open the events by name. Kinds 6 to 9 and 11 to 16 reach only
// internal clients.
#pragma once

#include <cstdint>

enum EXT_INTERFACE_EVENT : int32_t {
    EXT_EVENT_STATUS_CHANGED = 0,           // event 1
    EXT_EVENT_CONNECTION_STATE = 1,         // event 2
    EXT_EVENT_FAILED_TO_CONNECT = 2,        // event 3
    EXT_EVENT_CONNECTED_TO_AP = 3,          // event 5
    EXT_EVENT_DISCONNECTED_FROM_AP = 4,     // event 7
    EXT_EVENT_CONNECTION_MODE_CHANGED = 5,  // event 9
    EXT_EVENT_LOGIN_RESULT = 6,             // event 10, internal clients
    EXT_EVENT_PASSWORD_RETRIEVAL = 7,       // event 11, internal clients
    EXT_EVENT_VERSION_UPDATE = 8,           // event 12, internal clients
    EXT_EVENT_AUTO_LOGIN = 9,               // event 13, internal clients
    EXT_EVENT_REFRESH_LIST = 10,            // event 4
    EXT_EVENT_ROAM_FAILED = 11,             // event 15, internal clients
    EXT_EVENT_FOUND_HOTSPOT_GATE = 12,      // event 16, internal clients
    EXT_EVENT_OPEN_BROWSER = 13,            // event 18, internal clients
    EXT_EVENT_INTERNAL_20 = 14,             // event 20, internal clients
    EXT_EVENT_SHOW_DISCLAIMER = 15,         // event 21, internal clients
    EXT_EVENT_PREMIUM_NOTIFICATION = 16,    // event 22, internal clients
};
