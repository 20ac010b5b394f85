// Public information the servers know of one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API PublicInfoRes : public Record {
public:
    static constexpr CZuvoHesName sm_className{"PublicInfoRes"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 category;
    CZuvoHesString name;
    CZuvoHesString description;
};

}  // namespace zuvo::cl
