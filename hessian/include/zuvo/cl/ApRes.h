// One access point of the topology reply: the servers' view of it.
#pragma once

#include "zuvo/cl/AddressRes.h"
#include "zuvo/cl/ApCaptiveRes.h"
#include "zuvo/cl/ConnectivityRes.h"
#include "zuvo/cl/GeneralInfoRes.h"
#include "zuvo/cl/LocationRes.h"
#include "zuvo/cl/PublicInfoRes.h"
#include "zuvo/cl/ScanResInfo.h"
#include "zuvo/cl/WispInfoRes.h"

namespace zuvo::cl {

// The parts are sub-objects held by value, so a reference to one is valid only as long as its
// element; CCCMPTopology reads them through its reply cursor.
class HESSIAN_API ApRes : public Record {
public:
    static constexpr CZuvoHesName sm_className{"ApRes"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesInt32 checkCategory;
    ScanResInfo scanRes;
    ConnectivityRes connectivityRes;
    ApCaptiveRes captiveRes;
    WispInfoRes wispInfoRes;
    LocationRes locationRes;
    // Members are named as on the wire, so this one lacks the Res ending of the neighbouring
    // parts.
    PublicInfoRes publicInfo;
    AddressRes addressRes;
    GeneralInfoRes generalInfoRes;
};

}  // namespace zuvo::cl
