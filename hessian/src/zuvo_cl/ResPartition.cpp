#include "zuvo/cl/ResPartition.h"

namespace zuvo::cl {

int ResPartition::RegisterMembers() {
    return AddMembers({
        {"pidName", &pidName},
        {"url", &url},
    });
}

}  // namespace zuvo::cl
