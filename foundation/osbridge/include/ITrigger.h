// An unnamed event.
#pragma once

#include "IBaseInt.h"

class OSBRIDGE_API ITrigger : public IBaseInt {
public:
    ~ITrigger() override;
    // Called once per trigger; a trigger whose creation failed has no event
    // and every wait on it fails at once.
    virtual void Create(bool manualReset, bool initiallySet) = 0;
    virtual void Set() = 0;
    virtual void Reset() = 0;
};
