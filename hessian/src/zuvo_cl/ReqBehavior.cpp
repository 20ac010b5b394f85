#include "zuvo/cl/ReqBehavior.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int ReqBehavior::RegisterMembers() {
    int result = Request::RegisterMembers();
    return result;
}

}  // namespace zuvo::cl
