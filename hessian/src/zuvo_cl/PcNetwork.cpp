#include "zuvo/cl/PcNetwork.h"

namespace zuvo::cl {

int PcNetwork::RegisterMembers() {
    return AddMembers({
        {"pktRetry", &pktRetry},
        {"pktTimeout", &pktTimeout},
        {"tplgyInterval", &tplgyInterval},
        {"scanInterval", &scanInterval},
        {"maxTplgySpots", &maxTplgySpots},
    });
}

}  // namespace zuvo::cl
