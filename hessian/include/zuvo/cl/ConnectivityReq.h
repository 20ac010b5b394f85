// Whether and how the client connected to one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API ConnectivityReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"ConnectivityReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt8 isConnected;
    CZuvoHesInt16 accessibility;
    CZuvoHesString dns;
    CZuvoHesString clientIpAddr;
};

}  // namespace zuvo::cl
