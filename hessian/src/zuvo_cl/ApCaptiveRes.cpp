#include "zuvo/cl/ApCaptiveRes.h"

namespace zuvo::cl {

int ApCaptiveRes::RegisterMembers() {
    return AddMembers({
        {"serviceType", &serviceType},
        {"loginType", &loginType},
        {"payType", &payType},
        {"protocolType", &protocolType},
    });
}

}  // namespace zuvo::cl
