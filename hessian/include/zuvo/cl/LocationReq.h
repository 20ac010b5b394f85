// The location of one access point, as the client knows it.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API LocationReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"LocationReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 mapErrorFlag;
    CZuvoHesInt32 mapType;
    CZuvoHesDouble lat;
    CZuvoHesDouble longt;
};

}  // namespace zuvo::cl
