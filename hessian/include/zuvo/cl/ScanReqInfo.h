// What the client scanned of one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API ScanReqInfo : public Record {
public:
    static constexpr CZuvoHesName sm_className{"ScanReqInfo"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt64 cnrId;   // the access point's number
    CZuvoHesBinary bssid;  // 6 bytes
    CZuvoHesBinary ssid;   // 32 bytes, as stored
    CZuvoHesInt8 apType;   // network band
    CZuvoHesInt8 encType;  // encryption type
    CZuvoHesInt16 rssi;
};

}  // namespace zuvo::cl
