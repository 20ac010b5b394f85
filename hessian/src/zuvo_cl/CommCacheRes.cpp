#include "zuvo/cl/CommCacheRes.h"

namespace zuvo::cl {

int CommCacheRes::RegisterMembers() {
    return AddMembers({
        {"maxPartitions", &maxPartitions},
        {"partitionElemRes", &partitionElemRes},
    });
}

}  // namespace zuvo::cl
