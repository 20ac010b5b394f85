// Makes every platform object by its interface number. The caller owns the
// result and deletes it through IBaseInt; null for an unknown number.
#pragma once

#include "EInterfaceType.h"
#include "IBaseInt.h"
#include "OsBridgeApi.h"

class OSBRIDGE_API CClassFactory {
public:
    CClassFactory() = delete;
    static IBaseInt* GetInterface(EInterfaceType type);
};
