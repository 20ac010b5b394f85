// One partition file the client holds, in the topology request.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API ReqPartition : public Record {
public:
    static constexpr CZuvoHesName sm_className{"ReqPartition"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesString pidName;  // partition name; null when empty
    CZuvoHesInt64 timeStamp;
    CZuvoHesUInt32 errIndication;
};

}  // namespace zuvo::cl
