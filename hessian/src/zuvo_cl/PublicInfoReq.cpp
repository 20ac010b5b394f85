#include "zuvo/cl/PublicInfoReq.h"

namespace zuvo::cl {

int PublicInfoReq::RegisterMembers() {
    return AddMembers({
        {"infoType", &infoType},
        {"title", &title},
        {"category", &category},
        {"description", &description},
    });
}

}  // namespace zuvo::cl
