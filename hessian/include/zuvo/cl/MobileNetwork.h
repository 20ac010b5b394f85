// The mobile network parameters of the connect reply; read and kept, used by
// no operation of this client.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API MobileNetwork : public Record {
public:
    static constexpr CZuvoHesName sm_className{"MobileNetwork"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesUInt16 pktRetry;
    CZuvoHesUInt16 pktTimeout;
    CZuvoHesUInt16 transTimeout;
    CZuvoHesUInt32 bgScan;
    CZuvoHesUInt16 maxTplgySpots;
};

}  // namespace zuvo::cl
