// Trace records of the captive-portal client, under its own module.
#pragma once

#include "CLogger.h"

#define HGTRACE(level, id, ...)                                                                                        \
    do {                                                                                                               \
        CLogger& hgLogger = CLogger::GetInstance();                                                                    \
        if (hgLogger.IsEnabled()) hgLogger.LogTrace(LOG_MODULE_CAPTIVE_CLIENT, 501, __LINE__, level, id, __VA_ARGS__); \
    } while (0)
