// The topology report: the LAN flag, the partition cache state and the
// access points the client knows.
#pragma once

#include "zuvo/cl/ApReq.h"
#include "zuvo/cl/CommCacheReq.h"
#include "zuvo/cl/GeneralReq.h"
#include "zuvo/cl/Request.h"

namespace zuvo::cl {

class HESSIAN_API ReqTopology : public Request {
public:
    static constexpr CZuvoHesName sm_className{"ReqTopology"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    GeneralReq generalReq;
    CommCacheReq commCacheReq;
    CZuvoHesArray<ApReq> apList;  // in the order they were added
};

}  // namespace zuvo::cl
