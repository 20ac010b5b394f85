// Trace records of the engine core: module 0, source file 219 for the
// session and public operations and the shared functions, 220 for the
// internal operations. The arguments are built only while tracing is on.
#pragma once

#include "CLogger.h"

namespace zuvo::zuvoeng::trace {
constexpr unsigned FILE_ENGINE_CORE = 219;
constexpr unsigned FILE_INTERNAL_OPERATIONS = 220;

// Message ids.
constexpr unsigned START_BEGINS = 800;
constexpr unsigned ENGINE_LOADED = 801;
constexpr unsigned NOT_POSTED = 802;  // "%d|%d|": the request type, then 1 (SetLogs: 0)
constexpr unsigned ENGINE_NOT_LOADED = 803;
constexpr unsigned NOT_STARTED = 804;        // Init or DeInit while the engine does not run
constexpr unsigned INPUT_REFUSED = 805;      // "%s|": the operation's name
constexpr unsigned NO_SESSION_OPENED = 806;  // "%s|": the client key
constexpr unsigned SESSION_OPENED = 807;     // "%s|%s|": the client key, the session key's tag
constexpr unsigned SESSION_CLOSED = 808;     // "%s|%s|": the session key's tag twice
constexpr unsigned NAME_TOO_LONG = 809;      // "%s|%d|": the name, then 32
constexpr unsigned NO_SUCH_AP = 810;         // "%s|": the name or BSSID text
constexpr unsigned KEY_REFUSED = 811;
constexpr unsigned NO_PAYLOAD = 812;    // "%s|": "CA2CSelAPConReq"
constexpr unsigned BSSID_NOT_12 = 813;  // "%s|%d|": the text, then 12
constexpr unsigned NO_AP_RECORD = 814;
constexpr unsigned NOT_REGISTERED = 815;  // "%s|": the session key's tag
constexpr unsigned REGISTERED = 816;
constexpr unsigned NOT_UNREGISTERED = 817;
constexpr unsigned UNREGISTERED = 818;
constexpr unsigned NOT_YET_BUILT = 819;  // "%s|": an internal operation whose work is not built yet
// "%s|%s|%u|%d|": the session key's tag, the event's name, the error, and the
// user who made the name first (-1 when none is known)
constexpr unsigned EVENT_REFUSED = 820;
constexpr unsigned NO_CURRENT_AP = 92;
}  // namespace zuvo::zuvoeng::trace

#define NUCLEUS_TRACE(fileId, level, id, ...)                                                     \
    do {                                                                                          \
        CLogger& nucleusLogger = CLogger::GetInstance();                                          \
        if (nucleusLogger.IsEnabled())                                                            \
            nucleusLogger.LogTrace(LOG_MODULE_GENERAL, fileId, __LINE__, level, id, __VA_ARGS__); \
    } while (0)

#define CORE_TRACE(level, id, ...) NUCLEUS_TRACE(::zuvo::zuvoeng::trace::FILE_ENGINE_CORE, level, id, __VA_ARGS__)
