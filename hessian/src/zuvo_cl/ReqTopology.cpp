#include "zuvo/cl/ReqTopology.h"

namespace zuvo::cl {

int ReqTopology::RegisterMembers() {
    const int status = Request::RegisterMembers();
    if (status != ZUVO_HES_OK) return status;
    return AddMembers({
        {"generalReq", &generalReq},
        {"commCacheReq", &commCacheReq},
        {"apList", &apList},
    });
}

}  // namespace zuvo::cl
