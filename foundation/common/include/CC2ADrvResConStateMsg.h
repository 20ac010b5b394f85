// The driver resource's connection state changed.
#pragma once

#include "CC2AMsg.h"

class COMMON_API CC2ADrvResConStateMsg : public CC2AMsg {
public:
    CC2ADrvResConStateMsg();
    CC2ADrvResConStateMsg(const CC2ADrvResConStateMsg& other);
    ~CC2ADrvResConStateMsg() override;
};
