// General information the servers know of one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API GeneralInfoRes : public Record {
public:
    static constexpr CZuvoHesName sm_className{"GeneralInfoRes"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesString organization;
    CZuvoHesString externalIp;
    CZuvoHesString url;
};

}  // namespace zuvo::cl
