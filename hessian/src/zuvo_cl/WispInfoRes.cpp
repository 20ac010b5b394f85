#include "zuvo/cl/WispInfoRes.h"

namespace zuvo::cl {

int WispInfoRes::RegisterMembers() {
    return AddMembers({
        {"networkId", &networkId},
    });
}

}  // namespace zuvo::cl
