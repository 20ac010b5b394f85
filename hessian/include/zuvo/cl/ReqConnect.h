// The connect request: the client's check-in.
// The exchange's own members join its table as its operations are built;
// the members here are those that every use of the record needs.
#pragma once

#include "zuvo/cl/Request.h"

namespace zuvo::cl {

class HESSIAN_API ReqConnect : public Request {
public:
    static constexpr CZuvoHesName sm_className{"ReqConnect"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;
};

}  // namespace zuvo::cl
