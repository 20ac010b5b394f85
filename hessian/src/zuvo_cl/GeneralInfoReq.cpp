#include "zuvo/cl/GeneralInfoReq.h"

namespace zuvo::cl {

int GeneralInfoReq::RegisterMembers() {
    return AddMembers({
        {"organization", &organization},
    });
}

}  // namespace zuvo::cl
