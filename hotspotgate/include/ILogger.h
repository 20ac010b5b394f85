// The optional plain-text log of one WISPr exchange.
#pragma once

#include <string>

#include "HotspotGateApi.h"

class HOTSPOTGATE_API ILogger {
public:
    virtual ~ILogger();
    virtual bool Open(const std::string& path) = 0;
    virtual void SetEnabled(int enabled) = 0;
    virtual void Write(const std::string& line) = 0;
};
