// The general part of the topology request.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API GeneralReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"GeneralReq"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt8 isLan;  // LAN flag
};

}  // namespace zuvo::cl
