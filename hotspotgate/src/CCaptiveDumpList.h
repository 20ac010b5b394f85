// The persisted list of dumped access points: the data store's encrypted
// "ZuvoCaptiveDump.inf" behind the collector's seam.
#pragma once

#include "ICaptiveDumpList.h"

class CCaptiveDumpList : public ICaptiveDumpList {
public:
    bool Load(std::vector<std::u16string>& bssids) override;
    bool Save(const std::vector<std::u16string>& bssids) override;
    bool IsFileExist() override;
};
