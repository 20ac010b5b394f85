// How the engine core starts and stops the engine.
#pragma once

#include <cstdint>

#include "EngineApi.h"

// The result of LoadCore; only the low 16 bits carry it. The engine core
// treats 0 and 2 as a started engine.
enum ECinitStatus : uint32_t {
    ECINIT_OK = 0,                     // the engine runs
    ECINIT_DRIVER_NOT_CONFIGURED = 2,  // the engine runs, but the Wi-Fi driver could not be configured
};

namespace NEngineExports {
// Loads the stores, configures the server addresses and brings up the
// engine's threads. Called once.
ENGINE_API ECinitStatus LoadCore();
// Saves the client preferences, records the end of the session and winds the
// engine down; the driver's closing result. Called once, after the
// registered threads have been stopped.
ENGINE_API bool TerminateEngine();
// Nothing to do.
ENGINE_API void CloseCore();
}  // namespace NEngineExports
