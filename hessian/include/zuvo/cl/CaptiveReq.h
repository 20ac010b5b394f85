// The captive portal the client found behind one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API CaptiveReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"CaptiveReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt8 serviceType;
    CZuvoHesInt32 loginType;
    CZuvoHesInt32 payType;
    CZuvoHesInt32 protocolType;
    CZuvoHesString redirectlinkDomain;
    CZuvoHesString redirectlinkParam;
};

}  // namespace zuvo::cl
