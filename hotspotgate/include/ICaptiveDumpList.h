// The list of access points whose portal pages were already dumped, kept
// across restarts by the data store. The collector reads it once and writes
// it back at process exit.
#pragma once

#include <string>
#include <vector>

#include "HotspotGateApi.h"

class HOTSPOTGATE_API ICaptiveDumpList {
public:
    virtual ~ICaptiveDumpList();
    virtual bool Load(std::vector<std::u16string>& bssids) = 0;
    virtual bool Save(const std::vector<std::u16string>& bssids) = 0;
    virtual bool IsFileExist() = 0;
};
