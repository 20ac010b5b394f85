#include "zuvo/cl/ResTopology.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int ResTopology::RegisterMembers() {
    int result = Response::RegisterMembers();
    return result;
}

}  // namespace zuvo::cl
