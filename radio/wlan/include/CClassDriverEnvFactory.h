// The factory of the Vista/7 driver object, which the engine binds by name
// and calls once.
#pragma once

#include "IBaseInt.h"
#include "RadioWlanApi.h"

class RADIOWLAN_API CClassDriverEnvFactory {
public:
    CClassDriverEnvFactory() = delete;
    // A new driver object (an IWiFi) each call, owned by the caller, who
    // deletes it through IBaseInt; null when it cannot be made.
    static IBaseInt* GetInterface();
};
