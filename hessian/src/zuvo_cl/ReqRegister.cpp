#include "zuvo/cl/ReqRegister.h"

#include "ZuvoHesStatus.h"

namespace zuvo::cl {

int ReqRegister::RegisterMembers() {
    int result = Request::RegisterMembers();
    return result;
}

}  // namespace zuvo::cl
