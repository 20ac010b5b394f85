// The topology reply; it is judged by its header's session.
// The exchange's own members join its table as its operations are built;
// the members here are those that every use of the record needs.
#pragma once

#include "zuvo/cl/Response.h"

namespace zuvo::cl {

class HESSIAN_API ResTopology : public Response {
public:
    static constexpr CZuvoHesName sm_className{"ResTopology"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;
};

}  // namespace zuvo::cl
