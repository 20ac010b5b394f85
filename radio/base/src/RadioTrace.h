// Trace calls of the RadioBase files: numbers only, in the Wi-Fi adapters'
// module. Each file defines FILE_ID before including this header.
#pragma once

#include "CLogger.h"

#define RB_TRACE(level, id, ...)                                                                     \
    do {                                                                                             \
        CLogger& rbLogger = CLogger::GetInstance();                                                  \
        if (rbLogger.IsEnabled())                                                                    \
            rbLogger.LogTrace(LOG_MODULE_WIFI_ADAPTERS, FILE_ID, __LINE__, level, id, __VA_ARGS__); \
    } while (0)
