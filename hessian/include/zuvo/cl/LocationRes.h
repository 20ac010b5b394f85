// The location the servers know of one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API LocationRes : public Record {
public:
    static constexpr CZuvoHesName sm_className{"LocationRes"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesDouble lat;
    CZuvoHesDouble longt;
    CZuvoHesInt32 mapType;
    CZuvoHesInt32 mapperCnu;  // user who mapped it
};

}  // namespace zuvo::cl
