// The behaviour report's reply.
#pragma once

#include "zuvo/cl/Response.h"

namespace zuvo::cl {

class HESSIAN_API ResBehavior : public Response {
public:
    static constexpr CZuvoHesName sm_className{"ResBehavior"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt8 status;  // 0 is success; read as a signed number
    CZuvoHesString desc;  // why, when the status is not 0
};

}  // namespace zuvo::cl
