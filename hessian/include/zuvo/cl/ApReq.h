// One access point of the topology request. A new element carries the scan,
// location and public parts (zeros and nulls) and the other five parts as
// null; each setter of the message marks its part present.
#pragma once

#include "zuvo/cl/AddressReq.h"
#include "zuvo/cl/CaptiveReq.h"
#include "zuvo/cl/ConnectivityReq.h"
#include "zuvo/cl/GeneralInfoReq.h"
#include "zuvo/cl/LocationReq.h"
#include "zuvo/cl/PublicInfoReq.h"
#include "zuvo/cl/ScanReqInfo.h"
#include "zuvo/cl/WispInfoReq.h"

namespace zuvo::cl {

class HESSIAN_API ApReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"ApReq"};
    ApReq();
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    ScanReqInfo scanReq;
    ConnectivityReq connectivityReq;
    CaptiveReq captiveReq;
    WispInfoReq wispInfoReq;
    LocationReq locationReq;
    PublicInfoReq publicInfoReq;
    AddressReq addressReq;
    GeneralInfoReq generalInfoReq;
};

}  // namespace zuvo::cl
