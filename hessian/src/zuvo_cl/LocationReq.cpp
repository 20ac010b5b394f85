#include "zuvo/cl/LocationReq.h"

namespace zuvo::cl {

int LocationReq::RegisterMembers() {
    return AddMembers({
        {"mapErrorFlag", &mapErrorFlag},
        {"mapType", &mapType},
        {"lat", &lat},
        {"longt", &longt},
    });
}

}  // namespace zuvo::cl
