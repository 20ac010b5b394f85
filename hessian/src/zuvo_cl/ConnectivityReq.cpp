#include "zuvo/cl/ConnectivityReq.h"

namespace zuvo::cl {

int ConnectivityReq::RegisterMembers() {
    return AddMembers({
        {"isConnected", &isConnected},
        {"accessibility", &accessibility},
        {"dns", &dns},
        {"clientIpAddr", &clientIpAddr},
    });
}

}  // namespace zuvo::cl
