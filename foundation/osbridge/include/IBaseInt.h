// Root of every platform interface: objects are deleted through it.
#pragma once

#include "OsBridgeApi.h"

class OSBRIDGE_API IBaseInt {
public:
    virtual ~IBaseInt();
};
