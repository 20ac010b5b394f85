// The network parameters of the connect reply.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API PcNetwork : public Record {
public:
    static constexpr CZuvoHesName sm_className{"PcNetwork"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesUInt16 pktRetry;       // packet retry count
    CZuvoHesUInt16 pktTimeout;     // packet time-out
    CZuvoHesUInt32 tplgyInterval;  // topology report interval
    CZuvoHesUInt32 scanInterval;   // scan interval
    CZuvoHesUInt16 maxTplgySpots;  // most access points in one topology report
};

}  // namespace zuvo::cl
