// Public information on one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API PublicInfoReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"PublicInfoReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 infoType;
    CZuvoHesString title;
    // A text here, while the category in PublicInfoRes is a 32-bit number, so the two cannot be
    // copied across without a conversion.
    CZuvoHesString category;
    CZuvoHesString description;
};

}  // namespace zuvo::cl
