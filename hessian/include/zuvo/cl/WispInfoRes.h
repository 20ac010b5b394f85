// The WISPr data the servers know of one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API WispInfoRes : public Record {
public:
    static constexpr CZuvoHesName sm_className{"WispInfoRes"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesString networkId;
};

}  // namespace zuvo::cl
