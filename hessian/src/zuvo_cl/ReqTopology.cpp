#include "zuvo/cl/ReqTopology.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int ReqTopology::RegisterMembers() {
    int result = Request::RegisterMembers();
    return result;
}

}  // namespace zuvo::cl
