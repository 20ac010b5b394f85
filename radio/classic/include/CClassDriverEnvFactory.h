// The factory of the XP driver object, which the engine binds by name and
// calls once; the same factory as the other OS adapter library's.
#pragma once

#include "IBaseInt.h"
#include "RadioClassicApi.h"

class RADIOCLASSIC_API CClassDriverEnvFactory {
public:
    CClassDriverEnvFactory() = delete;
    // A new driver object (an IWiFi) each call, owned by the caller, who
    // deletes it through IBaseInt; null when it cannot be made.
    static IBaseInt* GetInterface();
};
