// The postal address of one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API AddressReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"AddressReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesString country;
    CZuvoHesString state;
    CZuvoHesString city;
    CZuvoHesString address;
};

}  // namespace zuvo::cl
