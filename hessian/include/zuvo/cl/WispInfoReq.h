// The WISPr data the client found behind one access point.
#pragma once

#include "zuvo/cl/Record.h"

namespace zuvo::cl {

class HESSIAN_API WispInfoReq : public Record {
public:
    static constexpr CZuvoHesName sm_className{"WispInfoReq"};
    WispInfoReq() : proxy(-1) {}
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesString networkId;
    CZuvoHesString locName;
    CZuvoHesString loginUrl;
    CZuvoHesString abortLoginUrl;
    CZuvoHesInt32 proxy;  // -1 until set
    CZuvoHesString logOffUrl;
};

}  // namespace zuvo::cl
