// General information on one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API GeneralInfoReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"GeneralInfoReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesString organization;
};

}  // namespace zuvo::cl
