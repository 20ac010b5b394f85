#include "zuvo/cl/CommCacheReq.h"

namespace zuvo::cl {

int CommCacheReq::RegisterMembers() {
    return AddMembers({
        {"error", &error},
        {"partitionElemReq", &partitionElemReq},
    });
}

}  // namespace zuvo::cl
