// The topology reply; it is judged by its header's session (-1: log in
// again, -2: resend the topology) rather than by a status.
#pragma once

#include "zuvo/cl/ApRes.h"
#include "zuvo/cl/CommCacheRes.h"
#include "zuvo/cl/Response.h"

namespace zuvo::cl {

class HESSIAN_API ResTopology : public Response {
public:
    static constexpr CZuvoHesName sm_className{"ResTopology"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CommCacheRes communityCacheRes;
    CZuvoHesArray<ApRes> apList;
};

}  // namespace zuvo::cl
