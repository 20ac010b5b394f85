// Trace calls of the desktop application's logic: numbers only, module 0.
// The arguments are built only while tracing is on.
#pragma once

#include "CLogger.h"

#define CAP_TRACE(level, id, ...)                                                                    \
    do {                                                                                             \
        CLogger& conductorLogger = CLogger::GetInstance();                                           \
        if (conductorLogger.IsEnabled())                                                             \
            conductorLogger.LogTrace(LOG_MODULE_GENERAL, FILE_ID, __LINE__, level, id, __VA_ARGS__); \
    } while (0)

// Source-file ids of the logic's trace records.
namespace NConductorTrace {
constexpr unsigned FILE_GUI_AP_LIST = 4;
constexpr unsigned FILE_C2A_MSG_MANAGER = 10;
constexpr unsigned FILE_CAP_LOGIC = 11;
constexpr unsigned FILE_CAP_MAN = 12;
constexpr unsigned FILE_CAP_SOCKET = 14;
constexpr unsigned FILE_KEY_SHARING = 16;
constexpr unsigned FILE_KEYS_RETRIEVER = 17;
constexpr unsigned FILE_SYS_EVENTS = 19;
constexpr unsigned FILE_MESSAGE_QUEUE = 20;
}  // namespace NConductorTrace
