// Trace calls of the RadioClassic files: numbers only, in the Wi-Fi
// adapters' module, under the source-file id the caller names.
#pragma once

#include "CLogger.h"

#define RC_TRACE(file, level, id, ...)                                                                                 \
    do {                                                                                                               \
        CLogger& rcLogger = CLogger::GetInstance();                                                                    \
        if (rcLogger.IsEnabled()) rcLogger.LogTrace(LOG_MODULE_WIFI_ADAPTERS, file, __LINE__, level, id, __VA_ARGS__); \
    } while (0)
