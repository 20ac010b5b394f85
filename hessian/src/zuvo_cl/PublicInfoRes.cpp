#include "zuvo/cl/PublicInfoRes.h"

namespace zuvo::cl {

int PublicInfoRes::RegisterMembers() {
    return AddMembers({
        {"category", &category},
        {"name", &name},
        {"description", &description},
    });
}

}  // namespace zuvo::cl
