// The hook through which every long-lived thread announces its display name.
#pragma once

#include "UtilsApi.h"
#include "platform/WinTypes.h"

class UTILS_API CThreadNamer {
public:
    // Called by a thread at its start; it has no effect.
    static void SetCurrentThreadName(const WCHAR* name);
};
