#include "zuvo/cl/ReqConnect.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int ReqConnect::RegisterMembers() {
    int result = Request::RegisterMembers();
    return result;
}

}  // namespace zuvo::cl
