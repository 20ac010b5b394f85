// One partition file the client is to fetch: url followed by pidName.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API ResPartition : public Record {
public:
    static constexpr CZuvoHesName sm_className{"ResPartition"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesString pidName;  // file name
    CZuvoHesString url;      // address under which the file lies
};

}  // namespace zuvo::cl
