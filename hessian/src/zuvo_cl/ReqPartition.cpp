#include "zuvo/cl/ReqPartition.h"

namespace zuvo::cl {

int ReqPartition::RegisterMembers() {
    return AddMembers({
        {"pidName", &pidName},
        {"timeStamp", &timeStamp},
        {"errIndication", &errIndication},
    });
}

}  // namespace zuvo::cl
