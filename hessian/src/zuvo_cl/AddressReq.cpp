#include "zuvo/cl/AddressReq.h"

namespace zuvo::cl {

int AddressReq::RegisterMembers() {
    return AddMembers({
        {"country", &country},
        {"state", &state},
        {"city", &city},
        {"address", &address},
    });
}

}  // namespace zuvo::cl
