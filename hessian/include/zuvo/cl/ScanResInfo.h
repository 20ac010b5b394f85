// The servers' identity of one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API ScanResInfo : public Record {
public:
    static constexpr CZuvoHesName sm_className{"ScanResInfo"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt64 cnrId;   // the access point's number
    CZuvoHesBinary bssid;  // 6 bytes when valid
    CZuvoHesInt16 systemQuality;
};

}  // namespace zuvo::cl
