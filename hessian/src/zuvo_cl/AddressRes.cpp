#include "zuvo/cl/AddressRes.h"

namespace zuvo::cl {

int AddressRes::RegisterMembers() {
    return AddMembers({
        {"country", &country},
        {"state", &state},
        {"city", &city},
        {"address", &address},
    });
}

}  // namespace zuvo::cl
