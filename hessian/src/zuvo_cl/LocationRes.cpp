#include "zuvo/cl/LocationRes.h"

namespace zuvo::cl {

int LocationRes::RegisterMembers() {
    return AddMembers({
        {"lat", &lat},
        {"longt", &longt},
        {"mapType", &mapType},
        {"mapperCnu", &mapperCnu},
    });
}

}  // namespace zuvo::cl
