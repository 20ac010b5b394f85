// Waits the delays a hotspot gateway asks for.
#pragma once

#include <cstdint>

#include "HotspotGateApi.h"

class HOTSPOTGATE_API ISleep {
public:
    virtual ~ISleep();
    virtual void Sleep(uint32_t seconds) = 0;
};
