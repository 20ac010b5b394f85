#include "zuvo/cl/GeneralInfoRes.h"

namespace zuvo::cl {

int GeneralInfoRes::RegisterMembers() {
    return AddMembers({
        {"organization", &organization},
        {"externalIp", &externalIp},
        {"url", &url},
    });
}

}  // namespace zuvo::cl
