// The client's partition cache state, in the topology request.
#pragma once

#include "zuvo/cl/ReqPartition.h"

namespace zuvo::cl {

class HESSIAN_API CommCacheReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"CommCacheReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesString error;  // null unless set to a non-empty text
    CZuvoHesArray<ReqPartition> partitionElemReq;
};

}  // namespace zuvo::cl
