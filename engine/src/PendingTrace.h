// Trace ids of the workers and helpers whose work later parts of the engine
// add; until then each only records that it was reached.
#pragma once

#include "EngineTrace.h"

namespace NPendingTrace {
constexpr unsigned MSG_SERVER_RESOURCE_MESSAGE = 9901;  // "%u|": type
constexpr unsigned MSG_CONNECTION_MGR_MESSAGE = 9902;   // "%u|%u|": type, status
constexpr unsigned MSG_TRANSACTION = 9905;              // "%u|%u|": core message type, id
constexpr unsigned MSG_POWER_RESUME = 9906;
}  // namespace NPendingTrace

#define PENDING_TRACE(id, ...) \
    ENGINE_TRACE(LOG_MODULE_ENGINE_OTHER, NEngineTrace::FILE_PENDING_PARTS, LOG_LEVEL_TRACE, id, __VA_ARGS__)
