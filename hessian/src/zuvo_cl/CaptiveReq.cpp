#include "zuvo/cl/CaptiveReq.h"

namespace zuvo::cl {

int CaptiveReq::RegisterMembers() {
    return AddMembers({
        {"serviceType", &serviceType},
        {"loginType", &loginType},
        {"payType", &payType},
        {"protocolType", &protocolType},
        {"redirectlinkDomain", &redirectlinkDomain},
        {"redirectlinkParam", &redirectlinkParam},
    });
}

}  // namespace zuvo::cl
