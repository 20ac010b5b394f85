// The captive portal the servers know behind one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API ApCaptiveRes : public Record {
public:
    static constexpr CZuvoHesName sm_className{"ApCaptiveRes"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt8 serviceType;
    CZuvoHesInt32 loginType;
    CZuvoHesInt32 payType;
    CZuvoHesInt32 protocolType;
};

}  // namespace zuvo::cl
