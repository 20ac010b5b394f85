// Asks the Server Resource for a topology report at once (type 12).
#pragma once

#include "CCoreMsg.h"

class ENGINE_API CC2CForceTopology : public CCoreMsg {
public:
    CC2CForceTopology();
    CC2CForceTopology(const CC2CForceTopology& other);
    ~CC2CForceTopology() override;

private:
    CC2CForceTopology& operator=(const CC2CForceTopology&);
};
