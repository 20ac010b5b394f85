// The registration reply; its header carries the assigned client number.
#pragma once

#include "zuvo/cl/Response.h"

namespace zuvo::cl {

class HESSIAN_API ResRegister : public Response {
public:
    static constexpr CZuvoHesName sm_className{"ResRegister"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesUInt8 status;        // 0 is success
    CZuvoHesString description;  // why, when the status is not 0
};

}  // namespace zuvo::cl
