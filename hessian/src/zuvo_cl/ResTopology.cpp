#include "zuvo/cl/ResTopology.h"

namespace zuvo::cl {

int ResTopology::RegisterMembers() {
    const int status = Response::RegisterMembers();
    if (status != ZUVO_HES_OK) return status;
    return AddMembers({
        {"communityCacheRes", &communityCacheRes},
        {"apList", &apList},
    });
}

}  // namespace zuvo::cl
