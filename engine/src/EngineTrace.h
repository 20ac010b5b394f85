// Trace calls of the engine's files: numbers only. The arguments are built
// only while tracing is on.
#pragma once

#include "CLogger.h"

#define ENGINE_TRACE(module, fileId, level, id, ...)                                                           \
    do {                                                                                                       \
        CLogger& engineLogger = CLogger::GetInstance();                                                        \
        if (engineLogger.IsEnabled()) engineLogger.LogTrace(module, fileId, __LINE__, level, id, __VA_ARGS__); \
    } while (0)

// Source-file ids of the engine's trace records.
namespace NEngineTrace {
constexpr unsigned FILE_CORE_MSG = 36;
constexpr unsigned FILE_CLIENT_MANAGER = 38;
constexpr unsigned FILE_EVENTS_MANAGER = 39;
constexpr unsigned FILE_CONNECTION_MGR = 40;
constexpr unsigned FILE_DATABASE_MANAGER = 41;
constexpr unsigned FILE_DRV_RESOURCE = 43;
constexpr unsigned FILE_DETECTION_MANAGER = 44;
constexpr unsigned FILE_GUI_CORE_API = 48;
constexpr unsigned FILE_ROUTER = 61;
constexpr unsigned FILE_TIMER = 62;
constexpr unsigned FILE_WORKER_THREAD = 71;
}  // namespace NEngineTrace
