#include "zuvo/cl/EventReq.h"

namespace zuvo::cl {

int EventReq::RegisterMembers() {
    return AddMembers({
        {"recType", &recType},
        {"cnu", &cnu},
        {"evTmSrvr", &evTmSrvr},
        {"evTmLcl", &evTmLcl},
        {"duration", &duration},
        {"clVer", &clVer},
        {"cnr", &cnr},
        {"ssid", &ssid},
        {"failReason", &failReason},
    });
}

}  // namespace zuvo::cl
