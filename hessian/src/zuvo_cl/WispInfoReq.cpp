#include "zuvo/cl/WispInfoReq.h"

namespace zuvo::cl {

int WispInfoReq::RegisterMembers() {
    return AddMembers({
        {"networkId", &networkId},
        {"locName", &locName},
        {"loginUrl", &loginUrl},
        {"abortLoginUrl", &abortLoginUrl},
        {"proxy", &proxy},
        {"logOffUrl", &logOffUrl},
    });
}

}  // namespace zuvo::cl
