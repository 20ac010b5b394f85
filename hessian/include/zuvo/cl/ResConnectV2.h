// The connect reply: network parameters, the largest partition size, the
// verification sites, the logging parameters, a software-update notice and
// a spot page the client may have to open.
#pragma once

#include "zuvo/cl/Log.h"
#include "zuvo/cl/MobileNetwork.h"
#include "zuvo/cl/PcNetwork.h"
#include "zuvo/cl/Response.h"
#include "zuvo/cl/Update.h"
#include "zuvo/cl/VerSite.h"

namespace zuvo::cl {

class HESSIAN_API ResConnectV2 : public Response {
public:
    static constexpr CZuvoHesName sm_className{"ResConnectV2"};
    CZuvoHesName GetClassName() const override { return sm_className; }
    int RegisterMembers() override;

    CZuvoHesUInt8 status;        // 0 is success
    CZuvoHesInt32 maxPartSize;   // largest partition size
    CZuvoHesString description;  // why, when the status is not 0
    PcNetwork pcNetwork;
    MobileNetwork mobileNetwork;  // read and kept; no operation reads it
    CZuvoHesArray<VerSite> verSite;
    Log log;
    Update update;
    CZuvoHesString apUrl;        // the spot page
    CZuvoHesUInt8 forceOpenUrl;  // not 0: the spot page must be opened
};

}  // namespace zuvo::cl
