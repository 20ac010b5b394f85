#include "zuvo/cl/GeneralReq.h"

namespace zuvo::cl {

int GeneralReq::RegisterMembers() {
    return AddMembers({
        {"isLan", &isLan},
    });
}

}  // namespace zuvo::cl
