#include "zuvo/cl/MobileNetwork.h"

namespace zuvo::cl {

int MobileNetwork::RegisterMembers() {
    return AddMembers({
        {"pktRetry", &pktRetry},
        {"pktTimeout", &pktTimeout},
        {"transTimeout", &transTimeout},
        {"bgScan", &bgScan},
        {"maxTplgySpots", &maxTplgySpots},
    });
}

}  // namespace zuvo::cl
