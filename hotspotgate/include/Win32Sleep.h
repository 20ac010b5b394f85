// Blocks the calling thread on the product's clock (so a test's time scale
// shortens gateway delays too).
#pragma once

#include "ISleep.h"

class HOTSPOTGATE_API Win32Sleep : public ISleep {
public:
    void Sleep(uint32_t seconds) override;
};
