// An in-process lock, recursive for its owning thread.
#pragma once

#include "IBaseInt.h"

class OSBRIDGE_API ILock : public IBaseInt {
public:
    ~ILock() override;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};
