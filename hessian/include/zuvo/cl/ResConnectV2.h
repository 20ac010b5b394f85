// The connect reply.
// The exchange's own members join its table as its operations are built;
// the members here are those that every use of the record needs.
#pragma once

#include "zuvo/cl/Response.h"

namespace zuvo::cl {

class HESSIAN_API ResConnectV2 : public Response {
public:
    static constexpr CZuvoHesName sm_className{"ResConnectV2"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesUInt8 status;  // 0 is success
    CZuvoHesString description;  // why, when the status is not 0
};

}  // namespace zuvo::cl
